/*
 * Judges the penalty-shoot mini-game: the chips an attempt pays, whether a shot's draw scores, and
 * which way the keeper dives.
 */
#include "Shoot.h"

namespace tsrv {

int64_t ShootReward(int goals, bool missed) {
  if (missed) return kShootMissReward;
  if (goals < 0) return 0;
  // Six or more goals pay the five-goal reward, and the clamp keeps the index inside the table.
  if (goals > kShootMaxRounds) goals = kShootMaxRounds;
  return kShootRewards[goals];
}

bool ShootIsGoal(int draw, int goal_percent) { return draw >= 0 && draw < goal_percent; }

int ShootKeeperDive(int direction, bool goal) {
  const int side = direction < 0 ? -1 : 1;
  return goal ? -side : side;
}

}  // namespace tsrv
