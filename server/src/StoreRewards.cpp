// The store's part of the rewards: the login calendar's claims, the missions paid, and the
// coupons with their uses. Every grant is one transaction: the claim or use that makes it
// happen once, the new balances and the ledger entry.
#include <sqlite3.h>

#include <iterator>

#include "Store.h"
#include "StoreStatement.h"
#include "framework/Log.h"

namespace tsrv {

namespace {

using Stmt = StoreStatement;

// Every statement is CREATE TABLE IF NOT EXISTS, so the schema runs on each open without touching
// stored rows. The primary keys on the claim and use tables make each reward payable once per
// account (and per day for online rewards). The type range 0 to 31 on mission_claims lets
// PaidMissions fit all types in one 32-bit mask.
const char* kRewardSchema = R"sql(
CREATE TABLE IF NOT EXISTS day_bonus(
  account INTEGER PRIMARY KEY REFERENCES accounts(id),
  last_day INTEGER NOT NULL,
  streak INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS mission_claims(
  account INTEGER NOT NULL REFERENCES accounts(id),
  type INTEGER NOT NULL CHECK(type >= 0 AND type < 32),
  paid INTEGER NOT NULL,
  PRIMARY KEY(account, type));
CREATE TABLE IF NOT EXISTS grant_claims(
  account INTEGER NOT NULL REFERENCES accounts(id),
  name TEXT NOT NULL,
  paid INTEGER NOT NULL,
  PRIMARY KEY(account, name));
CREATE TABLE IF NOT EXISTS online_rewards(
  account INTEGER NOT NULL REFERENCES accounts(id),
  day INTEGER NOT NULL,
  paid INTEGER NOT NULL,
  PRIMARY KEY(account, day));
CREATE TABLE IF NOT EXISTS coupons(
  code TEXT PRIMARY KEY CHECK(length(code) IN (6, 12)),
  chips INTEGER NOT NULL DEFAULT 0 CHECK(chips >= 0),
  rubies INTEGER NOT NULL DEFAULT 0 CHECK(rubies >= 0),
  use_limit INTEGER NOT NULL CHECK(use_limit >= 1),
  uses INTEGER NOT NULL DEFAULT 0,
  first_day TEXT NOT NULL,
  last_day TEXT NOT NULL,
  CHECK((chips > 0) + (rubies > 0) = 1),
  CHECK(uses <= use_limit));
CREATE TABLE IF NOT EXISTS coupon_uses(
  code TEXT NOT NULL REFERENCES coupons(code),
  account INTEGER NOT NULL REFERENCES accounts(id),
  used INTEGER NOT NULL,
  PRIMARY KEY(code, account));
)sql";

// The coupons every database starts with (RULES.md lists them). Kept when they exist.
const Store::Coupon kSeedCoupons[] = {
    {"TOLVAN", {10000, 0}, 1000000, "2024-01-01", "2099-12-31"},
    {"RUBY05", {0, 5}, 1000000, "2024-01-01", "2099-12-31"},
    {"WELCOME2PLAY", {25000, 0}, 1000000, "2024-01-01", "2099-12-31"},
    {"SOLO01", {3000, 0}, 1, "2024-01-01", "2099-12-31"},
    {"OLDONE", {5000, 0}, 1000000, "2020-01-01", "2020-12-31"},
    {"FUTURE", {5000, 0}, 1000000, "2099-01-01", "2099-12-31"},
};

// The code must come back unchanged from CouponCode, so only a code already in the form CouponCode
// yields is accepted. Exactly one of chips and rubies must be positive, the same rule as the
// coupons table's CHECK. The days are compared as strings, as RedeemCoupon compares them with
// today.
bool ValidCoupon(const Store::Coupon& c) {
  auto code = CouponCode(c.code.c_str(), c.code.size() + 1);
  return code && *code == c.code && c.reward.chips >= 0 && c.reward.rubies >= 0 &&
         (c.reward.chips > 0) != (c.reward.rubies > 0) && c.use_limit >= 1 && IsDateText(c.first_day) &&
         IsDateText(c.last_day) && c.first_day <= c.last_day;
}

// Returns false for an invalid coupon, a failed prepare or a failed insert. Without keep_existing,
// a code already stored breaks the primary key and the insert fails.
bool InsertCoupon(sqlite3* db, const Store::Coupon& c, bool keep_existing) {
  if (!ValidCoupon(c)) return false;
  // INSERT OR IGNORE leaves an existing row as it is, uses count included, so seeding on each open
  // never resets a coupon.
  Stmt st(db, keep_existing ? "INSERT OR IGNORE INTO coupons(code, chips, rubies, use_limit, first_day, "
                              "last_day) VALUES(?, ?, ?, ?, ?, ?)"
                            : "INSERT INTO coupons(code, chips, rubies, use_limit, first_day, last_day) "
                              "VALUES(?, ?, ?, ?, ?, ?)");
  if (!st) return false;
  st.Text(1, c.code);
  st.Int(2, c.reward.chips);
  st.Int(3, c.reward.rubies);
  st.Int(4, c.use_limit);
  st.Text(5, c.first_day);
  st.Text(6, c.last_day);
  return st.Step() == SQLITE_DONE;
}

}  // namespace

bool Store::OpenRewards() {
  if (!Exec(kRewardSchema)) return false;
  // A seed that fails ValidCoupon or cannot be inserted fails the whole open.
  for (const Coupon& c : kSeedCoupons)
    if (!InsertCoupon(db_, c, true)) return false;
  return true;
}

// Opens no transaction of its own, so callers run it inside theirs; a failed ledger insert then
// rolls back the balance update with it. Requiring exactly one changed row makes an unknown
// account fail instead of writing a ledger row for nobody. The reasons "mission ", "coupon " and
// "grant " are what Audit matches against the claim tables.
bool Store::Credit(int64_t id, const Reward& r, const std::string& reason) {
  Stmt up(db_, "UPDATE accounts SET chips = chips + ?, rubies = rubies + ? WHERE id = ?");
  Stmt led(db_, "INSERT INTO ledger(account, amount, rubies, reason) VALUES(?, ?, ?, ?)");
  if (!up || !led) return false;
  up.Int(1, r.chips);
  up.Int(2, r.rubies);
  up.Int(3, id);
  if (up.Step() != SQLITE_DONE || sqlite3_changes(db_) != 1) return false;
  led.Int(1, id);
  led.Int(2, r.chips);
  led.Int(3, r.rubies);
  led.Text(4, reason);
  return led.Step() == SQLITE_DONE;
}

std::optional<Store::DayBonusClaim> Store::ClaimDayBonus(int64_t id, int64_t today) {
  // BEGIN IMMEDIATE takes the write lock before the read, so two claims for one account cannot
  // both see the old streak and both be credited.
  if (!db_ || !Exec("BEGIN IMMEDIATE")) return std::nullopt;
  DayBonusClaim claim;
  bool ok = true;
  // Stays -1 when the account has no day_bonus row yet.
  int64_t last_day = -1;
  int streak = 0;
  {
    Stmt st(db_, "SELECT last_day, streak FROM day_bonus WHERE account = ?");
    ok = static_cast<bool>(st);
    if (ok) {
      st.Int(1, id);
      const int rc = st.Step();
      ok = rc == SQLITE_ROW || rc == SQLITE_DONE;
      if (rc == SQLITE_ROW) {
        last_day = sqlite3_column_int64(st.get(), 0);
        streak = sqlite3_column_int(st.get(), 1);
      }
    }
  }
  const int next = ok ? NextLoginStreak(last_day, streak, today) : 0;
  // A zero from NextLoginStreak means today is claimed already. The claim reports the stored
  // streak and nothing is written.
  if (ok && next == 0) {
    // Claimed already: today's calendar day, nothing credited.
    claim.streak = streak;
    claim.day_index = CalendarIndex(streak);
    Exec("ROLLBACK");
    return claim;
  }
  if (ok) {
    claim.granted = true;
    claim.streak = next;
    claim.day_index = CalendarIndex(next);
    // The reward comes from the calendar slot for the new streak. The ledger reason counts from 1,
    // so index 0 is written as "day bonus 1".
    claim.reward = kDayBonusCalendar[claim.day_index];
    Stmt st(db_,
            "INSERT INTO day_bonus(account, last_day, streak) VALUES(?, ?, ?) "
            "ON CONFLICT(account) DO UPDATE SET last_day = excluded.last_day, streak = excluded.streak");
    ok = static_cast<bool>(st);
    if (ok) {
      st.Int(1, id);
      st.Int(2, today);
      st.Int(3, next);
      ok = st.Step() == SQLITE_DONE;
    }
  }
  ok = ok && Credit(id, claim.reward, "day bonus " + std::to_string(claim.day_index + 1));
  if (!ok || !Exec("COMMIT")) {
    Exec("ROLLBACK");
    Log(LOG_WARNING, "[WARNING]: Store::ClaimDayBonus | claim of account %lld rolled back",
        static_cast<long long>(id));
    return std::nullopt;
  }
  return claim;
}

std::vector<MissionDue> Store::PayMissions(int64_t id, const std::vector<MissionDue>& due) {
  std::vector<MissionDue> paid;
  // An empty list does nothing and opens no transaction.
  if (!db_ || due.empty() || !Exec("BEGIN IMMEDIATE")) return paid;
  // All or nothing: if any credit fails, the whole batch rolls back and the caller gets an empty
  // list, even for missions credited earlier in the loop.
  if (!PayMissionsIn(id, due, &paid) || !Exec("COMMIT")) {
    Exec("ROLLBACK");
    Log(LOG_WARNING, "[WARNING]: Store::PayMissions | payment of account %lld rolled back",
        static_cast<long long>(id));
    return {};
  }
  return paid;
}

bool Store::PayMissionsIn(int64_t id, const std::vector<MissionDue>& due, std::vector<MissionDue>* paid) {
  paid->clear();
  for (const MissionDue& m : due) {
    Stmt claim(db_,
               "INSERT OR IGNORE INTO mission_claims(account, type, paid) VALUES(?, ?, strftime('%s','now'))");
    if (!claim) return false;
    claim.Int(1, id);
    claim.Int(2, m.type);
    if (claim.Step() != SQLITE_DONE) return false;
    // The row already exists, so this type is skipped. A type listed twice in `due` is paid only
    // once, because the first insert is already visible inside the same transaction.
    if (sqlite3_changes(db_) == 0) continue;  // paid before
    if (!Credit(id, m.reward, "mission " + std::to_string(m.type))) return false;
    paid->push_back(m);
  }
  return true;
}

uint32_t Store::PaidMissions(int64_t id) {
  uint32_t bits = 0;
  if (!db_) return bits;
  Stmt st(db_, "SELECT type FROM mission_claims WHERE account = ?");
  if (!st) return bits;
  st.Int(1, id);
  while (st.Step() == SQLITE_ROW) bits |= 1u << sqlite3_column_int(st.get(), 0);
  return bits;
}

// claim_sql must be an insert that adds one row only when the claim is new, such as INSERT OR
// IGNORE. The return value is false both when the claim was made before and when something failed,
// so callers cannot tell these apart.
bool Store::PayOnce(int64_t id, const char* claim_sql, const std::function<void(StoreStatement&)>& bind,
                    const Reward& r, const std::string& reason) {
  if (!db_ || !Exec("BEGIN IMMEDIATE")) return false;
  bool ok, fresh = false;
  {
    Stmt claim(db_, claim_sql);
    ok = static_cast<bool>(claim);
    if (ok) {
      bind(claim);
      ok = claim.Step() == SQLITE_DONE;
      fresh = ok && sqlite3_changes(db_) == 1;
    }
  }
  // Nothing was written, so rolling back only ends the transaction.
  if (ok && !fresh) {  // claimed before: nothing to pay
    Exec("ROLLBACK");
    return false;
  }
  ok = ok && Credit(id, r, reason);
  if (!ok || !Exec("COMMIT")) {
    Exec("ROLLBACK");
    Log(LOG_WARNING, "[WARNING]: Store::PayOnce | %s for account %lld rolled back", reason.c_str(),
        static_cast<long long>(id));
    return false;
  }
  return true;
}

bool Store::PayGrant(int64_t id, const std::string& name, const Reward& r) {
  // The reason "grant " + name matches what Audit builds from grant_claims ('grant ' || name).
  return PayOnce(id, "INSERT OR IGNORE INTO grant_claims(account, name, paid) VALUES(?, ?, strftime('%s','now'))",
                 [&](StoreStatement& st) {
                   st.Int(1, id);
                   st.Text(2, name);
                 },
                 r, "grant " + name);
}

bool Store::PayOnlineReward(int64_t id, int64_t today, const Reward& r) {
  // One claim per account per day; the ledger reason carries no day, so Audit compares counts of
  // rows only.
  return PayOnce(id, "INSERT OR IGNORE INTO online_rewards(account, day, paid) VALUES(?, ?, strftime('%s','now'))",
                 [&](StoreStatement& st) {
                   st.Int(1, id);
                   st.Int(2, today);
                 },
                 r, "online reward");
}

bool Store::OnlineRewardPaid(int64_t id, int64_t today) {
  // When the check itself cannot run, true is returned so the caller offers no reward it could not
  // record.
  if (!db_) return true;  // nothing can be paid: offer nothing
  Stmt st(db_, "SELECT 1 FROM online_rewards WHERE account = ? AND day = ?");
  if (!st) return true;
  st.Int(1, id);
  st.Int(2, today);
  return st.Step() == SQLITE_ROW;
}

bool Store::AddCoupon(const Coupon& c) { return db_ && InsertCoupon(db_, c, false); }

int32_t Store::RedeemCoupon(int64_t id, const std::string& code, const std::string& today, Reward* granted) {
  *granted = Reward{};
  // A failure to begin is reported as kCouponNotStored, the same code as any storage failure
  // below.
  if (!db_ || !Exec("BEGIN IMMEDIATE")) return kCouponNotStored;
  // Every refusal leaves the transaction without a change.
  auto refuse = [&](int32_t why) {
    Exec("ROLLBACK");
    return why;
  };
  Reward reward;
  int64_t limit = 0, uses = 0;
  std::string first_day, last_day;
  {
    Stmt st(db_, "SELECT chips, rubies, use_limit, uses, first_day, last_day FROM coupons WHERE code = ?");
    if (!st) return refuse(kCouponNotStored);
    st.Text(1, code);
    // The checks run in this order, and the first one that fails picks the code. An unknown code
    // is invalid before anything else is checked, and a repeat use by the same account is reported
    // before the date or the limit.
    if (st.Step() != SQLITE_ROW) return refuse(kCouponInvalid);
    sqlite3_stmt* s = st.get();
    reward.chips = sqlite3_column_int64(s, 0);
    reward.rubies = sqlite3_column_int(s, 1);
    limit = sqlite3_column_int64(s, 2);
    uses = sqlite3_column_int64(s, 3);
    first_day = reinterpret_cast<const char*>(sqlite3_column_text(s, 4));
    last_day = reinterpret_cast<const char*>(sqlite3_column_text(s, 5));
  }
  {
    Stmt st(db_, "SELECT 1 FROM coupon_uses WHERE code = ? AND account = ?");
    if (!st) return refuse(kCouponNotStored);
    st.Text(1, code);
    st.Int(2, id);
    if (st.Step() == SQLITE_ROW) return refuse(kCouponUsed);
  }
  if (today < first_day || today > last_day) return refuse(kCouponOutOfDates);
  if (uses >= limit) return refuse(kCouponUsedUp);
  bool ok;
  {
    Stmt use(db_, "INSERT INTO coupon_uses(code, account, used) VALUES(?, ?, strftime('%s','now'))");
    // The uses < use_limit guard plus the one-changed-row check keep uses within the limit even if
    // the earlier read is stale. The primary key on coupon_uses also stops a second use by the
    // same account.
    Stmt count(db_, "UPDATE coupons SET uses = uses + 1 WHERE code = ? AND uses < use_limit");
    ok = use && count;
    if (ok) {
      use.Text(1, code);
      use.Int(2, id);
      ok = use.Step() == SQLITE_DONE;
    }
    if (ok) {
      count.Text(1, code);
      ok = count.Step() == SQLITE_DONE && sqlite3_changes(db_) == 1;
    }
  }
  ok = ok && Credit(id, reward, "coupon " + code);
  if (!ok || !Exec("COMMIT")) {
    Log(LOG_WARNING, "[WARNING]: Store::RedeemCoupon | redemption for account %lld rolled back",
        static_cast<long long>(id));
    // refuse rolls back, so the use row, the uses count and the credit are all undone together.
    return refuse(kCouponNotStored);
  }
  *granted = reward;
  return kCouponOk;
}

}  // namespace tsrv
