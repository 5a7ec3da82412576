/*
 * Implements the core of the SQLite-backed account store: opening the file and bringing its schema
 * up to date, loading and creating accounts, friends, leaderboards, chip charges, items and the
 * totals the money checks compare. Open must succeed before anything else works; most public
 * methods return an empty or false result while no connection is open. Every account is read
 * through LoadWhere, which fills an Account from the accounts row, then its item rows, paid
 * missions and social data. Each write that moves chips or items runs in its own BEGIN IMMEDIATE
 * transaction together with its ledger row, and commits both or rolls both back.
 */
#include "Store.h"

#include <sqlite3.h>

#include <cstring>

#include "StoreStatement.h"
#include "framework/Log.h"

namespace tsrv {

namespace {

using Stmt = StoreStatement;

// The accounts whose ids the statement's rows hold in their first column, in row order.
std::vector<Account> AccountsOf(Store& store, Stmt& st) {
  // The ids are all gathered first, so the listing statement has finished stepping before each
  // FindById runs its own queries; an id whose account can no longer be loaded is skipped.
  std::vector<int64_t> ids;
  while (st.Step() == SQLITE_ROW) ids.push_back(sqlite3_column_int64(st.get(), 0));
  std::vector<Account> out;
  for (int64_t f : ids)
    if (auto a = store.FindById(f)) out.push_back(*a);
  return out;
}

// The CHECK on chips makes any update that would leave a balance below zero fail in the database
// itself. The items slot range 0 to 22 matches kItemSlots. The unique index on device covers only
// non-NULL devices, so any number of accounts may have no device.
const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS accounts(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  account_id TEXT NOT NULL UNIQUE,
  device TEXT,
  nickname TEXT NOT NULL,
  account_type INTEGER NOT NULL,
  chips INTEGER NOT NULL CHECK(chips >= 0),
  rubies INTEGER NOT NULL DEFAULT 0,
  level INTEGER NOT NULL DEFAULT 0,
  exp INTEGER NOT NULL DEFAULT 0,
  character INTEGER NOT NULL DEFAULT 0,
  streak INTEGER NOT NULL DEFAULT 0,
  games INTEGER NOT NULL DEFAULT 0,
  wins INTEGER NOT NULL DEFAULT 0,
  is_bot INTEGER NOT NULL DEFAULT 0,
  created INTEGER NOT NULL);
CREATE UNIQUE INDEX IF NOT EXISTS accounts_device ON accounts(device) WHERE device IS NOT NULL;
CREATE TABLE IF NOT EXISTS items(
  account INTEGER NOT NULL REFERENCES accounts(id),
  slot INTEGER NOT NULL CHECK(slot >= 0 AND slot < 23),
  count INTEGER NOT NULL,
  PRIMARY KEY(account, slot));
CREATE TABLE IF NOT EXISTS rounds(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  table_no INTEGER NOT NULL,
  stake INTEGER NOT NULL,
  finished INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS round_seats(
  round INTEGER NOT NULL REFERENCES rounds(id),
  account INTEGER NOT NULL REFERENCES accounts(id),
  delta INTEGER NOT NULL,
  points INTEGER NOT NULL,
  won INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS friends(
  account INTEGER NOT NULL REFERENCES accounts(id),
  friend INTEGER NOT NULL REFERENCES accounts(id),
  state INTEGER NOT NULL,
  PRIMARY KEY(account, friend));
CREATE TABLE IF NOT EXISTS ledger(
  account INTEGER NOT NULL REFERENCES accounts(id),
  amount INTEGER NOT NULL,
  reason TEXT NOT NULL);
)sql";

}  // namespace

Store::~Store() { Close(); }

void Store::Close() {
  // The prepared settlement statements are finalised first, because a connection that still has
  // unfinalised statements is not closed by sqlite3_close.
  round_st_.reset();
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

bool Store::Exec(const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    Log(LOG_WARNING, "[WARNING]: Store::Exec | %s", err ? err : "?");
    sqlite3_free(err);
    return false;
  }
  return true;
}

// Returns true at once when the column exists. Table and column are pasted into the SQL text
// unquoted.
bool Store::AddColumn(const char* table, const char* column, const char* decl) {
  // A database made by an earlier version lacks the column; adding it keeps its data.
  std::string probe = std::string("SELECT ") + column + " FROM " + table + " LIMIT 0";
  {
    sqlite3_stmt* st = nullptr;
    // A column that does not exist makes preparing the LIMIT 0 probe fail, so preparation alone
    // tells whether it exists, and no row is read. Any other prepare failure also leads on to the
    // ALTER attempt.
    const bool has = sqlite3_prepare_v2(db_, probe.c_str(), -1, &st, nullptr) == SQLITE_OK;
    sqlite3_finalize(st);
    if (has) return true;
  }
  std::string sql = std::string("ALTER TABLE ") + table + " ADD COLUMN " + column + " " + decl;
  return Exec(sql.c_str());
}

bool Store::Open(const std::string& path, int64_t start_chips, std::string* error) {
  // Reopening first releases any earlier connection and its statements.
  Close();
  start_chips_ = start_chips;
  // sqlite3_open_v2 can hand back a handle even when it fails, so the message is taken from that
  // handle when there is one, and Close releases it.
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    if (error) *error = db_ ? sqlite3_errmsg(db_) : "cannot open database";
    Close();
    return false;
  }
  // A locked database is retried for up to 2000 ms before a statement reports busy.
  sqlite3_busy_timeout(db_, 2000);
  // WAL keeps the file consistent when the process dies at any point; a commit is
  // durable against a process crash with synchronous NORMAL. The ledger counts rubies
  // beside chips (every row says what moved); the shop, the rewards and the social side
  // add their tables.
  if (!Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;") ||
      !Exec(kSchema) || !AddColumn("accounts", "dark_knocks", "INTEGER NOT NULL DEFAULT 0") ||
      !AddColumn("accounts", "dark_colour_knocks", "INTEGER NOT NULL DEFAULT 0") ||
      !AddColumn("ledger", "rubies", "INTEGER NOT NULL DEFAULT 0") || !OpenShop() || !OpenRewards() ||
      !OpenSocial() || !OpenShoot() || !OpenTournaments()) {
    if (error) *error = sqlite3_errmsg(db_);
    Close();
    return false;
  }
  return true;
}

// `where` must hold exactly one `?` parameter. by_number picks whether it is bound to `num` or to
// `text`. Nothing is returned when no row matches or the statement cannot be prepared.
std::optional<Account> Store::LoadWhere(const char* where, const std::string& text, int64_t num,
                                        bool by_number) {
  std::string sql =
      "SELECT id, account_id, nickname, account_type, chips, rubies, level, exp, character, "
      "streak, games, wins, is_bot, dark_knocks, dark_colour_knocks FROM accounts WHERE ";
  sql += where;
  Stmt st(db_, sql.c_str());
  if (!st) return std::nullopt;
  if (by_number)
    st.Int(1, num);
  else
    st.Text(1, text);
  if (st.Step() != SQLITE_ROW) return std::nullopt;
  Account a;
  sqlite3_stmt* s = st.get();
  a.id = sqlite3_column_int64(s, 0);
  a.account_id = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
  a.nickname = reinterpret_cast<const char*>(sqlite3_column_text(s, 2));
  a.account_type = sqlite3_column_int(s, 3);
  a.chips = sqlite3_column_int64(s, 4);
  a.rubies = sqlite3_column_int(s, 5);
  a.level = sqlite3_column_int(s, 6);
  a.exp = sqlite3_column_int(s, 7);
  a.character = sqlite3_column_int(s, 8);
  a.streak = sqlite3_column_int(s, 9);
  a.games = sqlite3_column_int(s, 10);
  a.wins = sqlite3_column_int(s, 11);
  a.is_bot = sqlite3_column_int(s, 12) != 0;
  a.dark_knocks = sqlite3_column_int(s, 13);
  a.dark_colour_knocks = sqlite3_column_int(s, 14);
  // Item rows are optional: a slot with no row stays 0, and a stored slot outside 0 to
  // kItemSlots-1 is ignored.
  Stmt it(db_, "SELECT slot, count FROM items WHERE account = ?");
  if (it) {
    it.Int(1, a.id);
    while (it.Step() == SQLITE_ROW) {
      int slot = sqlite3_column_int(it.get(), 0);
      if (slot >= 0 && slot < kItemSlots) a.items[slot] = sqlite3_column_int(it.get(), 1);
    }
  }
  a.missions_paid = PaidMissions(a.id);
  LoadSocial(a);
  return a;
}

std::optional<Account> Store::FindByAccountId(const std::string& account_id) {
  if (!db_) return std::nullopt;
  return LoadWhere("account_id = ?", account_id, 0, false);
}

std::optional<Account> Store::FindById(int64_t id) {
  if (!db_) return std::nullopt;
  return LoadWhere("id = ?", std::string(), id, true);
}

std::optional<Account> Store::Create(const std::string& account_id, const std::string& device,
                                     const std::string& nickname, int type, bool bot) {
  // BEGIN IMMEDIATE takes the write lock at the start, so the account row and its 'start' ledger
  // row are committed together or not at all.
  if (!Exec("BEGIN IMMEDIATE")) return std::nullopt;
  Stmt st(db_,
          "INSERT INTO accounts(account_id, device, nickname, account_type, chips, is_bot, "
          "created, rubies) VALUES(?, ?, ?, ?, ?, ?, strftime('%s','now'), ?)");
  bool ok = static_cast<bool>(st);
  if (ok) {
    st.Text(1, account_id);
    // An empty device is stored as NULL, which keeps social and bot accounts out of the unique
    // device index.
    if (device.empty())
      sqlite3_bind_null(st.get(), 2);
    else
      st.Text(2, device);
    st.Text(3, nickname);
    st.Int(4, type);
    st.Int(5, start_chips_);
    st.Int(6, bot ? 1 : 0);
    // Bots start with no rubies. The ledger row below records the same amount, so the ruby totals
    // still agree.
    st.Int(7, bot ? 0 : start_rubies_);
    ok = st.Step() == SQLITE_DONE;
  }
  // Read before the ledger insert so it is the new account's row id. It is used only when the
  // account insert succeeded.
  int64_t id = sqlite3_last_insert_rowid(db_);
  if (ok) {
    Stmt led(db_, "INSERT INTO ledger(account, amount, rubies, reason) VALUES(?, ?, ?, 'start')");
    ok = static_cast<bool>(led);
    if (ok) {
      led.Int(1, id);
      led.Int(2, start_chips_);
      led.Int(3, bot ? 0 : start_rubies_);
      ok = led.Step() == SQLITE_DONE;
    }
  }
  if (!ok || !Exec("COMMIT")) {
    Exec("ROLLBACK");
    return std::nullopt;
  }
  // Reloaded so the caller gets the row as stored, including column defaults. is_new marks it as
  // created by this call.
  auto a = FindById(id);
  if (a) a->is_new = true;
  return a;
}

static std::string Clip(const std::string& s, size_t n) { return s.size() > n ? s.substr(0, n) : s; }

std::optional<Account> Store::LoginDevice(const std::string& device, const std::string& nickname) {
  if (!db_ || device.empty()) return std::nullopt;
  // An existing device account is returned as stored; the nickname passed in is ignored then.
  if (auto a = LoadWhere("device = ?", device, 0, false)) return a;
  // Account id: "Q" and a hash of the device text, unique enough and within 30 bytes.
  uint64_t h = 1469598103934665603ull;
  // Each byte is XORed into the 64-bit value, which is then multiplied, wrapping modulo 2^64.
  for (unsigned char c : device) h = (h ^ c) * 1099511628211ull;
  char id[32];
  // "Q" plus 16 hex digits is 17 characters, which fits both the 32-byte buffer and the 30-byte
  // account id.
  std::snprintf(id, sizeof(id), "Q%016llx", static_cast<unsigned long long>(h));
  // id + 12 skips "Q" and the first 11 hex digits, leaving the last five. For example,
  // "Q0123456789abcdef" gives "Guestbcdef".
  std::string nick = nickname.empty() ? std::string("Guest") + std::string(id + 12) : nickname;
  return Create(id, device, Clip(nick, 49), 1, false);
}

std::optional<Account> Store::LoginSocial(const std::string& account_id,
                                          const std::string& nickname) {
  if (!db_ || account_id.empty()) return std::nullopt;
  if (auto a = FindByAccountId(account_id)) return a;
  // The lookup uses the id as given, while a new account stores it clipped to 29 bytes. The
  // nickname falls back to the id, clipped to 49 bytes.
  return Create(Clip(account_id, 29), std::string(), Clip(nickname.empty() ? account_id : nickname, 49),
                0, false);
}

std::optional<Account> Store::Bot(int n) {
  if (!db_) return std::nullopt;
  char id[32];
  // For example, n = 7 gives the id "bot_00007" and the nickname "Bot 7". The bot is created as a
  // quick-start type account (1) with no device.
  std::snprintf(id, sizeof(id), "bot_%05d", n);
  if (auto a = FindByAccountId(id)) return a;
  char nick[32];
  std::snprintf(nick, sizeof(nick), "Bot %d", n);
  return Create(id, std::string(), nick, 1, true);
}

bool Store::SetProfile(int64_t id, const std::string& nickname, int character) {
  if (!db_) return false;
  Stmt st(db_, "UPDATE accounts SET nickname = ?, character = ? WHERE id = ?");
  if (!st) return false;
  st.Text(1, Clip(nickname, 49));
  st.Int(2, character);
  st.Int(3, id);
  // Requiring exactly one changed row makes an unknown id return false.
  return st.Step() == SQLITE_DONE && sqlite3_changes(db_) == 1;
}

bool Store::NicknameTaken(const std::string& nickname, int64_t except) {
  if (!db_) return false;
  Stmt st(db_, "SELECT 1 FROM accounts WHERE nickname = ? AND id <> ? LIMIT 1");
  // The query is confined to nickname rows of other accounts, so an account keeping its own
  // nickname is not counted as taken.
  if (!st) return true;  // cannot tell: refuse rather than allow a duplicate
  st.Text(1, nickname);
  st.Int(2, except);
  return st.Step() == SQLITE_ROW;
}

int Store::AddFriends(int64_t id, const std::vector<std::string>& account_ids) {
  if (!db_ || !Exec("BEGIN IMMEDIATE")) return 0;
  int found = 0;
  bool ok = true;
  for (const std::string& other_id : account_ids) {
    auto other = FindByAccountId(other_id);
    if (!other || other->is_bot || other->id == id) continue;
    ++found;
    // Two rows are written, one in each direction, both with state 1. INSERT OR REPLACE also turns
    // a waiting request (state 0) between the pair into a friendship.
    for (auto [a, b] : {std::pair{id, other->id}, std::pair{other->id, id}}) {
      Stmt st(db_, "INSERT OR REPLACE INTO friends(account, friend, state) VALUES(?, ?, 1)");
      ok = ok && st;
      if (!ok) break;
      st.Int(1, a);
      st.Int(2, b);
      ok = st.Step() == SQLITE_DONE;
    }
  }
  // A single failed insert rolls back the whole batch, and the result is then 0 even if some
  // accounts were found.
  if (ok && Exec("COMMIT")) return found;
  Exec("ROLLBACK");
  return 0;
}

std::vector<Account> Store::Friends(int64_t id, int kind) {
  std::vector<Account> out;
  if (!db_) return out;
  // Kind 0: the friends of `id`; kind 1: requests sent to `id`.
  Stmt st(db_, kind == 0 ? "SELECT friend FROM friends WHERE account = ? AND state = 1 ORDER BY friend"
                         : "SELECT account FROM friends WHERE friend = ? AND state = 0 ORDER BY account");
  if (!st) return out;
  st.Int(1, id);
  return AccountsOf(*this, st);
}

std::vector<Account> Store::TopPlayers(const char* column, int limit) {
  std::vector<Account> out;
  if (!db_) return out;
  const std::string col = column;
  // Only these three names may be pasted into the ORDER BY; any other column gives an empty list.
  if (col != "chips" && col != "exp" && col != "streak") return out;
  // Equal values are ordered by ascending id, so the order stays stable between calls.
  std::string sql = "SELECT id FROM accounts WHERE is_bot = 0 ORDER BY " + col + " DESC, id LIMIT ?";
  Stmt st(db_, sql.c_str());
  if (!st) return out;
  st.Int(1, limit);
  return AccountsOf(*this, st);
}

std::optional<int64_t> Store::Charge(int64_t id, int64_t amount, const char* reason) {
  // A negative amount is refused. Zero is allowed: it writes a zero ledger row and returns the
  // balance.
  if (!db_ || amount < 0 || !Exec("BEGIN IMMEDIATE")) return std::nullopt;
  bool ok;
  {
    // The `chips >= ?` guard makes the row unchanged when the balance is short. For example, chips
    // 100 and amount 150 change no row, so the transaction is rolled back and nothing is returned.
    Stmt up(db_, "UPDATE accounts SET chips = chips - ? WHERE id = ? AND chips >= ?");
    ok = static_cast<bool>(up);
    if (ok) {
      up.Int(1, amount);
      up.Int(2, id);
      up.Int(3, amount);
      ok = up.Step() == SQLITE_DONE && sqlite3_changes(db_) == 1;
    }
  }
  if (ok) {
    Stmt led(db_, "INSERT INTO ledger(account, amount, reason) VALUES(?, ?, ?)");
    ok = static_cast<bool>(led);
    if (ok) {
      led.Int(1, id);
      led.Int(2, -amount);
      led.Text(3, reason);
      ok = led.Step() == SQLITE_DONE;
    }
  }
  if (!ok || !Exec("COMMIT")) {
    Exec("ROLLBACK");
    return std::nullopt;
  }
  auto a = FindById(id);
  if (!a) return std::nullopt;
  return a->chips;
}

// This runs inside the caller's open transaction and does not check the connection.
bool Store::Ledger(int64_t id, int64_t chips, int64_t rubies, int item, int64_t item_count,
                   const std::string& reason) {
  Stmt led(db_, "INSERT INTO ledger(account, amount, rubies, item, item_count, reason) VALUES(?, ?, ?, ?, ?, ?)");
  if (!led) return false;
  led.Int(1, id);
  led.Int(2, chips);
  led.Int(3, rubies);
  // A negative item stores a NULL item and a count change of 0, whatever item_count holds.
  if (item >= 0)
    led.Int(4, item);
  else
    led.Null(4);
  led.Int(5, item >= 0 ? item_count : 0);
  led.Text(6, reason);
  return led.Step() == SQLITE_DONE;
}

bool Store::EnsureItems(int64_t id, int slot, int count) {
  if (!db_ || slot < 0 || slot >= kItemSlots || !Exec("BEGIN IMMEDIATE")) return false;
  int64_t before = 0;
  bool ok;
  {
    Stmt sel(db_, "SELECT count FROM items WHERE account = ? AND slot = ?");
    ok = static_cast<bool>(sel);
    if (ok) {
      sel.Int(1, id);
      sel.Int(2, slot);
      const int rc = sel.Step();
      ok = rc == SQLITE_ROW || rc == SQLITE_DONE;
      // When there is no row yet, the current count is taken as 0.
      if (rc == SQLITE_ROW) before = sel.Column64(0);
    }
  }
  // The count is only raised. For example, 2 held and 5 asked writes 5 and a ledger row of +3,
  // while 5 or more held writes nothing and still returns true.
  if (ok && before < count) {
    Stmt st(db_,
            "INSERT INTO items(account, slot, count) VALUES(?, ?, ?) "
            "ON CONFLICT(account, slot) DO UPDATE SET count = excluded.count");
    ok = static_cast<bool>(st);
    if (ok) {
      st.Int(1, id);
      st.Int(2, slot);
      st.Int(3, count);
      ok = st.Step() == SQLITE_DONE && Ledger(id, 0, 0, slot, count - before, "items given");
    }
  }
  if (ok && Exec("COMMIT")) return true;
  Exec("ROLLBACK");
  return false;
}

std::optional<Account> Store::UseItem(int64_t id, int slot, const char* reason) {
  if (!db_ || slot < 0 || slot >= kItemSlots || !Exec("BEGIN IMMEDIATE")) return std::nullopt;
  bool ok;
  {
    // The `count > 0` guard and the one-row check together refuse a slot with no row or a count of
    // 0, so a count never goes below zero.
    Stmt st(db_, "UPDATE items SET count = count - 1 WHERE account = ? AND slot = ? AND count > 0");
    ok = static_cast<bool>(st);
    if (ok) {
      st.Int(1, id);
      st.Int(2, slot);
      ok = st.Step() == SQLITE_DONE && sqlite3_changes(db_) == 1 && Ledger(id, 0, 0, slot, -1, reason);
    }
  }
  if (!ok || !Exec("COMMIT")) {
    Exec("ROLLBACK");
    return std::nullopt;
  }
  return FindById(id);
}

int64_t Store::TotalChips() {
  if (!db_) return 0;
  // COALESCE makes an empty table sum to 0 rather than NULL.
  Stmt st(db_, "SELECT COALESCE(SUM(chips), 0) FROM accounts");
  return st && st.Step() == SQLITE_ROW ? sqlite3_column_int64(st.get(), 0) : 0;
}

int64_t Store::LedgerTotal() {
  if (!db_) return 0;
  Stmt st(db_, "SELECT COALESCE(SUM(amount), 0) FROM ledger");
  return st && st.Step() == SQLITE_ROW ? sqlite3_column_int64(st.get(), 0) : 0;
}

int64_t Store::TotalRubies() {
  if (!db_) return 0;
  Stmt st(db_, "SELECT COALESCE(SUM(rubies), 0) FROM accounts");
  return st && st.Step() == SQLITE_ROW ? st.Column64(0) : 0;
}

int64_t Store::LedgerRubies() {
  if (!db_) return 0;
  Stmt st(db_, "SELECT COALESCE(SUM(rubies), 0) FROM ledger");
  return st && st.Step() == SQLITE_ROW ? st.Column64(0) : 0;
}

int64_t Store::RoundCount() {
  if (!db_) return 0;
  Stmt st(db_, "SELECT COUNT(*) FROM rounds");
  return st && st.Step() == SQLITE_ROW ? sqlite3_column_int64(st.get(), 0) : 0;
}

bool Store::IntegrityOk() {
  if (!db_) return false;
  Stmt st(db_, "PRAGMA integrity_check");
  // integrity_check reports a healthy database as a single row reading exactly "ok"; any other
  // first row means it found problems.
  if (!st || st.Step() != SQLITE_ROW) return false;
  const unsigned char* t = sqlite3_column_text(st.get(), 0);
  return t && std::strcmp(reinterpret_cast<const char*>(t), "ok") == 0;
}

}  // namespace tsrv
