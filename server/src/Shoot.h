#pragma once
// The penalty-shoot mini-game's rules as the server judges them: the goal chance, the
// tickets of a server day, the rewards by goals scored and the keeper's dive. Pure
// functions; the store keeps the attempts and pays, the handlers answer.
#include <cstdint>

namespace tsrv {

// The inventory slot of the shoot coupons, the mini-game's tickets (account block byte 240).
constexpr int kShootCouponSlot = 4;

// An attempt's rounds.
constexpr int kShootMaxRounds = 5;
// Chips for an attempt ended by a stop, or by the fifth goal, after 1 to 5 goals.
constexpr int64_t kShootRewards[kShootMaxRounds + 1] = {0, 15000, 20000, 30000, 50000, 100000};
// Chips for an attempt ended by a miss, whatever was scored before it.
constexpr int64_t kShootMissReward = 10000;

// The chips an attempt pays that ended after `goals` goals (0 to 5), by a miss or not.
int64_t ShootReward(int goals, bool missed);
// A shot with a draw of 0 to 99 is a goal when the draw is below the goal percent.
bool ShootIsGoal(int draw, int goal_percent);
// The keeper's dive of a shot to `direction` (-1 left, 1 right): to the ball's side for a
// save, to the other side for a goal.
int ShootKeeperDive(int direction, bool goal);

}  // namespace tsrv
