// The penalty-shoot mini-game: 161 (start, continue, stop, finish) and 162 (a shot), on
// whichever server the player is logged in. The server judges every shot; the store keeps
// the attempt and pays its reward with the ledger.
#include <random>

#include "ServerImpl.h"
#include "Shoot.h"
#include "Wire.h"
#include "net/messages/VXType_shoot_round.h"

namespace tsrv {

namespace {

// The round state a reply carries for attempt `a`, answering step `step`.
VXType_shoot_round RoundState(const Store::ShootAttempt& a, int32_t step) {
  VXType_shoot_round s;
  s.SetStep(step);
  s.SetTickets(a.tickets);
  s.SetRound(a.round);
  s.SetGoals(a.goals);
  s.SetGoal(a.last_goal ? 1 : 0);
  s.SetDirection(a.direction);
  // Once ended, what the attempt paid; between rounds, what a stop would pay now.
  int64_t reward = a.state == Store::ShootAttempt::kOpen ? 0 : a.reward;
  if (a.state == Store::ShootAttempt::kOpen && a.shot_taken && a.last_goal) reward = ShootReward(a.goals, false);
  s.SetReward(static_cast<int32_t>(reward));
  s.SetKeeperDive(a.dive);
  s.SetEnded(a.state == Store::ShootAttempt::kOpen ? 0 : 1);
  return s;
}

const char* StepName(int32_t step) {
  switch (step) {
    case kShootStepStart: return "start";
    case kShootStepContinue: return "continue";
    case kShootStepStop: return "stop";
    case kShootStepFinish: return "finish";
    default: return "unknown step";
  }
}

}  // namespace

// 161: the 36-byte round state with its step at int 0. Answered with int32 1 (done) or 0
// (refused, nothing changed), the round state as the server has it, and the account block.
void Server::Impl::OnShootRound(const ConnPtr& c, Packet& p) {
  VXType_shoot_round in;
  if (!p.ReadBytes(in.raw, in.kSize)) {
    c->Close("mini-game request without its round state");
    return;
  }
  const int32_t step = in.Step();
  std::optional<Store::ShootAttempt> done;
  switch (step) {
    case kShootStepStart: done = store.ShootStart(c->account); break;
    case kShootStepContinue: done = store.ShootContinue(c->account); break;
    case kShootStepStop: done = store.ShootStop(c->account); break;
    case kShootStepFinish: done = store.ShootFinish(c->account); break;
    default: break;
  }
  const Store::ShootAttempt now = done ? *done : store.Shoot(c->account);
  if (done) {
    TraceF("penalty shoot %s by account %lld: round %d, %d goals, %d tickets left%s", StepName(step),
           static_cast<long long>(c->account), now.round, now.goals, now.tickets,
           step == kShootStepStop || step == kShootStepFinish ? ", attempt ended" : "");
    if (step == kShootStepStop)
      TraceF("penalty shoot of account %lld paid %lld chips", static_cast<long long>(c->account),
             static_cast<long long>(now.reward));
  } else {
    TraceF("penalty shoot %s by account %lld refused", StepName(step), static_cast<long long>(c->account));
  }
  Packet r(VX_PROTOCOL_MINI_GAME_ROUND);
  r.WriteInt32(done ? 1 : 0);
  const VXType_shoot_round out = RoundState(now, step);
  r.WriteBytes(out.raw, out.kSize);
  uint8_t block[kUserInfoSize] = {};
  if (auto a = store.FindById(c->account)) FillUserInfo(*a, block);
  r.WriteBytes(block, sizeof(block));
  c->Send(r);
}

// 162: the round state with the direction (-1 left, 1 right) at int 5. Answered with int32
// 1 or 0 and the round state: its goal flag, the keeper's dive, and, when the shot ended
// the attempt, the chips it paid.
void Server::Impl::OnShootShot(const ConnPtr& c, Packet& p) {
  VXType_shoot_round in;
  if (!p.ReadBytes(in.raw, in.kSize)) {
    c->Close("mini-game shot without its round state");
    return;
  }
  const int32_t direction = in.Direction();
  std::optional<Store::ShootAttempt> done;
  if (direction == -1 || direction == 1) {
    const int draw = std::uniform_int_distribution<int>(0, 99)(rng);
    done = store.ShootShot(c->account, direction, ShootIsGoal(draw, cfg.shoot_goal_percent));
  }
  const Store::ShootAttempt now = done ? *done : store.Shoot(c->account);
  if (done) {
    TraceF("penalty shot by account %lld in round %d to the %s: %s", static_cast<long long>(c->account), now.round,
           direction < 0 ? "left" : "right", now.last_goal ? "goal" : "saved");
    if (now.state != Store::ShootAttempt::kOpen)
      TraceF("penalty shoot of account %lld paid %lld chips", static_cast<long long>(c->account),
             static_cast<long long>(now.reward));
  } else {
    TraceF("penalty shot by account %lld refused", static_cast<long long>(c->account));
  }
  Packet r(VX_PROTOCOL_MINI_GAME_SHOT);
  r.WriteInt32(done ? 1 : 0);
  const VXType_shoot_round out = RoundState(now, in.Step());
  r.WriteBytes(out.raw, out.kSize);
  c->Send(r);
}

}  // namespace tsrv
