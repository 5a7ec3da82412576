#pragma once
// The penalty-shoot mini-game's round state: nine int32 (36 bytes) that requests 161
// and 162 carry and their replies return. The client writes the step of a 161 request
// and the direction of a 162 shot; every other int it carries as the server last sent
// it. The local server's rules (server/RULES.md, "Penalty-shoot mini-game") give the
// meaning of each int:
//   0  step of a 161 request (VXShootStep), echoed by its reply
//   4  tickets left after the request
//   8  round number, 1 to 5 (0 before the first)
//  12  goals scored in this attempt
//  16  goal flag of the last shot (1 goal, 0 saved)
//  20  direction of the last shot: -1 left, 1 right
//  24  chips: what the attempt paid once it has ended; between rounds, what a stop
//      would pay now
//  28  the keeper's dive of the last shot: -1 left, 1 right
//  32  1 once the attempt has ended (by a miss or the fifth goal, or a stop)
#include <cstdint>

#include "net/messages/VXTableRecords.h"

// The step a 161 request asks for.
enum VXShootStep : int32_t {
  kShootStepStart = 1,     // spend a ticket and begin an attempt at round 1
  kShootStepContinue = 2,  // after a goal: the next round
  kShootStepStop = 3,      // after a goal: end the attempt and take its reward
  kShootStepFinish = 4,    // after the last shot (a miss or the fifth goal): the reward
};

// Rounds of one attempt.
constexpr int32_t kShootRounds = 5;

struct VXType_shoot_round : VXRawRecord<36> {
  int32_t Step() const { return Get(0); }
  void SetStep(int32_t v) { Put(0, v); }
  int32_t Tickets() const { return Get(4); }
  void SetTickets(int32_t v) { Put(4, v); }
  int32_t Round() const { return Get(8); }
  void SetRound(int32_t v) { Put(8, v); }
  int32_t Goals() const { return Get(12); }
  void SetGoals(int32_t v) { Put(12, v); }
  int32_t Goal() const { return Get(16); }
  void SetGoal(int32_t v) { Put(16, v); }
  int32_t Direction() const { return Get(20); }
  void SetDirection(int32_t v) { Put(20, v); }
  int32_t Reward() const { return Get(24); }
  void SetReward(int32_t v) { Put(24, v); }
  int32_t KeeperDive() const { return Get(28); }
  void SetKeeperDive(int32_t v) { Put(28, v); }
  int32_t Ended() const { return Get(32); }
  void SetEnded(int32_t v) { Put(32, v); }
};
static_assert(VXType_shoot_round::kSize == 36, "the round state is 36 bytes");
