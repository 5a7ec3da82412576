// The store's part of the penalty-shoot mini-game: one row per account with the day its
// coupons were last given and its attempt; the coupons themselves are the account's item
// 4. Every step is one transaction: the coupon a start spends and the chips a step pays
// have their ledger rows ("penalty shoot") in that same transaction.
#include <sqlite3.h>

#include "Store.h"
#include "StoreStatement.h"

namespace tsrv {

namespace {

using Stmt = StoreStatement;

// The database checks that state is 0, 1 or 2, that round is from 0 to 5 and that goals never
// exceed round. A SaveShoot with values outside these ranges fails its step, and the step's
// transaction is rolled back.
const char* kShootSchema = R"sql(
CREATE TABLE IF NOT EXISTS shoot(
  account INTEGER PRIMARY KEY REFERENCES accounts(id),
  day INTEGER NOT NULL,
  state INTEGER NOT NULL CHECK(state IN (0, 1, 2)),
  round INTEGER NOT NULL CHECK(round >= 0 AND round <= 5),
  goals INTEGER NOT NULL CHECK(goals >= 0 AND goals <= round),
  shot INTEGER NOT NULL,
  last_goal INTEGER NOT NULL,
  direction INTEGER NOT NULL,
  dive INTEGER NOT NULL,
  reward INTEGER NOT NULL);
)sql";

}  // namespace

bool Store::OpenShoot() { return Exec(kShootSchema); }

// A negative daily count is stored as 0. The offset is passed to ServerNow by ShootToday, so it
// moves the day that refills compare against.
void Store::SetShootRules(int daily_tickets, int clock_offset_days) {
  shoot_daily_tickets_ = daily_tickets < 0 ? 0 : daily_tickets;
  shoot_clock_offset_days_ = clock_offset_days;
}

int64_t Store::ShootToday() const { return ServerDay(ServerNow(shoot_clock_offset_days_)); }

// Reports 0 when the account has no row for the slot. Returns false only when the query fails, not
// when the row is missing.
bool Store::ItemCount(int64_t id, int slot, int64_t* count) {
  *count = 0;
  Stmt st(db_, "SELECT count FROM items WHERE account = ? AND slot = ?");
  if (!st) return false;
  st.Int(1, id);
  st.Int(2, slot);
  const int rc = st.Step();
  if (rc == SQLITE_ROW) *count = st.Column64(0);
  return rc == SQLITE_ROW || rc == SQLITE_DONE;
}

// The upsert sets the count to the given value. It does not add to the count already held.
bool Store::SetItemCount(int64_t id, int slot, int64_t count) {
  Stmt st(db_,
          "INSERT INTO items(account, slot, count) VALUES(?, ?, ?) "
          "ON CONFLICT(account, slot) DO UPDATE SET count = excluded.count");
  if (!st) return false;
  st.Int(1, id);
  st.Int(2, slot);
  st.Int(3, count);
  return st.Step() == SQLITE_DONE;
}

// The output is reset first. An account that never played therefore gets a default attempt with
// only tickets filled, and tickets always come from the coupon item, not from the shoot table.
bool Store::LoadShoot(int64_t id, ShootAttempt* out) {
  *out = ShootAttempt{};
  if (!db_) return false;
  int64_t coupons = 0;
  if (!ItemCount(id, kShootCouponSlot, &coupons)) return false;
  out->tickets = static_cast<int>(coupons);
  Stmt st(db_, "SELECT state, round, goals, shot, last_goal, direction, dive, reward FROM shoot WHERE account = ?");
  if (!st) return false;
  st.Int(1, id);
  const int rc = st.Step();
  if (rc == SQLITE_DONE) return true;  // never played
  if (rc != SQLITE_ROW) return false;
  out->state = static_cast<int>(st.Column64(0));
  out->round = static_cast<int>(st.Column64(1));
  out->goals = static_cast<int>(st.Column64(2));
  out->shot_taken = st.Column64(3) != 0;
  out->last_goal = st.Column64(4) != 0;
  out->direction = static_cast<int>(st.Column64(5));
  out->dive = static_cast<int>(st.Column64(6));
  out->reward = st.Column64(7);
  return true;
}

// Must run inside an open transaction. day stays -1 when the account has no shoot row, so the
// first call for an account always refills.
bool Store::RefillShootInTransaction(int64_t id) {
  const int64_t today = ShootToday();
  int64_t day = -1;
  {
    Stmt st(db_, "SELECT day FROM shoot WHERE account = ?");
    if (!st) return false;
    st.Int(1, id);
    const int rc = st.Step();
    if (rc == SQLITE_ROW) day = st.Column64(0);
    else if (rc != SQLITE_DONE) return false;
  }
  // Once a server day; a day before the last one (the clock moved back) gives nothing.
  if (day >= today) return true;
  int64_t coupons = 0;
  if (!ItemCount(id, kShootCouponSlot, &coupons)) return false;
  // Tops coupons up to the daily count and never lowers them. With 3 daily and 1 held, the count
  // is set to 3 and the ledger gets +2. With 5 held, no coupons change, but the day below is still
  // stamped.
  if (coupons < shoot_daily_tickets_ &&
      (!SetItemCount(id, kShootCouponSlot, shoot_daily_tickets_) ||
       !Ledger(id, 0, 0, kShootCouponSlot, shoot_daily_tickets_ - coupons, "shoot coupons")))
    return false;
  // On conflict only day is updated, so an attempt in progress keeps its state, round and goals
  // across the refill.
  Stmt up(db_,
          "INSERT INTO shoot(account, day, state, round, goals, shot, last_goal, direction, dive, reward) "
          "VALUES(?, ?, 0, 0, 0, 0, 0, 0, 0, 0) ON CONFLICT(account) DO UPDATE SET day = excluded.day");
  if (!up) return false;
  up.Int(1, id);
  up.Int(2, today);
  return up.Step() == SQLITE_DONE;
}

// Runs the refill alone, in its own transaction. A failed refill or commit is rolled back whole.
bool Store::RefillShootCoupons(int64_t id) {
  if (!db_ || !Exec("BEGIN IMMEDIATE")) return false;
  if (!RefillShootInTransaction(id) || !Exec("COMMIT")) {
    Exec("ROLLBACK");
    return false;
  }
  return true;
}

// Writes every field of the attempt except day and tickets. A new row gets day -1, so the next
// refill for that account still runs.
bool Store::SaveShoot(int64_t id, const ShootAttempt& a) {
  Stmt st(db_,
          "INSERT INTO shoot(account, day, state, round, goals, shot, last_goal, direction, dive, reward) "
          "VALUES(?, -1, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT(account) DO UPDATE SET state = excluded.state, "
          "round = excluded.round, goals = excluded.goals, shot = excluded.shot, last_goal = excluded.last_goal, "
          "direction = excluded.direction, dive = excluded.dive, reward = excluded.reward");
  if (!st) return false;
  st.Int(1, id);
  st.Int(2, a.state);
  st.Int(3, a.round);
  st.Int(4, a.goals);
  st.Int(5, a.shot_taken ? 1 : 0);
  st.Int(6, a.last_goal ? 1 : 0);
  st.Int(7, a.direction);
  st.Int(8, a.dive);
  st.Int(9, a.reward);
  return st.Step() == SQLITE_DONE;
}

// The reward is stored in the attempt even when it is 0. A nonzero reward is credited through
// Credit inside the caller's open transaction, so a later failure rolls the payment back as well.
bool Store::PayShoot(int64_t id, ShootAttempt* a, int64_t reward) {
  a->reward = reward;
  if (reward == 0) return true;
  return Credit(id, Reward{reward, 0}, "penalty shoot");
}

// A read-only view. The result of LoadShoot is ignored, so a failed load returns a default or
// partly filled attempt.
Store::ShootAttempt Store::Shoot(int64_t id) {
  ShootAttempt a;
  LoadShoot(id, &a);
  return a;
}

// Loads, applies step and saves in one transaction. If step returns false, the move is rejected
// and anything step wrote, such as a payment, is rolled back along with it.
std::optional<Store::ShootAttempt> Store::ShootStep(int64_t id, const std::function<bool(ShootAttempt&)>& step) {
  if (!db_ || !Exec("BEGIN IMMEDIATE")) return std::nullopt;
  ShootAttempt a;
  bool ok = LoadShoot(id, &a) && step(a) && SaveShoot(id, a);
  if (!ok || !Exec("COMMIT")) {
    Exec("ROLLBACK");
    return std::nullopt;
  }
  return a;
}

// The refill runs first, so coupons due for a new day count toward the one coupon that a start
// requires.
std::optional<Store::ShootAttempt> Store::ShootStart(int64_t id) {
  if (!db_ || !Exec("BEGIN IMMEDIATE")) return std::nullopt;
  ShootAttempt a;
  bool ok = RefillShootInTransaction(id) && LoadShoot(id, &a) && a.tickets >= 1;
  // An attempt left in the middle: settled as a stop after its goals (a miss when none).
  if (ok && a.state == ShootAttempt::kOpen) ok = PayShoot(id, &a, ShootReward(a.goals, a.goals == 0));
  // Spends one coupon with its ledger row, then resets the attempt to round 1 with no shot taken.
  // Any reward just paid for an earlier attempt is not in the value returned.
  if (ok) {
    const int tickets = a.tickets - 1;
    ok = SetItemCount(id, kShootCouponSlot, tickets) && Ledger(id, 0, 0, kShootCouponSlot, -1, "penalty shoot");
    a = ShootAttempt{};
    a.tickets = tickets;
    a.state = ShootAttempt::kOpen;
    a.round = 1;
  }
  // When the account holds no coupon, ok is false, so the refill written above is rolled back too.
  if (!ok || !SaveShoot(id, a) || !Exec("COMMIT")) {
    Exec("ROLLBACK");
    return std::nullopt;
  }
  return a;
}

// Only -1 and 1 are accepted as a direction. Whether the shot scores is decided by the caller
// through goal.
std::optional<Store::ShootAttempt> Store::ShootShot(int64_t id, int direction, bool goal) {
  if (direction != -1 && direction != 1) return std::nullopt;
  return ShootStep(id, [&](ShootAttempt& a) {
    if (a.state != ShootAttempt::kOpen || a.shot_taken) return false;
    a.shot_taken = true;
    a.direction = direction;
    a.dive = ShootKeeperDive(direction, goal);
    a.last_goal = goal;
    if (goal) ++a.goals;
    // A miss, or a goal in the last round, ends the attempt and pays. A final goal pays
    // ShootReward(goals, false), and a miss pays ShootReward(goals, true) with the goals scored
    // before it.
    if (!goal || a.round >= kShootMaxRounds) {
      a.state = ShootAttempt::kEnded;
      return PayShoot(id, &a, ShootReward(a.goals, !goal));
    }
    return true;
  });
}

// Allowed only after a goal and before the last round. It moves to the next round and clears the
// shot, the keeper's dive and the direction.
std::optional<Store::ShootAttempt> Store::ShootContinue(int64_t id) {
  return ShootStep(id, [&](ShootAttempt& a) {
    if (a.state != ShootAttempt::kOpen || !a.shot_taken || !a.last_goal || a.round >= kShootMaxRounds) return false;
    ++a.round;
    a.shot_taken = false;
    a.last_goal = false;
    a.direction = 0;
    a.dive = 0;
    return true;
  });
}

// Cashes out after a goal. The state goes straight to kNone, so the kEnded state that a final shot
// leaves for ShootFinish is skipped.
std::optional<Store::ShootAttempt> Store::ShootStop(int64_t id) {
  return ShootStep(id, [&](ShootAttempt& a) {
    if (a.state != ShootAttempt::kOpen || !a.shot_taken || !a.last_goal) return false;
    a.state = ShootAttempt::kNone;
    return PayShoot(id, &a, ShootReward(a.goals, false));
  });
}

// Acknowledges an attempt that has ended. It pays nothing, because the ending shot already paid.
std::optional<Store::ShootAttempt> Store::ShootFinish(int64_t id) {
  return ShootStep(id, [&](ShootAttempt& a) {
    if (a.state != ShootAttempt::kEnded) return false;
    a.state = ShootAttempt::kNone;
    return true;
  });
}

}  // namespace tsrv
