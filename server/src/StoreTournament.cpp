// Tournaments in the database: the entries with the fees they paid, the finished
// tournaments' records and rankings. Fees, refunds and prizes move with their ledger rows
// in one transaction each; a finished tournament is recorded (and paid) once.
#include <sqlite3.h>

#include <string>

#include "Store.h"
#include "StoreStatement.h"

namespace tsrv {

namespace {

using Stmt = StoreStatement;

// tour_entries holds one row per entrant per tournament with the fee it paid, which a refund
// returns. tour_finished keeps one record per tournament, so a second TourFinish fails on the key.
// The two keys of tour_ranks allow one place per account and one account per rank within a
// tournament.
constexpr const char* kTournamentSchema = R"SQL(
CREATE TABLE IF NOT EXISTS tour_entries(
  tournament INTEGER NOT NULL,
  account INTEGER NOT NULL REFERENCES accounts(id),
  fee INTEGER NOT NULL,
  PRIMARY KEY(tournament, account));
CREATE TABLE IF NOT EXISTS tour_finished(
  tournament INTEGER PRIMARY KEY,
  record BLOB NOT NULL,
  finished_at INTEGER NOT NULL DEFAULT (strftime('%s','now')));
CREATE TABLE IF NOT EXISTS tour_ranks(
  tournament INTEGER NOT NULL,
  account INTEGER NOT NULL REFERENCES accounts(id),
  rank INTEGER NOT NULL,
  prize INTEGER NOT NULL,
  rubies INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY(tournament, account),
  UNIQUE(tournament, rank));
)SQL";

// Runs sql without a callback; any error message is dropped and only success is reported.
bool Run(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// One transaction around `body`: committed when it returns true, rolled back otherwise.
template <class F>
bool InTransaction(sqlite3* db, F body) {
  // IMMEDIATE takes the write lock at the start, so no other connection can write between body's
  // checks and its own writes.
  if (!Run(db, "BEGIN IMMEDIATE")) return false;
  if (body() && Run(db, "COMMIT")) return true;
  // Reached when body fails or COMMIT fails; the rollback undoes every statement body ran, such as
  // an entry row whose fee could not be paid.
  Run(db, "ROLLBACK");
  return false;
}

// Chips (and rubies) into or out of an account with its ledger row, inside a transaction;
// false when the account would go below zero.
bool MoveChips(sqlite3* db, int64_t id, int64_t amount, const std::string& reason, int64_t rubies = 0) {
  {
    // The balance checks sit in the WHERE clause, so a move that would take chips or rubies below
    // zero updates no row and sqlite3_changes gives 0. For example, 50 chips and amount -80 leave
    // the row untouched and return false. An unknown id fails the same way.
    Stmt up(db,
            "UPDATE accounts SET chips = chips + ?1, rubies = rubies + ?3 WHERE id = ?2 AND chips + ?1 >= 0 "
            "AND rubies + ?3 >= 0");
    if (!up) return false;
    up.Int(1, amount);
    up.Int(2, id);
    up.Int(3, rubies);
    if (up.Step() != SQLITE_DONE || sqlite3_changes(db) != 1) return false;
  }
  // The ledger row carries the same signed amount, so fees are negative and refunds and prizes
  // positive; TourHouseTake sums these rows.
  Stmt led(db, "INSERT INTO ledger(account, amount, rubies, reason) VALUES(?, ?, ?, ?)");
  if (!led) return false;
  led.Int(1, id);
  led.Int(2, amount);
  led.Int(3, rubies);
  led.Text(4, reason);
  return led.Step() == SQLITE_DONE;
}

}  // namespace

// Tables are created only when absent, so calling this on an existing database keeps its rows.
bool Store::OpenTournaments() { return Exec(kTournamentSchema); }

std::optional<Account> Store::TourEnter(int32_t tour, int64_t id, int64_t fee) {
  // A negative fee is refused; a zero fee records the entry without touching chips or the ledger.
  if (!db_ || fee < 0) return std::nullopt;
  const bool ok = InTransaction(db_, [&] {
    Stmt ins(db_, "INSERT INTO tour_entries(tournament, account, fee) VALUES(?, ?, ?)");
    if (!ins) return false;
    ins.Int(1, tour);
    ins.Int(2, id);
    ins.Int(3, fee);
    if (ins.Step() != SQLITE_DONE) return false;  // entered already
    // If the account cannot pay, MoveChips fails and the rollback removes the entry row as well.
    return fee == 0 || MoveChips(db_, id, -fee, "tournament fee " + std::to_string(tour));
  });
  if (!ok) return std::nullopt;
  // Read after the commit, so the returned balance already includes the fee.
  return FindById(id);
}

std::optional<Account> Store::TourRefund(int32_t tour, int64_t id) {
  if (!db_) return std::nullopt;
  const bool ok = InTransaction(db_, [&] {
    int64_t fee = -1;
    {
      // Only an entrant without a rank can be refunded: once placed, the entry stays and its fee
      // is kept.
      Stmt q(db_,
             "SELECT fee FROM tour_entries WHERE tournament = ?1 AND account = ?2 AND NOT EXISTS "
             "(SELECT 1 FROM tour_ranks WHERE tournament = ?1 AND account = ?2)");
      if (!q) return false;
      q.Int(1, tour);
      q.Int(2, id);
      if (q.Step() != SQLITE_ROW) return false;
      fee = q.Column64(0);
    }
    Stmt del(db_, "DELETE FROM tour_entries WHERE tournament = ? AND account = ?");
    if (!del) return false;
    del.Int(1, tour);
    del.Int(2, id);
    // Deleting the entry makes a second refund find no row, so a fee is returned at most once.
    if (del.Step() != SQLITE_DONE || sqlite3_changes(db_) != 1) return false;
    return fee == 0 || MoveChips(db_, id, fee, "tournament refund " + std::to_string(tour));
  });
  if (!ok) return std::nullopt;
  return FindById(id);
}

std::optional<Account> Store::TourPlaceAt(int32_t tour, const TourPlace& p) {
  // Ranks start at 1, and negative prizes or rubies are refused, so a placement never takes chips
  // away.
  if (!db_ || p.prize < 0 || p.rubies < 0 || p.rank < 1) return std::nullopt;
  const bool ok = InTransaction(db_, [&] {
    {
      // Only an entrant of this tournament can be placed.
      Stmt q(db_, "SELECT 1 FROM tour_entries WHERE tournament = ? AND account = ?");
      if (!q) return false;
      q.Int(1, tour);
      q.Int(2, p.account);
      if (q.Step() != SQLITE_ROW) return false;
    }
    {
      // The keys refuse a second place for the account and a second holder of a rank.
      Stmt row(db_, "INSERT INTO tour_ranks(tournament, account, rank, prize, rubies) VALUES(?, ?, ?, ?, ?)");
      if (!row) return false;
      row.Int(1, tour);
      row.Int(2, p.account);
      row.Int(3, p.rank);
      row.Int(4, p.prize);
      row.Int(5, p.rubies);
      if (row.Step() != SQLITE_DONE) return false;
    }
    // A place without prize or rubies needs no balance change and no ledger row.
    if (p.prize == 0 && p.rubies == 0) return true;
    // Prize and rubies move together in one UPDATE and one ledger row.
    return MoveChips(db_, p.account, p.prize,
                     "tournament prize " + std::to_string(tour) + " rank " + std::to_string(p.rank), p.rubies);
  });
  if (!ok) return std::nullopt;
  return FindById(p.account);
}

bool Store::TourFinish(int32_t tour, const uint8_t* record) {
  if (!db_ || !record) return false;
  // No transaction here: a single insert, and the tournament key refuses a second record.
  Stmt ins(db_, "INSERT INTO tour_finished(tournament, record) VALUES(?, ?)");
  if (!ins) return false;
  ins.Int(1, tour);
  // The record is a fixed 120 bytes read from the caller's buffer and copied by SQLite;
  // TourFinished skips any blob of another size.
  sqlite3_bind_blob(ins.get(), 2, record, 120, SQLITE_TRANSIENT);
  return ins.Step() == SQLITE_DONE;
}

int Store::TourRefundUnfinished() {
  if (!db_) return 0;
  // The pairs are collected and the query finalised before any refund runs, since each refund
  // opens its own write transaction.
  std::vector<std::pair<int32_t, int64_t>> open;
  {
    Stmt q(db_,
           "SELECT tournament, account FROM tour_entries WHERE tournament NOT IN "
           "(SELECT tournament FROM tour_finished)");
    if (!q) return 0;
    while (q.Step() == SQLITE_ROW) open.emplace_back(static_cast<int32_t>(q.Column64(0)), q.Column64(1));
  }
  int n = 0;
  for (const auto& [tour, account] : open)
    if (TourRefund(tour, account)) ++n;
  return n;
}

std::vector<int32_t> Store::TourEntries(int64_t id) {
  std::vector<int32_t> out;
  if (!db_) return out;
  // The tournaments the account is still in: entered, not finished and not yet ranked, in
  // ascending order.
  Stmt q(db_,
         "SELECT tournament FROM tour_entries e WHERE account = ?1 AND tournament NOT IN "
         "(SELECT tournament FROM tour_finished) AND NOT EXISTS (SELECT 1 FROM tour_ranks r WHERE "
         "r.tournament = e.tournament AND r.account = ?1) ORDER BY tournament");
  if (!q) return out;
  q.Int(1, id);
  while (q.Step() == SQLITE_ROW) out.push_back(static_cast<int32_t>(q.Column64(0)));
  return out;
}

std::vector<std::vector<uint8_t>> Store::TourFinished(int limit) {
  std::vector<std::vector<uint8_t>> out;
  if (!db_) return out;
  Stmt q(db_, "SELECT record FROM tour_finished ORDER BY tournament DESC LIMIT ?");
  if (!q) return out;
  // In SQLite a negative LIMIT means no bound; rows come newest first by tournament id.
  q.Int(1, limit);
  while (q.Step() == SQLITE_ROW) {
    const auto* b = static_cast<const uint8_t*>(sqlite3_column_blob(q.get(), 0));
    const int n = sqlite3_column_bytes(q.get(), 0);
    if (b && n == 120) out.emplace_back(b, b + n);
  }
  return out;
}

std::vector<Store::TourPlace> Store::TourRanking(int32_t tour) {
  std::vector<TourPlace> out;
  if (!db_) return out;
  Stmt q(db_, "SELECT account, rank, prize, rubies FROM tour_ranks WHERE tournament = ? ORDER BY rank");
  if (!q) return out;
  q.Int(1, tour);
  while (q.Step() == SQLITE_ROW)
    out.push_back(TourPlace{q.Column64(0), static_cast<int32_t>(q.Column64(1)), q.Column64(2),
                            static_cast<int32_t>(q.Column64(3))});
  return out;
}

int32_t Store::TourLastId() {
  if (!db_) return 0;
  // The highest id in either table, 0 when both are empty; for example, entries up to 7 and
  // finished records up to 9 give 9.
  Stmt q(db_,
         "SELECT MAX(COALESCE((SELECT MAX(tournament) FROM tour_entries), 0), "
         "COALESCE((SELECT MAX(tournament) FROM tour_finished), 0))");
  return q && q.Step() == SQLITE_ROW ? static_cast<int32_t>(q.Column64(0)) : 0;
}

int64_t Store::TourHouseTake() {
  if (!db_) return 0;
  // Fees are negative and refunds and prizes positive in the ledger, so the negated sum of the
  // "tournament ..." rows is what the house kept. For example, fees -300, a refund of +100 and a
  // prize of +150 sum to -50, which gives 50.
  Stmt q(db_, "SELECT COALESCE(SUM(amount), 0) FROM ledger WHERE reason LIKE 'tournament %'");
  return q && q.Step() == SQLITE_ROW ? -q.Column64(0) : 0;
}

}  // namespace tsrv
