// The money audit: a database where every kind of payment happened passes it, and each
// way money can go wrong (a balance moved without its ledger row, a reward paid twice, a
// round that creates chips...) is caught and named.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "Store.h"
#include "net/messages/VXItemRules.h"

namespace {

// Builds a path in the system temp folder from the case name and the process id, so cases and
// parallel runs each get their own file. It removes any old copy first, so every Build starts from
// an empty database.
std::string FreshDb(const std::string& name) {
  auto p = std::filesystem::temp_directory_path() /
           ("tolvan_audit_" + name + "_" + std::to_string(::getpid()) + ".db");
  // The "-wal" and "-shm" files sit beside an SQLite database, so they are removed too; no
  // leftover from an earlier run with the same name and pid then carries into the new store.
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(p.string() + suffix);
  return p.string();
}

// A store where every kind of ledger row was written through the store's own calls.
class Audit : public ::testing::Test {
 protected:
  // Writes one of each kind of money movement through the store's own calls, so every ledger row
  // is one the audit must accept. A failed ASSERT here returns from Build only, and the calling
  // test goes on with a half-built store.
  void Build(const std::string& name) {
    path_ = FreshDb(name);
    ASSERT_TRUE(store_.Open(path_, 2000000, nullptr));
    auto a = store_.LoginDevice("audit-a", "A");
    auto b = store_.LoginDevice("audit-b", "B");
    auto bot = store_.Bot(1);
    ASSERT_TRUE(a && b && bot);
    a_ = a->id;
    b_ = b->id;
    tsrv::Reward granted;
    ASSERT_EQ(store_.RedeemCoupon(a_, "TOLVAN", "2030-01-01", &granted), tsrv::kCouponOk);
    ASSERT_EQ(store_.RedeemCoupon(b_, "RUBY05", "2030-01-01", &granted), tsrv::kCouponOk);
    ASSERT_TRUE(store_.ClaimDayBonus(a_, 100));
    ASSERT_EQ(store_.PayMissions(a_, {{0, {5000, 1}}}).size(), 1u);
    ASSERT_TRUE(store_.PayGrant(b_, "launch", {7000, 2}));
    ASSERT_TRUE(store_.AddTopUpOrder("order-1", a_));
    ASSERT_EQ(store_.CreditTopUp("order-1", "card-1", 30, "topup truemoney 50 THB"), tsrv::TopUpResult::kCredited);
    tsrv::Purchase pack;
    pack.rubies_cost = 10;
    pack.chips_granted = 100000;
    pack.reason = "chip pack 0";
    ASSERT_TRUE(store_.Buy(a_, pack, nullptr));
    ASSERT_TRUE(store_.EnsureItems(a_, tsrv::kCardChangeSlot, 2));
    ASSERT_TRUE(store_.UseItem(a_, tsrv::kCardChangeSlot, "card change"));
    ASSERT_TRUE(store_.Charge(a_, 100, "table item"));
    ASSERT_TRUE(store_.SendGift(a_, b_, {1000000, 2, tsrv::kCardChangeSlot, 1}, 100000, "hi", 1000));
    ASSERT_TRUE(store_.ShootStart(b_));
    ASSERT_TRUE(store_.ShootShot(b_, 1, false));
    // Three entries of 1 000 each, and the bot's is refunded. This gives the audit a refund row,
    // which the "refund" case below repeats.
    ASSERT_TRUE(store_.TourEnter(7, a_, 1000));
    ASSERT_TRUE(store_.TourEnter(7, b_, 1000));
    ASSERT_TRUE(store_.TourEnter(7, bot->id, 1000));
    ASSERT_TRUE(store_.TourRefund(7, bot->id));
    ASSERT_TRUE(store_.TourPlaceAt(7, {b_, 2, 0, 0}));
    ASSERT_TRUE(store_.TourPlaceAt(7, {a_, 1, 1500, 3}));
    // The round's deltas sum to zero (-300 + 200 + 100). The "round" case adds 50 to B's, so the
    // round pays out more than it took.
    ASSERT_TRUE(store_.Settle(1, 100, {{a_, -300, 0, false}, {b_, 200, 0, true}, {bot->id, 100, 0, false}}));
    // A second handle, opened after every store write, lets a case change tables behind the
    // store's back.
    ASSERT_EQ(sqlite3_open(path_.c_str(), &raw_), SQLITE_OK);
  }
  // Needed only when a case stopped before its own close, or after the clean test. The loop resets
  // raw_ to null, so nothing is closed twice.
  void TearDown() override {
    if (raw_) sqlite3_close(raw_);
  }
  void Sql(const std::string& sql) {
    char* err = nullptr;
    // On failure, SQLite's error text is shown beside the statement's result.
    ASSERT_EQ(sqlite3_exec(raw_, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
  }

  std::string path_;
  tsrv::Store store_;
  sqlite3* raw_ = nullptr;
  int64_t a_ = 0, b_ = 0;
};

TEST_F(Audit, EveryKindOfPaymentMadeThroughTheStoreHolds) {
  Build("clean");
  const tsrv::MoneyAudit audit = store_.Audit();
  EXPECT_TRUE(audit.ok()) << audit.Text();
  // Every chip ever created is either held by a player or kept by the house; none vanish or
  // appear.
  EXPECT_EQ(audit.created_chips, audit.held_chips + audit.house_chips);
  // The house kept the gift's fee, the table item and the tournament's take (3 000 in,
  // 1 000 refunded, 1 500 paid).
  EXPECT_EQ(audit.house_chips, 100000 + 100 + 500);
  // The chip pack's rubies_cost of 10 is the only ruby the house keeps.
  EXPECT_EQ(audit.house_rubies, 10);
  EXPECT_EQ(audit.created_rubies, 5 + 1 + 2 + 30 + 3);
}

TEST_F(Audit, EachBrokenRuleIsNamed) {
  // One fresh database per case, one rule broken by raw SQL, and a check that the audit's text
  // holds the case's fragment.
  struct Case {
    const char* name;
    const char* sql;  // %A and %B: the two players' account numbers
    const char* named;
  } cases[] = {
      {"chips", "UPDATE accounts SET chips = chips + 1 WHERE id = %A", "chips, its ledger"},
      {"rubies", "UPDATE accounts SET rubies = rubies + 1 WHERE id = %B", "rubies, its ledger"},
      {"items", "UPDATE items SET count = count + 1 WHERE account = %B AND slot = 1", "of item 1, its ledger"},
      {"negative", "UPDATE items SET count = -1 WHERE account = %B AND slot = 1", "holds -1 of item 1"},
      {"reason", "INSERT INTO ledger(account, amount, reason) VALUES(%A, 0, 'lucky find')", "does not know"},
      {"sign", "INSERT INTO ledger(account, amount, reason) VALUES(%A, 5, 'report')", "a payment that adds"},
      {"coupon", "INSERT INTO ledger(account, amount, reason) VALUES(%A, 10000, 'coupon TOLVAN')", "2 times"},
      {"claim", "DELETE FROM mission_claims WHERE account = %A", "paid, not claimed"},
      {"uses", "UPDATE coupons SET uses = uses + 1 WHERE code = 'TOLVAN'", "uses counted"},
      {"round", "UPDATE round_seats SET delta = delta + 50 WHERE account = %B", "more than it took"},
      {"prize", "INSERT INTO ledger(account, amount, reason) VALUES(%A, 1500, 'tournament prize 7 rank 1')",
       "rank 1 paid 2 times"},
      {"refund", "INSERT INTO ledger(account, amount, reason) VALUES(%B, 1000, 'tournament refund 7')",
       "its fee refunded"},
      {"unplaced", "DELETE FROM tour_ranks WHERE account = %A", "prizes without a place"},
      {"fee", "UPDATE gifts SET fee = 0", "fee 0"},
      {"gift", "DELETE FROM ledger WHERE reason = 'gift received'", "gift rows"},
      {"topup", "UPDATE topup_orders SET paid = NULL", "orders paid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Build(c.name);
    std::string sql = c.sql;
    // Each mark is replaced as often as it occurs. The length 2 is the mark's size, so "WHERE id =
    // %A" with a_ = 1 becomes "WHERE id = 1".
    for (auto [mark, id] : {std::pair{"%A", a_}, std::pair{"%B", b_}})
      for (size_t at; (at = sql.find(mark)) != std::string::npos;) sql.replace(at, 2, std::to_string(id));
    Sql(sql);
    const tsrv::MoneyAudit audit = store_.Audit();
    EXPECT_NE(audit.Text().find(c.named), std::string::npos) << audit.Text();
    // The next Build reopens store_ on a new file, so both handles on this one are closed first.
    sqlite3_close(raw_);
    raw_ = nullptr;
    store_.Close();
  }
}

}  // namespace
