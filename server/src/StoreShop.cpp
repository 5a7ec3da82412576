// The Store's part of the shop: purchases judged and applied in one transaction with
// their ledger row, the payment gateway's orders and the cards it has taken, and the
// secrets the server keeps across restarts.
#include <sqlite3.h>

#include "Store.h"
#include "StoreStatement.h"
#include "net/messages/VXItemRules.h"

namespace tsrv {

namespace {

using Stmt = StoreStatement;

// Orders are keyed by mref_id, and paid stays NULL until the order is credited. Cards are keyed by
// card, so any card is accepted at most once. Secrets are name and value pairs.
const char* kShopSchema = R"sql(
CREATE TABLE IF NOT EXISTS topup_orders(
  mref_id TEXT PRIMARY KEY,
  account INTEGER NOT NULL REFERENCES accounts(id),
  created INTEGER NOT NULL,
  paid INTEGER);
CREATE TABLE IF NOT EXISTS topup_cards(
  card TEXT PRIMARY KEY,
  account INTEGER NOT NULL REFERENCES accounts(id),
  mref_id TEXT NOT NULL,
  used INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS secrets(
  name TEXT PRIMARY KEY,
  value TEXT NOT NULL);
)sql";

// An order is paid within this time or not at all.
constexpr int64_t kOrderSeconds = 3600;

}  // namespace

bool Store::OpenShop() {
  // The ledger's rows of purchases also say which item moved and by how many.
  return Exec(kShopSchema) && AddColumn("ledger", "item", "INTEGER") &&
         AddColumn("ledger", "item_count", "INTEGER NOT NULL DEFAULT 0");
}

// Checks the purchase, then in one transaction takes the balances, writes the item or character
// days and writes a ledger row. The reason for a refusal goes to why when it is not null. On
// success, the account is read again after the commit.
std::optional<Account> Store::Buy(int64_t id, const Purchase& pur, std::string* why) {
  auto refuse = [why](const std::string& w) -> std::optional<Account> {
    if (why) *why = w;
    return std::nullopt;
  };
  if (!db_) return refuse("no database");
  const bool character = IsCharacterItem(pur.item_slot);
  // Refused before any transaction starts: negative prices or grant, a slot past the item range, a
  // character without positive days or a positive time, or an ordinary item with no count rule. A
  // slot below 0 means no item.
  if (pur.rubies_cost < 0 || pur.chips_cost < 0 || pur.chips_granted < 0 || pur.item_slot >= kItemSlots ||
      (character && (pur.character_days <= 0 || pur.now <= 0)) ||
      (pur.item_slot >= 0 && !character && !pur.item_count))
    return refuse("not a purchase");
  if (!Exec("BEGIN IMMEDIATE")) return refuse("the database is busy");
  std::string fail;
  // The balances, taken only when they cover both prices.
  {
    // ?1 and ?2 each appear in both the SET and the WHERE. The update therefore matches no row
    // when the account is missing, is a bot, or lacks either balance.
    Stmt up(db_,
            "UPDATE accounts SET rubies = rubies - ?1, chips = chips - ?2 + ?3 "
            "WHERE id = ?4 AND is_bot = 0 AND rubies >= ?1 AND chips >= ?2");
    if (!up) {
      fail = "not stored";
    } else {
      up.Int(1, pur.rubies_cost);
      up.Int(2, pur.chips_cost);
      up.Int(3, pur.chips_granted);
      up.Int(4, id);
      if (up.Step() != SQLITE_DONE) {
        fail = "not stored";
      } else if (sqlite3_changes(db_) != 1) {
        auto a = FindById(id);
        fail = !a || a->is_bot                  ? "no such player"
               : a->rubies < pur.rubies_cost ? "not enough rubies"
                                               : "not enough chips";
      }
    }
  }
  if (fail.empty()) Step("balances written");
  int64_t before = 0, after = 0;
  if (fail.empty() && character) {
    // Days after the end of the owned period, by the rule of GrantCharacterDays.
    if (!AddCharacterDays(id, pur.item_slot - kItemFirstCharacter, pur.character_days, pur.now))
      fail = "the character cannot be added";
    // after holds the days bought while before stays 0, so the ledger records the days as the
    // item's change.
    after = pur.character_days;
    if (fail.empty()) Step("item written");
  } else if (fail.empty() && pur.item_slot >= 0) {
    Stmt sel(db_, "SELECT count FROM items WHERE account = ? AND slot = ?");
    if (sel) {
      sel.Int(1, id);
      sel.Int(2, pur.item_slot);
      if (sel.Step() == SQLITE_ROW) before = sel.Column64(0);
    }
    // item_count receives the count held (0 when there is no row) and returns the new count, or
    // nothing to refuse. For example, 2 held and a rule adding 3 gives 5, and the ledger then
    // records +3.
    const auto n = pur.item_count(static_cast<int32_t>(before));
    if (!n) {
      fail = "the item cannot be added";
    } else {
      after = *n;
      Stmt up(db_,
              "INSERT INTO items(account, slot, count) VALUES(?, ?, ?) "
              "ON CONFLICT(account, slot) DO UPDATE SET count = excluded.count");
      if (!up) {
        fail = "not stored";
      } else {
        up.Int(1, id);
        up.Int(2, pur.item_slot);
        up.Int(3, after);
        if (up.Step() != SQLITE_DONE) fail = "not stored";
      }
    }
    if (fail.empty()) Step("item written");
  }
  // The chip amount is net. For example, cost 500 with grant 0 gives -500, and cost 0 with grant
  // 300 gives +300. The rubies amount is always minus the ruby cost.
  if (fail.empty() && !Ledger(id, pur.chips_granted - pur.chips_cost, -static_cast<int64_t>(pur.rubies_cost),
                              pur.item_slot, after - before, pur.reason))
    fail = "not stored";
  if (fail.empty()) Step("ledger written");
  // Any failure rolls back the balances, the item and the ledger together. When only COMMIT
  // failed, fail is empty and the reason given is "not stored".
  if (!fail.empty() || !Exec("COMMIT")) {
    Exec("ROLLBACK");
    return refuse(fail.empty() ? "not stored" : fail);
  }
  return FindById(id);
}

// created is stamped with the database's clock, which the payment window in CreditTopUp compares
// against. A second order with the same mref_id fails on the primary key.
bool Store::AddTopUpOrder(const std::string& mref_id, int64_t account) {
  if (!db_) return false;
  Stmt st(db_, "INSERT INTO topup_orders(mref_id, account, created) VALUES(?, ?, strftime('%s','now'))");
  if (!st) return false;
  st.Text(1, mref_id);
  st.Int(2, account);
  return st.Step() == SQLITE_DONE;
}

// Returns the order's account whether or not the order is paid or past its window.
std::optional<int64_t> Store::TopUpOrderAccount(const std::string& mref_id) {
  if (!db_) return std::nullopt;
  Stmt st(db_, "SELECT account FROM topup_orders WHERE mref_id = ?");
  if (!st) return std::nullopt;
  st.Text(1, mref_id);
  if (st.Step() != SQLITE_ROW) return std::nullopt;
  return st.Column64(0);
}

// Checks the order, claims the card, marks the order paid, adds the rubies and writes the ledger
// row, all in one transaction. Each kind of failure has its own result.
TopUpResult Store::CreditTopUp(const std::string& mref_id, const std::string& card, int32_t rubies,
                               const std::string& reason) {
  if (!db_ || rubies <= 0 || !Exec("BEGIN IMMEDIATE")) return TopUpResult::kFailed;
  TopUpResult result = TopUpResult::kCredited;
  int64_t account = 0;
  {
    // An order is paid once, within its time.
    Stmt st(db_,
            "SELECT account FROM topup_orders WHERE mref_id = ? AND paid IS NULL "
            "AND created + ? >= CAST(strftime('%s','now') AS INTEGER)");
    if (!st) {
      result = TopUpResult::kFailed;
    } else {
      st.Text(1, mref_id);
      // An order created at 1000 can be paid until the database clock reads 4600, inclusive. An
      // order that is unknown, already paid or expired all give kOrderUnknown.
      st.Int(2, kOrderSeconds);
      if (st.Step() == SQLITE_ROW)
        account = st.Column64(0);
      else
        result = TopUpResult::kOrderUnknown;
    }
  }
  if (result == TopUpResult::kCredited) {
    // A card is taken once: its name is the key.
    Stmt st(db_, "INSERT INTO topup_cards(card, account, mref_id, used) VALUES(?, ?, ?, strftime('%s','now'))");
    if (!st) {
      result = TopUpResult::kFailed;
    } else {
      st.Text(1, card);
      st.Int(2, account);
      st.Text(3, mref_id);
      const int rc = st.Step();
      // A primary key clash on card means the card was taken before, under any order.
      if (rc == SQLITE_CONSTRAINT)
        result = TopUpResult::kCardUsed;
      else if (rc != SQLITE_DONE)
        result = TopUpResult::kFailed;
    }
  }
  if (result == TopUpResult::kCredited) {
    Stmt paid(db_, "UPDATE topup_orders SET paid = strftime('%s','now') WHERE mref_id = ? AND paid IS NULL");
    Stmt up(db_, "UPDATE accounts SET rubies = rubies + ? WHERE id = ?");
    Stmt led(db_, "INSERT INTO ledger(account, amount, rubies, reason) VALUES(?, 0, ?, ?)");
    bool ok = paid && up && led;
    if (ok) {
      paid.Text(1, mref_id);
      // paid IS NULL is checked again, and exactly one changed row is required, so the order is
      // marked paid once.
      ok = paid.Step() == SQLITE_DONE && sqlite3_changes(db_) == 1;
    }
    if (ok) {
      up.Int(1, rubies);
      up.Int(2, account);
      // Exactly one changed row is required, so a missing account makes the credit fail and the
      // transaction roll back.
      ok = up.Step() == SQLITE_DONE && sqlite3_changes(db_) == 1;
    }
    if (ok) Step("rubies written");
    if (ok) {
      led.Int(1, account);
      led.Int(2, rubies);
      led.Text(3, reason);
      ok = led.Step() == SQLITE_DONE;
    }
    if (!ok) result = TopUpResult::kFailed;
  }
  // Any result other than kCredited rolls back, including the card row, so the card stays free. A
  // failed COMMIT turns kCredited into kFailed, and every other result is returned as it is.
  if (result != TopUpResult::kCredited || !Exec("COMMIT")) {
    Exec("ROLLBACK");
    return result == TopUpResult::kCredited ? TopUpResult::kFailed : result;
  }
  return result;
}

// The first call stores fresh under name. Later calls return the stored value and ignore fresh.
// When the database is missing or a query fails, fresh itself is returned.
std::string Store::KeepSecret(const std::string& name, const std::string& fresh) {
  if (!db_) return fresh;
  {
    Stmt ins(db_, "INSERT OR IGNORE INTO secrets(name, value) VALUES(?, ?)");
    if (ins) {
      ins.Text(1, name);
      ins.Text(2, fresh);
      ins.Step();
    }
  }
  Stmt st(db_, "SELECT value FROM secrets WHERE name = ?");
  if (!st) return fresh;
  st.Text(1, name);
  return st.Step() == SQLITE_ROW ? st.ColumnText(0) : fresh;
}

}  // namespace tsrv
