// Round settlements, alone or many to one transaction (the round writer's group commits):
// the statements are prepared once for the connection and run again for every round.
#include <sqlite3.h>

#include "Store.h"
#include "StoreStatement.h"
#include "framework/Log.h"

namespace tsrv {

// Holds the statements that are prepared once on db_ and then reused. BeginUnit, ChipsIn or
// SettleIn creates the holder, whichever of them runs first, and keeps it in round_st_. Each later
// call on this connection finds it already there and parses no SQL again.
struct Store::RoundStatements {
  explicit RoundStatements(sqlite3* db)
      : chips(db, "SELECT chips FROM accounts WHERE id = ?"),
        round(db, "INSERT INTO rounds(table_no, stake, finished) VALUES(?, ?, strftime('%s','now'))"),
        seat(db,
             "UPDATE accounts SET chips = chips + ?, games = games + 1, wins = wins + ?, "
             "streak = CASE WHEN ? THEN streak + 1 ELSE 0 END, dark_knocks = dark_knocks + ?, "
             "dark_colour_knocks = dark_colour_knocks + ? WHERE id = ? "
             "RETURNING chips, streak, games, wins, dark_knocks, dark_colour_knocks"),
        row(db, "INSERT INTO round_seats(round, account, delta, points, won) VALUES(?,?,?,?,?)"),
        savepoint(db, "SAVEPOINT unit"),
        release(db, "RELEASE unit"),
        rollback_to(db, "ROLLBACK TO unit") {}
  // Checks only the four settlement statements. The savepoint statements are checked one at a time
  // by RunKept, so a unit can fail to open even when a settlement could still run.
  bool ok() const { return chips && round && seat && row; }
  StoreStatement chips, round, seat, row;
  StoreStatement savepoint, release, rollback_to;  // a unit of a group, without parsing it each time
};

// The deleter of round_st_ is defined here, where RoundStatements is a complete type, so that
// delete runs its destructor and finalizes every statement it holds.
void Store::RoundStatementsFree::operator()(RoundStatements* r) const { delete r; }

// BEGIN IMMEDIATE takes the write lock when the group starts rather than at its first write. Each
// round of the group then runs between BeginUnit and EndUnit inside this one transaction.
bool Store::BeginGroup() { return db_ && Exec("BEGIN IMMEDIATE"); }

// When COMMIT fails, the whole group is rolled back, so none of its rounds stays written.
bool Store::CommitGroup() {
  if (Exec("COMMIT")) return true;
  Exec("ROLLBACK");
  return false;
}

namespace {

// Runs a kept statement that returns no rows.
bool RunKept(StoreStatement& st) {
  // The reset before the step clears any state left by an earlier run that failed. The reset after
  // it leaves the statement idle between calls.
  if (!st) return false;
  st.Reset();
  const bool ok = st.Step() == SQLITE_DONE;
  st.Reset();
  return ok;
}

}  // namespace

// Opens the savepoint "unit" inside an open group. The order of calls is BeginUnit, then SettleIn,
// then EndUnit, whose keep argument decides whether that round's writes stay.
bool Store::BeginUnit() {
  if (!db_) return false;
  if (!round_st_) round_st_.reset(new RoundStatements(db_));
  return RunKept(round_st_->savepoint);
}

// EndUnit(false) first rolls back to the savepoint, which undoes only this unit's writes. RELEASE
// then runs in both cases, because ROLLBACK TO leaves the savepoint open. If the rollback fails,
// the function returns false before the release and the savepoint stays open.
bool Store::EndUnit(bool keep) {
  if (!db_ || !round_st_) return false;
  if (!keep && !RunKept(round_st_->rollback_to)) {
    Log(LOG_WARNING, "[WARNING]: Store | a unit could not be rolled back: %s", sqlite3_errmsg(db_));
    return false;
  }
  return RunKept(round_st_->release);
}

void Store::RollbackGroup() { Exec("ROLLBACK"); }

// Reads the balance inside whatever transaction is open. Returns nullopt when no account row
// matches or the statement was not prepared.
std::optional<int64_t> Store::ChipsIn(int64_t id) {
  if (!db_) return std::nullopt;
  if (!round_st_) round_st_.reset(new RoundStatements(db_));
  StoreStatement& st = round_st_->chips;
  if (!st) return std::nullopt;
  st.Reset();
  st.Int(1, id);
  std::optional<int64_t> out;
  if (st.Step() == SQLITE_ROW) out = st.Column64(0);
  st.Reset();
  return out;
}

// Opens no transaction of its own. A false return can come after some seats are already written,
// so the caller must roll back: Settle does, and a group can use EndUnit(false). When after is
// given, it receives one row per seat, in the order of seats.
bool Store::SettleIn(int64_t table, int64_t stake, const std::vector<SeatSettlement>& seats,
                     std::vector<SettledRow>* after) {
  if (!db_) return false;
  if (!round_st_) round_st_.reset(new RoundStatements(db_));
  RoundStatements& rs = *round_st_;
  if (!rs.ok()) return false;
  int64_t sum = 0;
  for (const auto& s : seats) sum += s.delta;
  // The deltas must sum to zero. For example, +200, -100 and -100 pass, while +200 and -100 (sum
  // 100) are refused before anything is written.
  if (sum != 0) {
    Log(LOG_WARNING, "[WARNING]: Store::Settle | deltas sum to %lld, refused", static_cast<long long>(sum));
    return false;
  }
  if (after) after->clear();
  rs.round.Reset();
  rs.round.Int(1, table);
  rs.round.Int(2, stake);
  if (rs.round.Step() != SQLITE_DONE) return false;
  // The id of the round row just inserted on this connection. Every round_seats row of this
  // settlement refers to it.
  const int64_t round = sqlite3_last_insert_rowid(db_);
  for (const auto& s : seats) {
    rs.seat.Reset();
    rs.seat.Int(1, s.delta);
    rs.seat.Int(2, s.won ? 1 : 0);
    // won is bound twice: once as the amount added to wins, and once as the CASE condition that
    // either extends the streak or resets it to 0.
    rs.seat.Int(3, s.won ? 1 : 0);
    rs.seat.Int(4, s.dark_knock ? 1 : 0);
    rs.seat.Int(5, s.dark_colour_knock ? 1 : 0);
    rs.seat.Int(6, s.account);
    // One row back: the account exists and its balance stayed at 0 or more.
    if (rs.seat.Step() != SQLITE_ROW) return false;
    SettledRow r;
    sqlite3_stmt* q = rs.seat.get();
    r.chips = sqlite3_column_int64(q, 0);
    r.streak = sqlite3_column_int(q, 1);
    r.games = sqlite3_column_int(q, 2);
    r.wins = sqlite3_column_int(q, 3);
    r.dark_knocks = sqlite3_column_int(q, 4);
    r.dark_colour_knocks = sqlite3_column_int(q, 5);
    // The second step runs the RETURNING statement to its end, so the update is complete before
    // the row insert runs and before the next seat reuses the statement.
    if (rs.seat.Step() != SQLITE_DONE) return false;
    if (after) after->push_back(r);
    rs.row.Reset();
    rs.row.Int(1, round);
    rs.row.Int(2, s.account);
    rs.row.Int(3, s.delta);
    rs.row.Int(4, s.points);
    rs.row.Int(5, s.won ? 1 : 0);
    if (rs.row.Step() != SQLITE_DONE) return false;
  }
  // Only the seat statement is reset here. After an early return, each statement keeps its state
  // until the Reset at its next use.
  rs.seat.Reset();
  return true;
}

// Settles one round in its own transaction. A failure in SettleIn or in COMMIT rolls back the
// round row and every seat.
bool Store::Settle(int64_t table, int64_t stake, const std::vector<SeatSettlement>& seats) {
  if (!db_ || !Exec("BEGIN IMMEDIATE")) return false;
  if (SettleIn(table, stake, seats, nullptr) && Exec("COMMIT")) return true;
  Exec("ROLLBACK");
  Log(LOG_WARNING, "[WARNING]: Store::Settle | settlement of table %lld rolled back", static_cast<long long>(table));
  return false;
}

}  // namespace tsrv
