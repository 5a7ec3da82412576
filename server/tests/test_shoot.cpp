// The penalty-shoot mini-game as the server judges it: the goal chance and the rewards,
// the shoot coupons (item 4) given each server day and spent one per attempt, the attempt's steps (each refused step changes nothing),
// the rewards paid with their ledger rows, and 161/162 on the wire on the master and on a
// game server.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "LiveServer.h"
#include "ProtocolClient.h"
#include "Session.h"
#include "Shoot.h"
#include "Store.h"
#include "net/messages/VXProtocolTable.h"
#include "net/messages/VXType_shoot_round.h"
#include "net/messages/VXType_user_info.h"

namespace {

using Attempt = tsrv::Store::ShootAttempt;
constexpr int64_t kStart = 1000;
// The shoot coupons' count in an account block.
constexpr size_t kCouponByte = kUserInventory + 4 * tsrv::kShootCouponSlot;

void ExpectLedgerMatches(tsrv::Store& st) {
  EXPECT_EQ(st.TotalChips(), st.LedgerTotal()) << "chips outside the ledger";
  EXPECT_EQ(st.TotalRubies(), st.LedgerRubies()) << "rubies outside the ledger";
}

int64_t ChipsOf(tsrv::Store& st, int64_t id) {
  auto a = st.FindById(id);
  return a ? a->chips : -1;
}

// A store with one player; the mini-game with `tickets` a day.
struct ShootStore {
  tsrv::Store st;
  int64_t id = 0;
  explicit ShootStore(const char* name, int tickets = 3) {
    EXPECT_TRUE(st.Open(TempDb(name), kStart, nullptr));
    st.SetShootRules(tickets, 0);
    auto a = st.LoginDevice(std::string("shoot-") + name, "Shooter");
    EXPECT_TRUE(a);
    if (a) id = a->id;
  }
  // One goal after another from a new attempt, up to round `rounds`.
  void Goals(int rounds) {
    ASSERT_TRUE(st.ShootStart(id));
    for (int r = 1; r <= rounds; ++r) {
      if (r > 1) {
        ASSERT_TRUE(st.ShootContinue(id)) << "round " << r;
      }
      ASSERT_TRUE(st.ShootShot(id, r % 2 ? 1 : -1, true)) << "round " << r;
    }
  }
};

}  // namespace

// ---------------------------------------------------------------- the rules

TEST(ShootRules, RewardsByGoalsAndAMissPaysTheConsolation) {
  struct Case {
    int goals;
    bool missed;
    int64_t chips;
  } cases[] = {{1, false, 15000},  {2, false, 20000}, {3, false, 30000}, {4, false, 50000},
               {5, false, 100000}, {0, true, 10000},  {4, true, 10000},  {9, false, 100000},
               {-1, false, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(tsrv::ShootReward(c.goals, c.missed), c.chips) << c.goals << (c.missed ? " and a miss" : "");
}

TEST(ShootRules, AGoalIsADrawBelowTheChanceAndTheKeeperDivesAccordingly) {
  EXPECT_TRUE(tsrv::ShootIsGoal(59, 60));
  EXPECT_FALSE(tsrv::ShootIsGoal(60, 60));
  EXPECT_FALSE(tsrv::ShootIsGoal(0, 0)) << "0 %: never a goal";
  EXPECT_TRUE(tsrv::ShootIsGoal(99, 100)) << "100 %: always a goal";
  EXPECT_FALSE(tsrv::ShootIsGoal(-1, 60));
  // A save: the keeper dives to the ball; a goal: the other way.
  EXPECT_EQ(tsrv::ShootKeeperDive(-1, false), -1);
  EXPECT_EQ(tsrv::ShootKeeperDive(1, false), 1);
  EXPECT_EQ(tsrv::ShootKeeperDive(-1, true), 1);
  EXPECT_EQ(tsrv::ShootKeeperDive(1, true), -1);
}

// ---------------------------------------------------------------- the store

TEST(StoreShoot, FiveGoalsEndTheAttemptAndPayTheTopRewardOnceWithItsLedgerRow) {
  ShootStore s("shoot_five");
  s.Goals(5);
  Attempt a = s.st.Shoot(s.id);
  EXPECT_EQ(a.state, Attempt::kEnded) << "the fifth goal ends the attempt";
  EXPECT_EQ(a.goals, 5);
  EXPECT_EQ(a.reward, 100000);
  EXPECT_EQ(ChipsOf(s.st, s.id), kStart + 100000) << "paid with the fifth shot, before any finish";
  EXPECT_FALSE(s.st.ShootContinue(s.id)) << "no sixth round";
  EXPECT_FALSE(s.st.ShootStop(s.id)) << "a stop would pay it again";
  auto f = s.st.ShootFinish(s.id);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->reward, 100000);
  EXPECT_EQ(f->state, Attempt::kNone);
  EXPECT_FALSE(s.st.ShootFinish(s.id)) << "finished once";
  EXPECT_EQ(ChipsOf(s.st, s.id), kStart + 100000);
  ExpectLedgerMatches(s.st);
}

TEST(StoreShoot, AMissPaysTheConsolationAndAStopPaysTheGoalsScored) {
  {
    ShootStore s("shoot_miss");
    s.Goals(3);
    ASSERT_TRUE(s.st.ShootContinue(s.id));
    auto miss = s.st.ShootShot(s.id, -1, false);
    ASSERT_TRUE(miss);
    EXPECT_EQ(miss->state, Attempt::kEnded);
    EXPECT_FALSE(miss->last_goal);
    EXPECT_EQ(miss->dive, -1);
    EXPECT_EQ(miss->reward, 10000);
    EXPECT_FALSE(s.st.ShootContinue(s.id)) << "no round after a miss";
    EXPECT_FALSE(s.st.ShootStop(s.id)) << "no stop after a miss";
    EXPECT_TRUE(s.st.ShootFinish(s.id));
    EXPECT_EQ(ChipsOf(s.st, s.id), kStart + 10000);
    ExpectLedgerMatches(s.st);
  }
  {
    ShootStore s("shoot_stop");
    s.Goals(2);
    auto stop = s.st.ShootStop(s.id);
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->reward, 20000);
    EXPECT_EQ(stop->state, Attempt::kNone) << "a stop ends the attempt itself";
    EXPECT_FALSE(s.st.ShootFinish(s.id)) << "nothing left to finish";
    EXPECT_FALSE(s.st.ShootStop(s.id)) << "paid once";
    EXPECT_EQ(ChipsOf(s.st, s.id), kStart + 20000);
    ExpectLedgerMatches(s.st);
  }
}

// Every step out of its order, or a shot without a direction, is refused and changes
// nothing: neither the attempt, nor the tickets, nor the chips.
TEST(StoreShoot, StepsOutOfOrderAreRefusedAndChangeNothing) {
  ShootStore s("shoot_order");
  struct Case {
    const char* what;
    std::function<std::optional<Attempt>(tsrv::Store&, int64_t)> step;
  };
  auto shot = [](int d) { return [d](tsrv::Store& st, int64_t id) { return st.ShootShot(id, d, true); }; };
  auto cont = [](tsrv::Store& st, int64_t id) { return st.ShootContinue(id); };
  auto stop = [](tsrv::Store& st, int64_t id) { return st.ShootStop(id); };
  auto finish = [](tsrv::Store& st, int64_t id) { return st.ShootFinish(id); };
  auto check = [&](const char* stage, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(stage) + ": " + c.what);
      const Attempt before = s.st.Shoot(s.id);
      const int64_t chips = ChipsOf(s.st, s.id);
      EXPECT_FALSE(c.step(s.st, s.id));
      const Attempt after = s.st.Shoot(s.id);
      EXPECT_EQ(after.state, before.state);
      EXPECT_EQ(after.round, before.round);
      EXPECT_EQ(after.goals, before.goals);
      EXPECT_EQ(after.shot_taken, before.shot_taken);
      EXPECT_EQ(after.tickets, before.tickets);
      EXPECT_EQ(ChipsOf(s.st, s.id), chips);
    }
  };
  check("no attempt", {{"shot", shot(1)}, {"continue", cont}, {"stop", stop}, {"finish", finish}});
  ASSERT_TRUE(s.st.ShootStart(s.id));
  check("round 1 before its shot",
        {{"shot without a direction", shot(0)}, {"shot to 2", shot(2)}, {"continue", cont}, {"stop", stop},
         {"finish", finish}});
  ASSERT_TRUE(s.st.ShootShot(s.id, 1, true));
  check("after a goal", {{"a second shot", shot(-1)}, {"finish", finish}});
  ExpectLedgerMatches(s.st);
}

TEST(StoreShoot, CouponsAreToppedUpOnceEachServerDayAndAStartSpendsOne) {
  ShootStore s("shoot_tickets", 2);
  EXPECT_EQ(s.st.FindById(s.id)->items[tsrv::kShootCouponSlot], 0) << "none before the first top-up";
  ASSERT_TRUE(s.st.RefillShootCoupons(s.id));
  EXPECT_EQ(s.st.FindById(s.id)->items[tsrv::kShootCouponSlot], 2);
  ASSERT_TRUE(s.st.ShootStart(s.id));
  ASSERT_TRUE(s.st.ShootShot(s.id, 1, false));
  ASSERT_TRUE(s.st.ShootFinish(s.id));
  EXPECT_EQ(s.st.FindById(s.id)->items[tsrv::kShootCouponSlot], 1) << "the inventory counts the spent coupon";
  ASSERT_TRUE(s.st.RefillShootCoupons(s.id));
  EXPECT_EQ(s.st.Shoot(s.id).tickets, 1) << "once a day";
  ASSERT_TRUE(s.st.ShootStart(s.id));
  ASSERT_TRUE(s.st.ShootShot(s.id, -1, false));
  ASSERT_TRUE(s.st.ShootFinish(s.id));
  EXPECT_EQ(s.st.Shoot(s.id).tickets, 0);
  EXPECT_FALSE(s.st.ShootStart(s.id)) << "no coupons left today";
  EXPECT_EQ(ChipsOf(s.st, s.id), kStart + 2 * 10000);

  // The next server day: topped up to the day's number by the first start.
  s.st.SetShootRules(2, 1);
  ASSERT_TRUE(s.st.ShootStart(s.id));
  EXPECT_EQ(s.st.Shoot(s.id).tickets, 1);
  // Days without playing do not add up.
  s.st.SetShootRules(2, 5);
  ASSERT_TRUE(s.st.RefillShootCoupons(s.id));
  EXPECT_EQ(s.st.Shoot(s.id).tickets, 2);
  // Coupons bought beyond the day's number are kept, and nothing is added to them.
  ASSERT_TRUE(s.st.EnsureItems(s.id, tsrv::kShootCouponSlot, 7));
  s.st.SetShootRules(2, 6);
  ASSERT_TRUE(s.st.RefillShootCoupons(s.id));
  EXPECT_EQ(s.st.Shoot(s.id).tickets, 7);
  // The clock moved back to a day already given gives nothing.
  for (int i = 0; i < 7; ++i) {
    ASSERT_TRUE(s.st.ShootStart(s.id));
  }
  s.st.SetShootRules(2, 3);
  ASSERT_TRUE(s.st.RefillShootCoupons(s.id));
  EXPECT_EQ(s.st.Shoot(s.id).tickets, 0);
  ExpectLedgerMatches(s.st);
}

// A player who went away in the middle of an attempt is paid for it when the next one
// starts: as a stop after its goals, or as a miss when it had none.
TEST(StoreShoot, AnAttemptLeftOpenIsSettledWhenTheNextStarts) {
  ShootStore s("shoot_left", 5);
  s.Goals(3);  // three goals, between rounds (the start gave the day's five coupons)
  auto next = s.st.ShootStart(s.id);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->round, 1);
  EXPECT_EQ(next->goals, 0);
  EXPECT_EQ(ChipsOf(s.st, s.id), kStart + 30000);
  // Round 1 left before its shot: as a miss.
  ASSERT_TRUE(s.st.ShootStart(s.id));
  EXPECT_EQ(ChipsOf(s.st, s.id), kStart + 30000 + 10000);
  // An ended attempt whose finish never came was paid already: nothing more.
  ASSERT_TRUE(s.st.ShootShot(s.id, 1, false));
  ASSERT_TRUE(s.st.ShootStart(s.id));
  EXPECT_EQ(ChipsOf(s.st, s.id), kStart + 30000 + 2 * 10000);
  EXPECT_EQ(s.st.Shoot(s.id).tickets, 1);
  ExpectLedgerMatches(s.st);
}

// ---------------------------------------------------------------- on the wire

namespace {

struct RoundReply {
  int32_t result = -1;
  VXType_shoot_round state;
  uint8_t block[kUserInfoSize] = {};
  bool has_block = false;
  int32_t at(size_t off) const {
    int32_t v;
    std::memcpy(&v, block + off, 4);
    return v;
  }
  int64_t chips() const {
    int64_t v;
    std::memcpy(&v, block + kUserChips, 8);
    return v;
  }
};

RoundReply Ask(ProtocolClient& c, uint16_t id, int32_t step, int32_t direction = 0) {
  VXType_shoot_round s;
  s.SetStep(step);
  s.SetDirection(direction);
  Packet p(id);
  p.WriteBytes(s.raw, s.kSize);
  c.Send(p);
  RoundReply r;
  auto reply = c.RecvId(id, 5000);
  if (!reply || !reply->ReadInt32(&r.result) || !reply->ReadBytes(r.state.raw, r.state.kSize)) return r;
  if (id == VX_PROTOCOL_MINI_GAME_ROUND) r.has_block = reply->ReadBytes(r.block, sizeof(r.block));
  EXPECT_EQ(reply->PayloadLength(), reply->read_pos) << "nothing after the reply's last field";
  return r;
}

}  // namespace

// With every shot a goal: five rounds on the master, the reward in the finish reply's
// account block and in the database with its ledger row; one coupon spent.
TEST(ServerShoot, FiveGoalsOnTheMasterAndTheRewardInTheAccountBlock) {
  auto cfg = QuickConfig("shoot_wire_goals");
  cfg.shoot_goal_percent = 100;
  cfg.shoot_tickets = 2;
  LiveServer live(cfg);
  ProtocolClient m;
  MasterAccount who;
  std::unique_ptr<Packet> rest;
  ASSERT_TRUE(LoginOnMaster(m, live.master(), "shoot-wire", &who, &rest));
  int32_t tickets_at_login = -1;
  std::memcpy(&tickets_at_login, rest->payload + 4 + sizeof(ServerInfo) + kCouponByte, 4);
  EXPECT_EQ(tickets_at_login, 2) << "the login gives the day's coupons, in its account block";

  RoundReply start = Ask(m, VX_PROTOCOL_MINI_GAME_ROUND, kShootStepStart);
  ASSERT_EQ(start.result, 1);
  EXPECT_EQ(start.state.Step(), kShootStepStart);
  EXPECT_EQ(start.state.Round(), 1);
  EXPECT_EQ(start.state.Tickets(), 1);
  ASSERT_TRUE(start.has_block);
  EXPECT_EQ(start.at(kCouponByte), 1);
  for (int round = 1; round <= 5; ++round) {
    SCOPED_TRACE(round);
    if (round > 1) {
      RoundReply next = Ask(m, VX_PROTOCOL_MINI_GAME_ROUND, kShootStepContinue);
      ASSERT_EQ(next.result, 1);
      EXPECT_EQ(next.state.Round(), round);
      EXPECT_EQ(next.state.Reward(), 0) << "nothing to stop with before the shot";
    }
    const int direction = round % 2 ? -1 : 1;
    RoundReply shot = Ask(m, VX_PROTOCOL_MINI_GAME_SHOT, 0, direction);
    ASSERT_EQ(shot.result, 1);
    EXPECT_EQ(shot.state.Goal(), 1);
    EXPECT_EQ(shot.state.Direction(), direction);
    EXPECT_EQ(shot.state.KeeperDive(), -direction) << "the keeper dives the wrong way on a goal";
    EXPECT_EQ(shot.state.Goals(), round);
    EXPECT_EQ(shot.state.Ended(), round == 5 ? 1 : 0);
    EXPECT_EQ(shot.state.Reward(), tsrv::ShootReward(round, false)) << "paid, or what a stop would pay";
  }
  RoundReply refused = Ask(m, VX_PROTOCOL_MINI_GAME_ROUND, kShootStepContinue);
  EXPECT_EQ(refused.result, 0) << "no sixth round";
  EXPECT_TRUE(refused.has_block) << "a refusal has the whole layout";
  RoundReply finish = Ask(m, VX_PROTOCOL_MINI_GAME_ROUND, kShootStepFinish);
  ASSERT_EQ(finish.result, 1);
  EXPECT_EQ(finish.state.Reward(), 100000);
  EXPECT_EQ(finish.state.Ended(), 1);
  EXPECT_EQ(finish.chips(), who.chips + 100000);
  EXPECT_EQ(Ask(m, VX_PROTOCOL_MINI_GAME_ROUND, kShootStepFinish).result, 0) << "finished once";
  // A request without its round state closes the connection as malformed.
  Packet bad(VX_PROTOCOL_MINI_GAME_SHOT);
  bad.WriteInt32(1);
  m.Send(bad);
  EXPECT_TRUE(m.WaitHangUp(5000));
  live.StopNow();

  tsrv::Store st;
  ASSERT_TRUE(st.Open(cfg.db_path, 0, nullptr));
  EXPECT_EQ(ChipsOf(st, who.user_number), who.chips + 100000);
  ExpectLedgerMatches(st);
}

// With no shot a goal, on a game server (the table's connection): the first shot ends the
// attempt as a miss; without coupons a start is refused with the state.
TEST(ServerShoot, SavedShotsOnAGameServerAndAStartWithoutTickets) {
  auto cfg = QuickConfig("shoot_wire_saved");
  cfg.shoot_goal_percent = 0;
  cfg.shoot_tickets = 1;
  LiveServer live(cfg);
  ProtocolClient game;
  MasterAccount who;
  ASSERT_TRUE(EnterThroughMaster(live.master(), "shoot-game", game, &who));
  ASSERT_EQ(Ask(game, VX_PROTOCOL_MINI_GAME_ROUND, kShootStepStart).result, 1);
  EXPECT_EQ(Ask(game, VX_PROTOCOL_MINI_GAME_SHOT, 0, 0).result, 0) << "a shot needs a direction";
  RoundReply shot = Ask(game, VX_PROTOCOL_MINI_GAME_SHOT, 0, 1);
  ASSERT_EQ(shot.result, 1);
  EXPECT_EQ(shot.state.Goal(), 0);
  EXPECT_EQ(shot.state.KeeperDive(), 1) << "a save: the keeper dives to the ball";
  EXPECT_EQ(shot.state.Ended(), 1);
  EXPECT_EQ(shot.state.Reward(), 10000);
  RoundReply finish = Ask(game, VX_PROTOCOL_MINI_GAME_ROUND, kShootStepFinish);
  ASSERT_EQ(finish.result, 1);
  const int64_t after = finish.chips();
  RoundReply none = Ask(game, VX_PROTOCOL_MINI_GAME_ROUND, kShootStepStart);
  EXPECT_EQ(none.result, 0);
  EXPECT_EQ(none.state.Tickets(), 0);
  EXPECT_EQ(none.at(kCouponByte), 0);
  EXPECT_EQ(none.chips(), after) << "a refused start changes nothing";
  live.StopNow();
  tsrv::Store st;
  ASSERT_TRUE(st.Open(cfg.db_path, 0, nullptr));
  ExpectLedgerMatches(st);
}
