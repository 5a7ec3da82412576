// Rewards the server pays: the day bonus on the seven-day login calendar (credited at the
// master login, once a server day), the play missions (paid once, when a settled round
// completes them), the coupons (once per account, within their dates and use limit), the
// operator's grants (once per account, told with 174) and the online reward (offered with
// 153, paid once a server day for the answer 175/15).
// Every grant is atomic with the ledger: a refused one changes nothing, and the ledger
// always adds up to the balances.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "LiveServer.h"
#include "ProtocolClient.h"
#include "Rewards.h"
#include "ServerProcess.h"
#include "Session.h"
#include "Store.h"
#include "TablePlayer.h"
#include "Wire.h"
#include "net/messages/VXGlobalMessages.h"
#include "net/messages/VXType_user_info.h"

namespace {

using tsrv::kDayBonusCalendar;

// The chips and rubies of the database against its ledger.
void ExpectLedgerMatches(tsrv::Store& st) {
  EXPECT_EQ(st.TotalChips(), st.LedgerTotal()) << "chips outside the ledger";
  EXPECT_EQ(st.TotalRubies(), st.LedgerRubies()) << "rubies outside the ledger";
}

struct Balances {
  int64_t chips = 0;
  int32_t rubies = 0;
  bool operator==(const Balances& o) const { return chips == o.chips && rubies == o.rubies; }
};

Balances Of(tsrv::Store& st, int64_t id) {
  auto a = st.FindById(id);
  return a ? Balances{a->chips, a->rubies} : Balances{-1, -1};
}

// What a master login reply says: the account block and the day-bonus record.
struct MasterReply {
  uint8_t block[kUserInfoSize] = {};
  VXType_day_bonus bonus;
  int64_t chips() const {
    int64_t v;
    std::memcpy(&v, block + kUserChips, 8);
    return v;
  }
  int32_t at(size_t off) const {
    int32_t v;
    std::memcpy(&v, block + off, 4);
    return v;
  }
};

// Hello and a device login on the master (the connection stays open in `m`).
bool MasterLogin(ProtocolClient& m, int port, const char* device, MasterReply* out) {
  std::unique_ptr<Packet> rest;
  if (!LoginOnMaster(m, port, device, nullptr, &rest)) return false;
  rest->read_pos = 4 + sizeof(ServerInfo);
  int32_t status = -1, returning = 0, local = 0;
  return rest->ReadBytes(out->block, sizeof(out->block)) && rest->ReadInt32(&status) && status == 0 &&
         rest->ReadInt32(&returning) && rest->ReadInt32(&local) &&
         rest->ReadBytes(out->bonus.raw, out->bonus.kSize);
}

// The day-bonus record of a login that grants `r` on calendar day `day` after `streak`
// logins in a row; a record that grants nothing has r zero.
void ExpectBonus(const VXType_day_bonus& b, int day, int streak, tsrv::Reward r) {
  EXPECT_EQ(b.Day(), day);
  EXPECT_EQ(b.LoginDays(), streak);
  EXPECT_EQ(b.ItemKind(), -1);
  EXPECT_EQ(b.ItemCount(), 0);
  EXPECT_EQ(b.Rubies(), r.rubies);
  EXPECT_EQ(b.Chips(), r.chips);
}

struct CouponAnswer {
  int32_t sub = -1, ok = -1, error = 0, rubies = 0, ruby_balance = 0;
  int64_t chips = 0, chip_balance = 0;
  std::string code;
};

// Sends 175/14 with `field` as the 16-byte code and reads the answer.
CouponAnswer Redeem(ProtocolClient& c, const std::string& field) {
  Packet p(VX_PROTOCOL_SERVICE);
  p.WriteInt32(VX_SERVICE_COUPON);
  char text[16] = {};
  std::memcpy(text, field.data(), std::min<size_t>(field.size(), sizeof(text)));
  p.WriteBytes(text, sizeof(text));
  c.Send(p);
  CouponAnswer a;
  auto r = c.RecvId(VX_PROTOCOL_SERVICE, 5000);
  if (!r || !r->ReadInt32(&a.sub) || !r->ReadInt32(&a.ok)) return a;
  if (a.ok == 0) {
    r->ReadInt32(&a.error);
  } else {
    char echo[17] = {};
    r->ReadBytes(echo, 16);
    a.code = echo;
    r->ReadInt32(&a.rubies);
    r->ReadInt64(&a.chips);
    r->ReadInt32(&a.ruby_balance);
    r->ReadInt64(&a.chip_balance);
  }
  EXPECT_EQ(r->PayloadLength(), r->read_pos) << "nothing after the answer's last field";
  return a;
}

}  // namespace

// ---------------------------------------------------------------- the rules

TEST(RewardRules, LoginStreakGoesOnFromYesterdayAndStartsAgainAfterAMissedDay) {
  struct Case {
    const char* what;
    int64_t last_day;
    int streak;
    int64_t today;
    int want;
  } cases[] = {
      {"first login ever", -1, 0, 500, 1},
      {"the day after", 500, 1, 501, 2},
      {"the seventh day", 505, 6, 506, 7},
      {"the eighth day goes on", 506, 7, 507, 8},
      {"same day again", 500, 3, 500, 0},
      {"a missed day", 500, 3, 502, 1},
      {"a long absence", 100, 5, 900, 1},
      {"the clock moved back", 501, 2, 500, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(tsrv::NextLoginStreak(c.last_day, c.streak, c.today), c.want) << c.what;
  // Day 1 to day 7, then day 1 again.
  const int want_index[] = {0, 1, 2, 3, 4, 5, 6, 0, 1};
  for (int streak = 1; streak <= 9; ++streak) EXPECT_EQ(tsrv::CalendarIndex(streak), want_index[streak - 1]);
}

TEST(RewardRules, ServerDaysRunOnBangkokTime) {
  // 2024-01-01 16:59:59 UTC is 23:59:59 in Bangkok; a second later the next day begins.
  const int64_t before_midnight = 1704128399;
  EXPECT_EQ(tsrv::ServerDate(before_midnight), "2024-01-01");
  EXPECT_EQ(tsrv::ServerDate(before_midnight + 1), "2024-01-02");
  EXPECT_EQ(tsrv::ServerDay(before_midnight + 1), tsrv::ServerDay(before_midnight) + 1);
  EXPECT_EQ(tsrv::ServerDay(before_midnight + 1 + 86399), tsrv::ServerDay(before_midnight + 1));
  EXPECT_EQ(tsrv::ServerDay(-tsrv::kServerUtcOffsetSeconds - 1), -1) << "rounded down before 1970 too";
  // The clock option moves whole days.
  EXPECT_EQ(tsrv::ServerDay(tsrv::ServerNow(3)) - tsrv::ServerDay(tsrv::ServerNow(0)), 3);
  for (const char* ok : {"2024-02-29", "2099-12-31"}) EXPECT_TRUE(tsrv::IsDateText(ok)) << ok;
  for (const char* bad : {"2023-02-29", "2024-13-01", "2024-1-01", "2024-01-01x", ""})
    EXPECT_FALSE(tsrv::IsDateText(bad)) << bad;
}

TEST(RewardRules, CouponCodesAreSixOrTwelveLettersAndDigits) {
  struct Case {
    std::string field;
    const char* want;  // null: not a code
  } cases[] = {
      {"tolvan", "TOLVAN"},
      {"Welcome2Play", "WELCOME2PLAY"},
      {"", nullptr},
      {"ABCDE", nullptr},
      {"ABCDEFG", nullptr},
      {"ABCDEFGHIJK", nullptr},
      {"ABC-EF", nullptr},
      {"ABC EF", nullptr},
      {"\xe0\xb8\x81\xe0\xb8\x82", nullptr},  // two Thai letters in six bytes
      {std::string(16, 'A'), nullptr},        // the whole field, no end
  };
  for (const Case& c : cases) {
    char field[16] = {};
    std::memcpy(field, c.field.data(), std::min<size_t>(c.field.size(), sizeof(field)));
    auto code = tsrv::CouponCode(field, sizeof(field));
    if (c.want)
      EXPECT_EQ(code.value_or("(none)"), c.want) << c.field;
    else
      EXPECT_FALSE(code) << c.field;
  }
}

// ---------------------------------------------------------------- the store

TEST(StoreRewards, DayBonusFollowsTheCalendarOncePerDay) {
  tsrv::Store st;
  ASSERT_TRUE(st.Open(TempDb("store_day_bonus"), 1000, nullptr));
  const int64_t id = st.LoginDevice("calendar", "Nok")->id;
  const int64_t other = st.LoginDevice("calendar-other", "Dao")->id;
  struct Step {
    int64_t day;
    bool granted;
    int streak, index;
  } steps[] = {
      {1000, true, 1, 0}, {1000, false, 1, 0},  // once a day
      {1001, true, 2, 1}, {1002, true, 3, 2}, {1003, true, 4, 3}, {1004, true, 5, 4},
      {1005, true, 6, 5}, {1006, true, 7, 6},  // day 7 brings rubies too
      {1007, true, 8, 0},                      // a new week
      {1009, true, 1, 0},                      // a missed day: day 1 again
      {1008, false, 1, 0},                     // a day before the last claim gives nothing
  };
  Balances want = Of(st, id);
  for (const Step& s : steps) {
    SCOPED_TRACE("day " + std::to_string(s.day));
    auto claim = st.ClaimDayBonus(id, s.day);
    ASSERT_TRUE(claim);
    EXPECT_EQ(claim->granted, s.granted);
    EXPECT_EQ(claim->streak, s.streak);
    EXPECT_EQ(claim->day_index, s.index);
    if (s.granted) {
      EXPECT_EQ(claim->reward.chips, kDayBonusCalendar[s.index].chips);
      EXPECT_EQ(claim->reward.rubies, kDayBonusCalendar[s.index].rubies);
      want.chips += claim->reward.chips;
      want.rubies += claim->reward.rubies;
    } else {
      EXPECT_EQ(claim->reward.chips, 0);
    }
    EXPECT_EQ(Of(st, id), want);
    ExpectLedgerMatches(st);
  }
  EXPECT_GT(kDayBonusCalendar[6].rubies, 0);
  // Each account has its own calendar.
  auto first = st.ClaimDayBonus(other, 1009);
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->granted);
  EXPECT_EQ(first->streak, 1);
  EXPECT_FALSE(st.ClaimDayBonus(999999, 1009)) << "no such account: refused, nothing kept";
  ExpectLedgerMatches(st);
}

TEST(StoreRewards, MissionsArePaidOnceAndStayComplete) {
  tsrv::Store st;
  ASSERT_TRUE(st.Open(TempDb("store_missions"), 1000, nullptr));
  auto player = st.LoginDevice("missions", "Nok");
  auto bot = st.Bot(1);
  ASSERT_TRUE(player && bot);
  auto play = [&](bool won) {
    ASSERT_TRUE(st.Settle(1, 100, {{player->id, 0, 0, won}, {bot->id, 0, 0, !won}}));
  };
  for (int i = 0; i < 4; ++i) play(true);
  EXPECT_FALSE(tsrv::MissionsDue(*st.FindById(player->id)).empty()) << "four wins in a row";
  play(true);  // five rounds, five wins, five in a row
  auto a = st.FindById(player->id);
  std::vector<int> due_types;
  for (const auto& m : tsrv::MissionsDue(*a)) due_types.push_back(m.type);
  EXPECT_EQ(due_types, (std::vector<int>{1, 5}));
  const Balances before = Of(st, player->id);
  auto paid = st.PayMissions(player->id, tsrv::MissionsDue(*a));
  ASSERT_EQ(paid.size(), 2u);
  const Balances after = Of(st, player->id);
  EXPECT_EQ(after.chips, before.chips + tsrv::kMissions[1].reward_chips + tsrv::kMissions[5].reward_chips);
  EXPECT_EQ(after.rubies, before.rubies + tsrv::kMissions[1].reward_rubies + tsrv::kMissions[5].reward_rubies);
  ExpectLedgerMatches(st);
  // Asked again with the same list (as a second settlement racing the first would): nothing.
  EXPECT_TRUE(st.PayMissions(player->id, paid).empty());
  EXPECT_EQ(Of(st, player->id), after);
  // A loss breaks the streak, but the paid mission stays complete and is not due again.
  play(false);
  a = st.FindById(player->id);
  EXPECT_EQ(a->streak, 0);
  EXPECT_EQ(a->missions_paid, (1u << 1) | (1u << 5));
  EXPECT_EQ(tsrv::MissionProgress(*a, 5), tsrv::kMissions[5].goal);
  EXPECT_EQ(tsrv::MissionProgress(*a, 0), 6) << "rounds played";
  EXPECT_TRUE(tsrv::MissionsDue(*a).empty());
  for (int i = 0; i < 4; ++i) play(false);
  a = st.FindById(player->id);
  ASSERT_EQ(tsrv::MissionsDue(*a).size(), 1u) << "ten rounds played";
  EXPECT_EQ(st.PayMissions(player->id, tsrv::MissionsDue(*a)).size(), 1u);
  EXPECT_TRUE(st.PayMissions(999999, tsrv::MissionsDue(*a)).empty()) << "no such account: nothing paid";
  ExpectLedgerMatches(st);
}

TEST(StoreRewards, CouponsOncePerAccountWithinTheirDatesAndLimit) {
  tsrv::Store st;
  ASSERT_TRUE(st.Open(TempDb("store_coupons"), 1000, nullptr));
  ASSERT_TRUE(st.AddCoupon({"SPRING", {2000, 0}, 2, "2030-03-01", "2030-03-31"}));
  ASSERT_TRUE(st.AddCoupon({"RUBIES123456", {0, 7}, 10, "2030-03-01", "2030-03-01"}));
  // Coupons that cannot be.
  struct Bad {
    const char* what;
    tsrv::Store::Coupon c;
  } bad[] = {
      {"taken code", {"SPRING", {1, 0}, 1, "2030-01-01", "2030-01-02"}},
      {"both currencies", {"BOTHXX", {1, 1}, 1, "2030-01-01", "2030-01-02"}},
      {"no reward", {"NONEXX", {0, 0}, 1, "2030-01-01", "2030-01-02"}},
      {"seven characters", {"SEVENXX", {1, 0}, 1, "2030-01-01", "2030-01-02"}},
      {"lower case", {"lowerx", {1, 0}, 1, "2030-01-01", "2030-01-02"}},
      {"no uses", {"NOUSES", {1, 0}, 0, "2030-01-01", "2030-01-02"}},
      {"not a date", {"NODATE", {1, 0}, 1, "2030-02-30", "2030-03-02"}},
      {"ends before it starts", {"BACKXX", {1, 0}, 1, "2030-01-02", "2030-01-01"}},
  };
  for (const Bad& b : bad) EXPECT_FALSE(st.AddCoupon(b.c)) << b.what;

  std::vector<int64_t> ids;
  for (const char* dev : {"coupon-a", "coupon-b", "coupon-c"}) ids.push_back(st.LoginDevice(dev, "")->id);
  struct Case {
    int who;
    const char* code;
    const char* today;
    int32_t want;
  } cases[] = {
      {0, "SPRING", "2030-02-28", tsrv::kCouponOutOfDates},
      {0, "SPRING", "2030-03-01", tsrv::kCouponOk},
      {0, "SPRING", "2030-03-02", tsrv::kCouponUsed},
      {1, "SPRING", "2030-04-01", tsrv::kCouponOutOfDates},
      {1, "SPRING", "2030-03-31", tsrv::kCouponOk},
      {2, "SPRING", "2030-03-15", tsrv::kCouponUsedUp},
      {2, "SPRINX", "2030-03-15", tsrv::kCouponInvalid},
      {2, "RUBIES123456", "2030-03-01", tsrv::kCouponOk},
      {2, "RUBIES123456", "2030-03-01", tsrv::kCouponUsed},
      {0, "RUBIES123456", "2030-03-02", tsrv::kCouponOutOfDates},
      {0, "OLDONE", "2030-03-02", tsrv::kCouponOutOfDates},  // a seeded coupon that ended
      {0, "TOLVAN", "2030-03-02", tsrv::kCouponOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " by " + std::to_string(c.who) + " on " + c.today);
    const int64_t id = ids[static_cast<size_t>(c.who)];
    const Balances before = Of(st, id);
    const int64_t ledger = st.LedgerTotal();
    tsrv::Reward got{-1, -1};
    EXPECT_EQ(st.RedeemCoupon(id, c.code, c.today, &got), c.want);
    const Balances after = Of(st, id);
    if (c.want == tsrv::kCouponOk) {
      EXPECT_GT(got.chips + got.rubies, 0);
      EXPECT_EQ(after.chips, before.chips + got.chips);
      EXPECT_EQ(after.rubies, before.rubies + got.rubies);
    } else {
      EXPECT_EQ(got.chips, 0);
      EXPECT_EQ(got.rubies, 0);
      EXPECT_EQ(after, before) << "a refused coupon changes nothing";
      EXPECT_EQ(st.LedgerTotal(), ledger);
    }
    ExpectLedgerMatches(st);
  }
  EXPECT_EQ(Of(st, ids[2]).rubies, 7);
}

// ---------------------------------------------------------------- against the server

// The login reply's day-bonus record, written as RULES.md lays it out, and the account
// block that already holds the bonus; a second login the same day gets a record that
// grants nothing; the program's clock option shows day 2, and a missed day day 1 again.
TEST(ServerRewards, DayBonusAtTheMasterLoginAcrossServerDays) {
  const std::string db = TempDb("day_bonus");
  int64_t chips = 0;
  auto run = [&](int offset_days, const std::function<void(int master)>& body) {
    ServerProcess sp;
    if (!sp.Start({"--master-port", "0", "--game-port", "0", "--no-http", "--db", db, "--clock-offset-days",
                   std::to_string(offset_days)}))
      GTEST_SKIP() << "TOLVAN_SERVER_BIN not set";
    const std::string line = sp.WaitLine("tolvan-server: master", 10000);
    int master = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "tolvan-server: master 127.0.0.1:%d", &master), 1) << sp.output();
    body(master);
  };
  run(0, [&](int master) {
    ProtocolClient m;
    MasterReply r;
    ASSERT_TRUE(MasterLogin(m, master, "bonus-days", &r));
    ExpectBonus(r.bonus, 0, 1, kDayBonusCalendar[0]);
    // Byte for byte as RULES.md lays the record out.
    int32_t fields[4];
    int64_t bonus_chips;
    std::memcpy(fields, r.bonus.raw, 16);
    std::memcpy(&bonus_chips, r.bonus.raw + 20, 8);
    EXPECT_EQ(fields[0], 0);   // calendar day 1
    EXPECT_EQ(fields[1], 1);   // one day in a row
    EXPECT_EQ(fields[2], -1);  // no item
    EXPECT_EQ(fields[3], 0);
    EXPECT_EQ(bonus_chips, kDayBonusCalendar[0].chips);
    EXPECT_EQ(r.chips(), 100000 + kDayBonusCalendar[0].chips) << "the account block holds the bonus";
    chips = r.chips();
    ProtocolClient again;
    ASSERT_TRUE(MasterLogin(again, master, "bonus-days", &r));
    ExpectBonus(r.bonus, 0, 1, {});
    EXPECT_EQ(r.chips(), chips);
  });
  if (HasFatalFailure() || IsSkipped()) return;
  run(1, [&](int master) {
    ProtocolClient m;
    MasterReply r;
    ASSERT_TRUE(MasterLogin(m, master, "bonus-days", &r));
    ExpectBonus(r.bonus, 1, 2, kDayBonusCalendar[1]);
    EXPECT_EQ(r.chips(), chips + kDayBonusCalendar[1].chips);
    chips = r.chips();
  });
  run(3, [&](int master) {
    ProtocolClient m;
    MasterReply r;
    ASSERT_TRUE(MasterLogin(m, master, "bonus-days", &r));
    ExpectBonus(r.bonus, 0, 1, kDayBonusCalendar[0]);
    EXPECT_EQ(r.chips(), chips + kDayBonusCalendar[0].chips);
  });
  tsrv::Store st;
  ASSERT_TRUE(st.Open(db, 0, nullptr));
  ExpectLedgerMatches(st);
}

TEST(ServerRewards, DayBonusCanBeTurnedOff) {
  auto cfg = QuickConfig("day_bonus_off");
  cfg.day_bonus = false;
  LiveServer live(cfg);
  ProtocolClient m;
  MasterReply r;
  ASSERT_TRUE(MasterLogin(m, live.master(), "bonus-off", &r));
  ExpectBonus(r.bonus, 0, 0, {});
  EXPECT_EQ(r.chips(), cfg.start_chips);
}

// 175/14 on the master and on a game server: the answer's layout, and each refusal's code.
TEST(ServerRewards, CouponRequestsAnswerWithBalancesOrAnErrorCode) {
  auto cfg = QuickConfig("coupons");
  LiveServer live(cfg);
  ProtocolClient a, b;
  MasterReply ra, rb;
  ASSERT_TRUE(MasterLogin(a, live.master(), "coupon-a", &ra));
  ASSERT_TRUE(MasterLogin(b, live.master(), "coupon-b", &rb));
  int64_t chips = ra.chips();
  int32_t rubies = ra.at(kUserRuby);
  struct Case {
    ProtocolClient* who;
    std::string code;
    int32_t error;  // 0: granted
    tsrv::Reward reward;
  } cases[] = {
      {&a, "tolvan", 0, {10000, 0}},
      {&a, "TOLVAN", -2, {}},
      {&a, "ABCDEF", -1, {}},
      {&a, "TOLVAN1", -1, {}},  // seven characters
      {&a, "", -1, {}},
      {&a, "RUBY05", 0, {0, 5}},
      {&a, "OLDONE", -3, {}},
      {&a, "FUTURE", -3, {}},
      {&a, "SOLO01", 0, {3000, 0}},
      {&b, "SOLO01", -4, {}},  // one use in all
      {&b, "TOLVAN", 0, {10000, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    CouponAnswer got = Redeem(*c.who, c.code);
    EXPECT_EQ(got.sub, VX_SERVICE_COUPON);
    if (c.error != 0) {
      EXPECT_EQ(got.ok, 0);
      EXPECT_EQ(got.error, c.error);
      continue;
    }
    EXPECT_EQ(got.ok, 1);
    EXPECT_EQ(got.code, tsrv::CouponCode(c.code.c_str(), c.code.size() + 1).value_or("?"));
    EXPECT_EQ(got.chips, c.reward.chips);
    EXPECT_EQ(got.rubies, c.reward.rubies);
    if (c.who == &a) {
      chips += c.reward.chips;
      rubies += c.reward.rubies;
      EXPECT_EQ(got.chip_balance, chips);
      EXPECT_EQ(got.ruby_balance, rubies);
    } else {
      EXPECT_EQ(got.chip_balance, rb.chips() + c.reward.chips);
    }
  }
  // A sub-command the server does not serve is refused, not left unanswered.
  Packet other(VX_PROTOCOL_SERVICE);
  other.WriteInt32(4);
  a.Send(other);
  auto r = a.RecvId(VX_PROTOCOL_SERVICE, 5000);
  int32_t sub = 0, ok = -1;
  ASSERT_TRUE(r && r->ReadInt32(&sub) && r->ReadInt32(&ok));
  EXPECT_EQ(sub, 4);
  EXPECT_EQ(ok, 0);
  // On a game server too (the lobby's current connection may be either).
  ProtocolClient game;
  MasterAccount who;
  a.Close();
  ASSERT_TRUE(EnterThroughMaster(live.master(), "coupon-a", game, &who));
  CouponAnswer there = Redeem(game, "WELCOME2PLAY");
  EXPECT_EQ(there.ok, 1);
  EXPECT_EQ(there.chip_balance, chips + there.chips) << "no second day bonus the same day";
  EXPECT_EQ(Redeem(game, "RUBY05").error, -2);
  live.StopNow();
  tsrv::Store st;
  ASSERT_TRUE(st.Open(cfg.db_path, 0, nullptr));
  ExpectLedgerMatches(st);
}

// A round that completes a mission pays it once: the notice (203, kind 10) follows the
// account update with the reward in the balances; the next round pays nothing more, and
// the master's account block shows the mission complete.
TEST(ServerRewards, MissionPaidOnceWhenARoundCompletesIt) {
  auto cfg = QuickConfig("missions");
  cfg.bots_per_table = 1;
  int64_t id = 0;
  {
    // Nine rounds played already: the next one completes "play 10 rounds".
    tsrv::Store st;
    ASSERT_TRUE(st.Open(cfg.db_path, cfg.start_chips, nullptr));
    auto player = st.LoginDevice("mission-player", "");
    auto bot = st.Bot(999);
    ASSERT_TRUE(player && bot);
    id = player->id;
    for (int i = 0; i < 9; ++i) ASSERT_TRUE(st.Settle(1, 100, {{id, 0, 0, false}, {bot->id, 0, 0, false}}));
  }
  LiveServer live(cfg);
  ProtocolClient game;
  MasterAccount who;
  ASSERT_TRUE(EnterThroughMaster(live.master(), "mission-player", game, &who));
  TablePlayer tp(game);
  tp.account_id = who.account_id;
  ASSERT_TRUE(tp.EnterRoom(100));
  int64_t chips = who.chips;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    VXMsg_game_ready_request start;
    start.value = 0;  // the host starts the round
    Packet p;
    Build_Packet(start, p);
    game.Send(p);
    tp.PlayRound();
    if (HasFatalFailure()) return;
    chips += tp.result.settlement[tp.my_seat];
    if (round == 0) chips += tsrv::kMissions[0].reward_chips;
    ASSERT_EQ(tp.bonuses.size(), 1u) << "paid in the first round only";
  }
  const VXMsg_bonus& notice = tp.bonuses[0];
  EXPECT_EQ(notice.head.Kind(), VX_BONUS_MISSION);
  EXPECT_EQ(notice.head.Value(), 0);
  EXPECT_EQ(notice.head.Amount(), tsrv::kMissions[0].reward_chips);
  int32_t rubies = 0;
  std::memcpy(&rubies, notice.user_info + kUserRuby, 4);
  EXPECT_EQ(rubies, tsrv::kMissions[0].reward_rubies);
  game.Close();
  ProtocolClient m;
  MasterReply r;
  ASSERT_TRUE(MasterLogin(m, live.master(), "mission-player", &r));
  EXPECT_EQ(r.chips(), chips) << "both rounds settled, one mission paid, no second day bonus";
  EXPECT_EQ(r.at(kUserRuby), tsrv::kMissions[0].reward_rubies);
  EXPECT_EQ(r.at(tsrv::kMissionProgress), tsrv::kMissions[0].goal);
  live.StopNow();
  tsrv::Store st;
  ASSERT_TRUE(st.Open(cfg.db_path, 0, nullptr));
  EXPECT_EQ(st.PaidMissions(id), 1u);
  ExpectLedgerMatches(st);
}

namespace {

// A reward message (174) or a paid answer to the service prompt (175/15): the amounts and
// the balances of the account head that follows them.
struct PaidReward {
  int32_t ok = -1, rubies = 0, ruby_balance = 0;
  int64_t chips = 0, chip_balance = 0;
};

PaidReward ReadPaid(Packet& p) {
  PaidReward r;
  if (!p.ReadInt32(&r.ok) || r.ok == 0) return r;
  uint8_t head[kAccountHeadSize] = {};
  if (!p.ReadInt32(&r.rubies) || !p.ReadInt64(&r.chips) || !p.ReadBytes(head, sizeof(head))) {
    r.ok = -2;
    return r;
  }
  std::memcpy(&r.ruby_balance, head + kUserRuby, 4);
  std::memcpy(&r.chip_balance, head + kUserChips, 8);
  EXPECT_EQ(p.PayloadLength(), p.read_pos) << "nothing after the account head";
  return r;
}

// Sends 175/15 with `value`; the answer after its sub-command.
PaidReward AnswerPrompt(ProtocolClient& c, int32_t value) {
  Packet p(VX_PROTOCOL_SERVICE);
  p.WriteInt32(VX_SERVICE_PROMPT_ANSWER);
  p.WriteInt32(value);
  c.Send(p);
  auto r = c.RecvId(VX_PROTOCOL_SERVICE, 5000);
  int32_t sub = -1;
  if (!r || !r->ReadInt32(&sub)) return PaidReward{};
  EXPECT_EQ(sub, VX_SERVICE_PROMPT_ANSWER);
  return ReadPaid(*r);
}

// The ledger rows with `reason`, read from the database file.
int64_t LedgerRows(const std::string& db_path, const std::string& reason) {
  sqlite3* db = nullptr;
  int64_t n = -1;
  if (sqlite3_open_v2(db_path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM ledger WHERE reason = ?", -1, &st, nullptr) == SQLITE_OK) {
      sqlite3_bind_text(st, 1, reason.c_str(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(st) == SQLITE_ROW) n = sqlite3_column_int64(st, 0);
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return n;
}

}  // namespace

// An operator's grant is paid to each account once, ever, at its first master login while
// the server runs with it: one reward message (174) per grant right after the login reply,
// with the amounts and the new balances. A later start pays only the names not paid yet.
TEST(ServerRewards, GrantsArePaidOnceAtTheMasterLoginAndToldWithARewardMessage) {
  auto cfg = QuickConfig("grants");
  cfg.grants = {{"launch", 7000, 2}, {"rubies-only", 0, 3}};
  int64_t chips = 0;
  int32_t rubies = 0;
  {
    LiveServer live(cfg);
    ProtocolClient m;
    MasterReply r;
    ASSERT_TRUE(MasterLogin(m, live.master(), "granted", &r));
    chips = r.chips();
    rubies = r.at(kUserRuby);
    for (const auto& g : cfg.grants) {
      SCOPED_TRACE(g.name);
      auto p = m.RecvId(VX_PROTOCOL_REWARD, 5000);
      ASSERT_TRUE(p);
      const PaidReward got = ReadPaid(*p);
      chips += g.chips;
      rubies += g.rubies;
      EXPECT_EQ(got.ok, 1);
      EXPECT_EQ(got.chips, g.chips);
      EXPECT_EQ(got.rubies, g.rubies);
      EXPECT_EQ(got.chip_balance, chips);
      EXPECT_EQ(got.ruby_balance, rubies);
    }
    // The next login is paid nothing.
    m.Close();
    ProtocolClient again;
    ASSERT_TRUE(MasterLogin(again, live.master(), "granted", &r));
    EXPECT_EQ(r.chips(), chips);
    EXPECT_FALSE(again.RecvId(VX_PROTOCOL_REWARD, 500)) << "a grant is paid once";
  }
  // Started again with one more name: only that one is paid.
  auto later = cfg;
  later.grants.push_back({"later", 1000, 0});
  {
    LiveServer live(later);
    ProtocolClient m;
    MasterReply r;
    ASSERT_TRUE(MasterLogin(m, live.master(), "granted", &r));
    auto p = m.RecvId(VX_PROTOCOL_REWARD, 5000);
    ASSERT_TRUE(p);
    const PaidReward got = ReadPaid(*p);
    EXPECT_EQ(got.chips, 1000);
    EXPECT_EQ(got.chip_balance, chips + 1000);
    EXPECT_FALSE(m.RecvId(VX_PROTOCOL_REWARD, 500));
  }
  EXPECT_EQ(LedgerRows(cfg.db_path, "grant launch"), 1);
  EXPECT_EQ(LedgerRows(cfg.db_path, "grant rubies-only"), 1);
  EXPECT_EQ(LedgerRows(cfg.db_path, "grant later"), 1);
  tsrv::Store st;
  ASSERT_TRUE(st.Open(cfg.db_path, 0, nullptr));
  ExpectLedgerMatches(st);
}

// The online reward: a player logged in long enough gets the service prompt (153); only its
// value, answered once (175/15), pays the reward, once per server day. Every other answer
// is refused with nothing changed.
TEST(ServerRewards, ServicePromptOffersTheOnlineRewardOnceAServerDay) {
  auto cfg = QuickConfig("online_reward");
  cfg.online_reward_ms = 200;
  cfg.online_reward_chips = 4000;
  cfg.online_reward_rubies = 1;
  int64_t chips = 0;
  {
    LiveServer live(cfg);
    ProtocolClient m;
    MasterReply r;
    ASSERT_TRUE(MasterLogin(m, live.master(), "online", &r));
    chips = r.chips();
    auto prompt = m.RecvId(VX_PROTOCOL_SERVICE_PROMPT, 5000);
    ASSERT_TRUE(prompt);
    int32_t value = 0, zero = -1;
    ASSERT_TRUE(prompt->ReadInt32(&value) && prompt->ReadInt32(&zero));
    EXPECT_NE(value, 0);
    EXPECT_EQ(zero, 0);
    EXPECT_EQ(AnswerPrompt(m, value + 1).ok, 0) << "another value";
    EXPECT_EQ(AnswerPrompt(m, 0).ok, 0);
    const PaidReward paid = AnswerPrompt(m, value);
    EXPECT_EQ(paid.ok, 1);
    EXPECT_EQ(paid.chips, 4000);
    EXPECT_EQ(paid.rubies, 1);
    EXPECT_EQ(paid.chip_balance, chips + 4000);
    EXPECT_EQ(paid.ruby_balance, r.at(kUserRuby) + 1);
    EXPECT_EQ(AnswerPrompt(m, value).ok, 0) << "a prompt is answered once";
    // Logged in again the same day: no prompt.
    m.Close();
    ProtocolClient again;
    ASSERT_TRUE(MasterLogin(again, live.master(), "online", &r));
    EXPECT_FALSE(again.RecvId(VX_PROTOCOL_SERVICE_PROMPT, 800)) << "paid today already";
    chips = r.chips();
  }
  // The next server day it is offered, and paid, again.
  auto next = cfg;
  next.clock_offset_days = 1;
  {
    LiveServer live(next);
    ProtocolClient m;
    MasterReply r;
    ASSERT_TRUE(MasterLogin(m, live.master(), "online", &r));
    auto prompt = m.RecvId(VX_PROTOCOL_SERVICE_PROMPT, 5000);
    ASSERT_TRUE(prompt);
    int32_t value = 0;
    ASSERT_TRUE(prompt->ReadInt32(&value));
    const PaidReward paid = AnswerPrompt(m, value);
    EXPECT_EQ(paid.ok, 1);
    EXPECT_EQ(paid.chip_balance, r.chips() + 4000);
  }
  EXPECT_EQ(LedgerRows(cfg.db_path, "online reward"), 2);
  tsrv::Store st;
  ASSERT_TRUE(st.Open(cfg.db_path, 0, nullptr));
  ExpectLedgerMatches(st);
}

// Grants added while the server runs are paid at once to the players logged in, each told
// once with the service reply 11 (on the game server when the player is there), and to the
// others at their next master login (174). A name known already is not paid again.
TEST(ServerRewards, GrantsAddedWhileRunningReachThePlayersOnlineWithServiceReply11) {
  auto cfg = QuickConfig("grants_online");
  cfg.grants = {{"launch", 7000, 2}};
  LiveServer live(cfg);
  ProtocolClient lobby;
  MasterReply r;
  ASSERT_TRUE(MasterLogin(lobby, live.master(), "in-lobby", &r));
  ASSERT_TRUE(lobby.RecvId(VX_PROTOCOL_REWARD, 5000));  // "launch", at the login
  const int64_t lobby_chips = r.chips() + 7000;
  ProtocolClient game;
  MasterAccount at_table;
  ASSERT_TRUE(EnterThroughMaster(live.master(), "at-table", game, &at_table));
  const int64_t game_chips = at_table.chips + 7000;  // its master login was paid "launch" too

  std::promise<int> paid;
  live.server().AddGrants({{"launch", 7000, 2}, {"evening", 2500, 1}}, [&](int n) { paid.set_value(n); });
  auto done = paid.get_future();
  ASSERT_EQ(done.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(done.get(), 2) << "one new grant, two players online";

  struct Case {
    const char* who;
    ProtocolClient* conn;
    int64_t chips_before;
  } cases[] = {{"on the master", &lobby, lobby_chips}, {"on the game server", &game, game_chips}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.who);
    auto p = c.conn->RecvId(VX_PROTOCOL_SERVICE, 5000);
    ASSERT_TRUE(p);
    int32_t sub = 0, ok = 0, rubies = 0, ruby_balance = 0;
    int64_t chips = 0, chip_balance = 0;
    uint8_t block[kServiceBlockBytes];
    ASSERT_TRUE(p->ReadInt32(&sub) && p->ReadInt32(&ok) && p->ReadInt32(&rubies) && p->ReadInt64(&chips) &&
                p->ReadInt32(&ruby_balance) && p->ReadInt64(&chip_balance) && p->ReadBytes(block, sizeof(block)));
    EXPECT_EQ(p->PayloadLength(), p->read_pos);
    EXPECT_EQ(sub, VX_SERVICE_GRANT_11);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(chips, 2500);
    EXPECT_EQ(rubies, 1);
    EXPECT_EQ(chip_balance, c.chips_before + 2500);
    EXPECT_EQ(ruby_balance, 2 + 1);
    EXPECT_FALSE(c.conn->RecvId(VX_PROTOCOL_SERVICE, 300)) << "told once";
  }
  // A player not online then: paid at the next master login, with 174.
  ProtocolClient later;
  ASSERT_TRUE(MasterLogin(later, live.master(), "later", &r));
  int32_t told = 0;
  for (int i = 0; i < 2; ++i) {
    auto p = later.RecvId(VX_PROTOCOL_REWARD, 5000);
    ASSERT_TRUE(p);
    told += ReadPaid(*p).rubies;
  }
  EXPECT_EQ(told, 2 + 1) << "both grants";
  live.StopNow();
  EXPECT_EQ(LedgerRows(cfg.db_path, "grant evening"), 3);
  EXPECT_EQ(LedgerRows(cfg.db_path, "grant launch"), 3);
  tsrv::Store st;
  ASSERT_TRUE(st.Open(cfg.db_path, 0, nullptr));
  ExpectLedgerMatches(st);
}
