// The social side of the store: likes, characters, reports, friends, mail and gifts.
// Whatever moves chips, rubies, items or character days does so in one transaction with
// one ledger row per account it touches.
#include <sqlite3.h>

#include <initializer_list>
#include <limits>
#include <string>

#include "Store.h"
#include "StoreStatement.h"
#include "net/messages/VXItemRules.h"

namespace tsrv {

namespace {

using Stmt = StoreStatement;

// One like per giver, taker and server day. One report per reporter, reported and day. Mail and
// gifts keep a delete flag for each side, so a row disappears for one side only. A block is unique
// per pair and never points to oneself.
const char* kSocialSchema = R"sql(
CREATE TABLE IF NOT EXISTS likes(
  giver INTEGER NOT NULL REFERENCES accounts(id),
  taker INTEGER NOT NULL REFERENCES accounts(id),
  day INTEGER NOT NULL,
  PRIMARY KEY(giver, taker, day));
CREATE INDEX IF NOT EXISTS likes_taker ON likes(taker);
CREATE TABLE IF NOT EXISTS characters(
  account INTEGER NOT NULL REFERENCES accounts(id),
  character INTEGER NOT NULL CHECK(character >= 0 AND character < 12),
  since INTEGER NOT NULL,
  PRIMARY KEY(account, character));
CREATE TABLE IF NOT EXISTS reports(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  reporter INTEGER NOT NULL REFERENCES accounts(id),
  reported INTEGER NOT NULL REFERENCES accounts(id),
  table_no INTEGER NOT NULL,
  day INTEGER NOT NULL,
  at INTEGER NOT NULL,
  UNIQUE(reporter, reported, day));
CREATE TABLE IF NOT EXISTS mail(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  sender INTEGER NOT NULL REFERENCES accounts(id),
  recipient INTEGER NOT NULL REFERENCES accounts(id),
  text TEXT NOT NULL,
  sent INTEGER NOT NULL,
  read INTEGER NOT NULL DEFAULT 0,
  sender_deleted INTEGER NOT NULL DEFAULT 0,
  recipient_deleted INTEGER NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS mail_recipient ON mail(recipient);
CREATE INDEX IF NOT EXISTS mail_sender ON mail(sender);
CREATE TABLE IF NOT EXISTS gifts(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  sender INTEGER NOT NULL REFERENCES accounts(id),
  recipient INTEGER NOT NULL REFERENCES accounts(id),
  state INTEGER NOT NULL,
  item INTEGER NOT NULL CHECK(item >= -1 AND item < 23),
  amount INTEGER NOT NULL CHECK(amount >= 0),
  rubies INTEGER NOT NULL CHECK(rubies >= 0),
  chips INTEGER NOT NULL CHECK(chips >= 0),
  fee INTEGER NOT NULL CHECK(fee >= 0),
  text TEXT NOT NULL,
  sent INTEGER NOT NULL,
  sender_deleted INTEGER NOT NULL DEFAULT 0,
  recipient_deleted INTEGER NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS gifts_recipient ON gifts(recipient);
CREATE INDEX IF NOT EXISTS gifts_sender ON gifts(sender);
CREATE TABLE IF NOT EXISTS blocks(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  blocker INTEGER NOT NULL REFERENCES accounts(id),
  blocked INTEGER NOT NULL REFERENCES accounts(id),
  at INTEGER NOT NULL,
  UNIQUE(blocker, blocked),
  CHECK(blocker <> blocked));
)sql";

// The seconds in one day, used to turn day counts into offsets of a character's stamp.
constexpr int64_t kDay = 86400;

// A bound value of a statement.
struct Arg {
  // Converts to an integer or text argument, so that Bind, Do and Scalar can take mixed brace
  // lists such as {id, text, now}.
  Arg(int64_t v) : n(v) {}  // NOLINT: implicit on purpose, for the argument lists
  Arg(int v) : n(v) {}      // NOLINT
  Arg(const std::string& v) : is_text(true), s(v) {}  // NOLINT
  Arg(const char* v) : is_text(true), s(v) {}         // NOLINT
  // Chooses which of n and s Bind reads.
  bool is_text = false;
  int64_t n = 0;
  std::string s;
};

// Binds in list order from parameter 1. Each argument goes through Text or Int according to
// is_text.
void Bind(Stmt& st, std::initializer_list<Arg> args) {
  int i = 1;
  for (const Arg& a : args) {
    if (a.is_text)
      st.Text(i++, a.s);
    else
      st.Int(i++, a.n);
  }
}

// Runs one statement; true when it completed and, when `changes` is not negative, changed
// exactly that many rows.
bool Do(sqlite3* db, const char* sql, std::initializer_list<Arg> args, int changes = -1) {
  Stmt st(db, sql);
  if (!st) return false;
  Bind(st, args);
  if (st.Step() != SQLITE_DONE) return false;
  // With changes set to 1, an UPDATE that matches no row returns false even though the statement
  // ran.
  return changes < 0 || sqlite3_changes(db) == changes;
}

// The first column of the first row, when there is one.
std::optional<int64_t> Scalar(sqlite3* db, const char* sql, std::initializer_list<Arg> args) {
  Stmt st(db, sql);
  if (!st) return std::nullopt;
  Bind(st, args);
  if (st.Step() != SQLITE_ROW) return std::nullopt;
  // nullopt covers three cases: a failed prepare, no row, and a step error. COUNT(*) always yields
  // a row, so the callers' value_or defaults apply only on failure.
  return sqlite3_column_int64(st.get(), 0);
}

// One transaction around `body`: committed when it returns true, rolled back otherwise.
template <class F>
bool Transaction(sqlite3* db, F body) {
  // BEGIN IMMEDIATE fails when a transaction is already open on the connection, so these calls
  // cannot run inside a group or inside another transaction.
  if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
  if (body() && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) return true;
  sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  return false;
}

// Chips added (amount above 0) or taken (below 0: only when held); no ledger row.
bool MoveChips(sqlite3* db, int64_t account, int64_t amount) {
  if (amount == 0) return true;
  // Taking relies on the WHERE guard and needs exactly one changed row. With 100 held, -150
  // matches no row and returns false. Adding also needs the account to exist.
  return amount < 0 ? Do(db, "UPDATE accounts SET chips = chips + ? WHERE id = ? AND chips >= ?",
                         {amount, account, -amount}, 1)
                    : Do(db, "UPDATE accounts SET chips = chips + ? WHERE id = ?", {amount, account}, 1);
}

// Rubies added or taken (only when held); no ledger row.
bool MoveRubies(sqlite3* db, int64_t account, int64_t amount) {
  if (amount == 0) return true;
  return amount < 0 ? Do(db, "UPDATE accounts SET rubies = rubies + ? WHERE id = ? AND rubies >= ?",
                         {amount, account, -amount}, 1)
                    : Do(db, "UPDATE accounts SET rubies = rubies + ? WHERE id = ?", {amount, account}, 1);
}

// A counted item (0 to 10): taken (amount below 0, only when held) or added; no ledger row.
bool MoveItems(sqlite3* db, int64_t account, int item, int64_t amount) {
  if (amount == 0) return true;
  // Taking needs an item row holding enough. Adding is an upsert that adds to any count already
  // held, and its number of changed rows is not checked.
  return amount < 0
             ? Do(db, "UPDATE items SET count = count + ? WHERE account = ? AND slot = ? AND count >= ?",
                  {amount, account, item, -amount}, 1)
             : Do(db,
                  "INSERT INTO items(account, slot, count) VALUES(?, ?, ?) "
                  "ON CONFLICT(account, slot) DO UPDATE SET count = count + excluded.count",
                  {account, item, amount});
}

// nullopt when the account has no row for that character.
std::optional<int64_t> CharacterSince(sqlite3* db, int64_t account, int character) {
  return Scalar(db, "SELECT since FROM characters WHERE account = ? AND character = ?", {account, character});
}

// Reads the columns in the order of kGiftColumns, so the two must change together. A NULL text
// reads as empty.
GiftRow GiftFrom(Stmt& st) {
  sqlite3_stmt* s = st.get();
  GiftRow g;
  g.id = sqlite3_column_int64(s, 0);
  g.sender = sqlite3_column_int64(s, 1);
  g.recipient = sqlite3_column_int64(s, 2);
  g.state = sqlite3_column_int(s, 3);
  g.goods.item = sqlite3_column_int(s, 4);
  g.goods.amount = sqlite3_column_int(s, 5);
  g.goods.rubies = sqlite3_column_int(s, 6);
  g.goods.chips = sqlite3_column_int64(s, 7);
  g.fee = sqlite3_column_int64(s, 8);
  const unsigned char* t = sqlite3_column_text(s, 9);
  g.text = t ? reinterpret_cast<const char*>(t) : "";
  g.sent = sqlite3_column_int64(s, 10);
  return g;
}
constexpr const char* kGiftColumns =
    "SELECT id, sender, recipient, state, item, amount, rubies, chips, fee, text, sent FROM gifts ";

// Reads the columns in the order of kMailColumns, so the two must change together.
MailRow MailFrom(Stmt& st) {
  sqlite3_stmt* s = st.get();
  MailRow m;
  m.id = sqlite3_column_int64(s, 0);
  m.sender = sqlite3_column_int64(s, 1);
  m.recipient = sqlite3_column_int64(s, 2);
  const unsigned char* t = sqlite3_column_text(s, 3);
  m.text = t ? reinterpret_cast<const char*>(t) : "";
  m.sent = sqlite3_column_int64(s, 4);
  m.read = sqlite3_column_int(s, 5) != 0;
  return m;
}
constexpr const char* kMailColumns = "SELECT id, sender, recipient, text, sent, read FROM mail ";

}  // namespace

bool Store::OpenSocial() { return Exec(kSocialSchema); }

// Free characters, characters out of range and zero days are refused. It opens no transaction, so
// its callers wrap it with a ledger row in one.
bool Store::AddCharacterDays(int64_t id, int character, int64_t days, int64_t now) {
  if (character < kFreeCharacters || character >= kCharacters || days == 0) return false;
  const auto since = CharacterSince(db_, id, character);
  const bool owned = since && CharacterStampOwned(*since, now);
  int64_t next;
  if (days < 0) {
    // Taking d days needs the character owned and at least d × 86400 seconds left before the
    // period ends. For example, with 5 days left, taking 5 passes and taking 6 fails.
    if (!owned || *since + kCharacterSeconds - now < -days * kDay) return false;
    next = *since + days * kDay;
  } else {
    // After the end of the owned period, or from now: the stamp is the period's end less
    // 30 days, so it lies in the future while more than 30 days are left.
    next = (owned ? *since : now - kCharacterSeconds) + days * kDay;
  }
  // INSERT OR REPLACE writes the new stamp over the old row, or creates the row for a first
  // purchase.
  return Do(db_, "INSERT OR REPLACE INTO characters(account, character, since) VALUES(?, ?, ?)",
            {id, character, next});
}

// Fills the like count and each character's stamp. Characters without a row stay at 0, and rows
// outside the range are skipped.
void Store::LoadSocial(Account& a) {
  a.likes = static_cast<int>(Scalar(db_, "SELECT COUNT(*) FROM likes WHERE taker = ?", {a.id}).value_or(0));
  a.character_since.fill(0);
  Stmt st(db_, "SELECT character, since FROM characters WHERE account = ?");
  if (!st) return;
  st.Int(1, a.id);
  while (st.Step() == SQLITE_ROW) {
    const int c = sqlite3_column_int(st.get(), 0);
    if (c >= 0 && c < kCharacters) a.character_since[static_cast<size_t>(c)] = sqlite3_column_int64(st.get(), 1);
  }
}

// ---------------------------------------------------------------- likes and characters

bool Store::AddLike(int64_t from, int64_t to, int64_t now) {
  if (!db_ || from == to) return false;
  // A second like from the same giver to the same taker on the same server day is ignored by
  // INSERT OR IGNORE. It changes 0 rows, so the function returns false.
  return Do(db_, "INSERT OR IGNORE INTO likes(giver, taker, day) VALUES(?, ?, ?)", {from, to, ServerDay(now)}, 1);
}

std::vector<Account> Store::TopLiked(int limit) {
  std::vector<Account> out;
  if (!db_) return out;
  // Ranks takers that are not bots by their count of likes, breaking ties by the lower id. The ids
  // are gathered before FindById runs, so the ranking statement is already finished.
  Stmt st(db_,
          "SELECT taker FROM likes JOIN accounts ON accounts.id = likes.taker WHERE accounts.is_bot = 0 "
          "GROUP BY taker ORDER BY COUNT(*) DESC, taker LIMIT ?");
  if (!st) return out;
  st.Int(1, limit);
  std::vector<int64_t> ids;
  while (st.Step() == SQLITE_ROW) ids.push_back(sqlite3_column_int64(st.get(), 0));
  for (int64_t id : ids)
    if (auto a = FindById(id)) out.push_back(*a);
  return out;
}

bool Store::SelectCharacter(int64_t id, int character, int64_t now) {
  if (!db_ || character < 0 || character >= kCharacters) return false;
  // Free characters need no ownership. Any other character needs a stamp that is still owned at
  // now.
  if (character >= kFreeCharacters) {
    const auto since = CharacterSince(db_, id, character);
    if (!since || !CharacterStampOwned(*since, now)) return false;
  }
  return Do(db_, "UPDATE accounts SET character = ? WHERE id = ?", {character, id}, 1);
}

bool Store::GrantCharacterDays(int64_t id, int character, int days, int64_t now) {
  if (!db_ || days <= 0) return false;
  // Adds the days and writes a ledger row whose item is the character's item slot. Both are
  // written or neither.
  return Transaction(db_, [&] {
    return AddCharacterDays(id, character, days, now) &&
           Ledger(id, 0, 0, kItemFirstCharacter + character, days, "character days");
  });
}

// ---------------------------------------------------------------- reports

std::optional<int64_t> Store::Report(int64_t reporter, int64_t reported, int64_t table, int64_t price,
                                     int64_t now) {
  if (!db_ || reporter == reported || price < 0) return std::nullopt;
  // The report row is unique per reporter, reported and day, so a second report that day fails
  // before any chips move. A price of 0 moves no chips but still writes a ledger row.
  const bool ok = Transaction(db_, [&] {
    return Do(db_, "INSERT INTO reports(reporter, reported, table_no, day, at) VALUES(?, ?, ?, ?, ?)",
              {reporter, reported, table, ServerDay(now), now}) &&
           MoveChips(db_, reporter, -price) && Ledger(reporter, -price, 0, -1, 0, "report");
  });
  if (!ok) return std::nullopt;
  // The balance is read after the commit, so it includes the price just paid.
  return Scalar(db_, "SELECT chips FROM accounts WHERE id = ?", {reporter});
}

int64_t Store::ReportCount(int64_t reported) {
  if (!db_) return 0;
  return Scalar(db_, "SELECT COUNT(*) FROM reports WHERE reported = ?", {reported}).value_or(0);
}

// ---------------------------------------------------------------- friends

bool Store::AreFriends(int64_t a, int64_t b) {
  if (!db_) return false;
  // Only rows with state 1 count, read in the direction a to b. AcceptFriend writes both
  // directions.
  return Scalar(db_, "SELECT 1 FROM friends WHERE account = ? AND friend = ? AND state = 1", {a, b}).has_value();
}

FriendAsk Store::RequestFriend(int64_t from, int64_t to) {
  if (!db_ || from == to) return FriendAsk::kRefused;
  auto bot = Scalar(db_, "SELECT is_bot FROM accounts WHERE id = ?", {to});
  if (!bot || *bot != 0) return FriendAsk::kRefused;
  if (Blocks(to, from)) return FriendAsk::kRefused;
  // Any row from the asker to the target, pending or accepted, refuses the request.
  if (Scalar(db_, "SELECT 1 FROM friends WHERE account = ? AND friend = ?", {from, to}))
    return FriendAsk::kRefused;  // friends already, or asked already
  // A pending request in the other direction is accepted instead, so two crossing requests end as
  // friends.
  if (Scalar(db_, "SELECT 1 FROM friends WHERE account = ? AND friend = ? AND state = 0", {to, from}))
    return AcceptFriend(from, to) ? FriendAsk::kFriends : FriendAsk::kRefused;
  return Do(db_, "INSERT INTO friends(account, friend, state) VALUES(?, ?, 0)", {from, to}, 1) ? FriendAsk::kAsked
                                                                                              : FriendAsk::kRefused;
}

bool Store::AcceptFriend(int64_t id, int64_t requester) {
  if (!db_ || id == requester) return false;
  return Transaction(db_, [&] {
    // The pending request must be deleted as exactly one row, so an accept without a request fails
    // and writes nothing. OR REPLACE then writes both directions over any row that is left.
    return Do(db_, "DELETE FROM friends WHERE account = ? AND friend = ? AND state = 0", {requester, id}, 1) &&
           Do(db_, "INSERT OR REPLACE INTO friends(account, friend, state) VALUES(?, ?, 1), (?, ?, 1)",
              {requester, id, id, requester});
  });
}

bool Store::RemoveFriend(int64_t id, int64_t other) {
  if (!db_ || id == other) return false;
  // Deletes both directions. It returns true when at least one row is gone, so withdrawing a
  // pending request also succeeds.
  Stmt st(db_,
          "DELETE FROM friends WHERE (account = ?1 AND friend = ?2) OR "
          "(account = ?2 AND friend = ?1)");
  if (!st) return false;
  Bind(st, {id, other});
  return st.Step() == SQLITE_DONE && sqlite3_changes(db_) > 0;
}

// ---------------------------------------------------------------- block lists

BlockChange Store::Block(int64_t blocker, int64_t blocked, int max, int64_t now) {
  if (!db_ || blocker == blocked) return BlockChange::kRefused;
  BlockChange out = BlockChange::kRefused;
  // The count and the insert in one transaction, so that two sessions of one account
  // cannot pass the bound together.
  const bool committed = Transaction(db_, [&] {
    if (!Scalar(db_, "SELECT 1 FROM accounts WHERE id = ?", {blocked})) return false;
    if (Scalar(db_, "SELECT 1 FROM blocks WHERE blocker = ? AND blocked = ?", {blocker, blocked})) {
      out = BlockChange::kDone;  // blocked already: nothing to write
      return true;
    }
    // A failed count reads as max and is treated as full. With max 50 and 50 rows already held,
    // the result is kFull.
    if (Scalar(db_, "SELECT COUNT(*) FROM blocks WHERE blocker = ?", {blocker}).value_or(max) >= max) {
      out = BlockChange::kFull;
      return false;
    }
    if (!Do(db_, "INSERT INTO blocks(blocker, blocked, at) VALUES(?, ?, ?)", {blocker, blocked, now}, 1))
      return false;
    out = BlockChange::kDone;
    return true;
  });
  // A missing account or a failed insert gives kRefused. Blocking someone already blocked commits
  // without writing and gives kDone.
  if (!committed && out != BlockChange::kFull) out = BlockChange::kRefused;
  return out;
}

bool Store::Unblock(int64_t blocker, int64_t blocked) {
  if (!db_) return false;
  // True only when a block row was deleted.
  return Do(db_, "DELETE FROM blocks WHERE blocker = ? AND blocked = ?", {blocker, blocked}, 1);
}

bool Store::Blocks(int64_t blocker, int64_t sender) {
  // An account never counts as blocking itself.
  if (!db_ || blocker == sender) return false;
  return Scalar(db_, "SELECT 1 FROM blocks WHERE blocker = ? AND blocked = ?", {blocker, sender}).has_value();
}

int Store::BlockCount(int64_t blocker) {
  if (!db_) return 0;
  return static_cast<int>(Scalar(db_, "SELECT COUNT(*) FROM blocks WHERE blocker = ?", {blocker}).value_or(0));
}

std::vector<Account> Store::BlockList(int64_t blocker, int first, int limit) {
  std::vector<Account> out;
  if (!db_ || first < 0 || limit <= 0) return out;
  std::vector<int64_t> ids;
  {
    // Newest first by row id, paged by first and limit. Accounts that FindById does not find are
    // skipped, so a page can be shorter than limit.
    Stmt st(db_, "SELECT blocked FROM blocks WHERE blocker = ? ORDER BY id DESC LIMIT ? OFFSET ?");
    if (!st) return out;
    Bind(st, {blocker, limit, first});
    while (st.Step() == SQLITE_ROW) ids.push_back(sqlite3_column_int64(st.get(), 0));
  }
  for (int64_t id : ids)
    if (auto a = FindById(id)) out.push_back(*a);
  return out;
}

// ---------------------------------------------------------------- mail

std::optional<int64_t> Store::SendMail(int64_t from, int64_t to, const std::string& text, int64_t now) {
  // The block is checked before the insert, outside any transaction. The result is the new mail's
  // id.
  if (!db_ || from == to || Blocks(to, from)) return std::nullopt;
  if (!Do(db_, "INSERT INTO mail(sender, recipient, text, sent) VALUES(?, ?, ?, ?)", {from, to, text, now}, 1))
    return std::nullopt;
  return sqlite3_last_insert_rowid(db_);
}

std::vector<MailRow> Store::MailOf(int64_t id, int limit) {
  std::vector<MailRow> out;
  if (!db_) return out;
  // Covers mail received and mail sent, each kept unless its own side deleted it, newest first. ?1
  // stands for the account in both cases.
  Stmt st(db_, (std::string(kMailColumns) +
                "WHERE (recipient = ?1 AND recipient_deleted = 0) OR (sender = ?1 AND sender_deleted = 0) "
                "ORDER BY id DESC LIMIT ?2")
                   .c_str());
  if (!st) return out;
  Bind(st, {id, limit});
  while (st.Step() == SQLITE_ROW) out.push_back(MailFrom(st));
  return out;
}

std::optional<MailRow> Store::ReadMail(int64_t id, int64_t mail) {
  if (!db_) return std::nullopt;
  std::optional<MailRow> m;
  {
    Stmt st(db_, (std::string(kMailColumns) +
                  "WHERE id = ?2 AND ((recipient = ?1 AND recipient_deleted = 0) OR "
                  "(sender = ?1 AND sender_deleted = 0))")
                     .c_str());
    if (!st) return std::nullopt;
    Bind(st, {id, mail});
    if (st.Step() == SQLITE_ROW) m = MailFrom(st);
  }
  // Only a read by the recipient sets the read flag. A sender viewing their own mail leaves it
  // unread.
  if (m && m->recipient == id && !m->read) {
    if (!Do(db_, "UPDATE mail SET read = 1 WHERE id = ?", {mail}, 1)) return std::nullopt;
    m->read = true;
  }
  return m;
}

bool Store::DeleteMail(int64_t id, int64_t mail) {
  if (!db_) return false;
  // Each side sets only its own flag: the other flag is ORed with a false comparison and so stays
  // as it is. A second delete by the same side matches no row and returns false.
  return Do(db_,
            "UPDATE mail SET recipient_deleted = recipient_deleted OR recipient = ?1, "
            "sender_deleted = sender_deleted OR sender = ?1 "
            "WHERE id = ?2 AND ((recipient = ?1 AND recipient_deleted = 0) OR (sender = ?1 AND sender_deleted = 0))",
            {id, mail}, 1);
}

int Store::UnreadMail(int64_t id) {
  if (!db_) return 0;
  return static_cast<int>(
      Scalar(db_, "SELECT COUNT(*) FROM mail WHERE recipient = ? AND read = 0 AND recipient_deleted = 0", {id})
          .value_or(0));
}

// ---------------------------------------------------------------- gifts

std::optional<GiftRow> Store::SendGift(int64_t from, int64_t to, const GiftGoods& goods, int64_t fee,
                                       const std::string& text, int64_t now) {
  // chips plus fee must fit in int64, because the sender is charged their sum.
  if (!db_ || from == to || goods.chips < 0 || goods.rubies < 0 || goods.amount < 0 || fee < 0 ||
      goods.chips > std::numeric_limits<int64_t>::max() - fee)
    return std::nullopt;
  const bool has_item = goods.amount > 0;
  if (has_item && !IsItemIndex(goods.item)) return std::nullopt;
  // A gift must carry chips, rubies or an item.
  if (goods.chips == 0 && goods.rubies == 0 && !has_item) return std::nullopt;
  GiftRow g;
  g.sender = from;
  g.recipient = to;
  g.state = 1;
  g.goods = goods;
  // Without an item, the row stores item -1 and amount 0, the values the schema allows for that
  // case.
  if (!has_item) {
    g.goods.item = -1;
    g.goods.amount = 0;
  }
  g.fee = fee;
  g.text = text;
  g.sent = now;
  const bool ok = Transaction(db_, [&] {
    // The checks of the recipient and of the block run inside the transaction, before any balance
    // moves.
    if (!Scalar(db_, "SELECT 1 FROM accounts WHERE id = ?", {to})) return false;
    if (Blocks(to, from)) return false;  // the recipient does not take it: nothing moves
    // The sender pays the chips plus the fee, and the recipient gets the chips alone. With chips
    // 1000 and fee 50, the sender loses 1050 and the recipient gains 1000.
    if (!MoveChips(db_, from, -(goods.chips + fee)) || !MoveChips(db_, to, goods.chips)) return false;
    if (!MoveRubies(db_, from, -goods.rubies) || !MoveRubies(db_, to, goods.rubies)) return false;
    if (has_item) {
      if (IsCharacterItem(goods.item)) {
        const int c = goods.item - kItemFirstCharacter;
        // The sender can give character days only while owned and with enough left. The
        // recipient's days are added after any period they own already.
        if (!AddCharacterDays(from, c, -goods.amount, now) || !AddCharacterDays(to, c, goods.amount, now))
          return false;
      } else if (!MoveItems(db_, from, goods.item, -goods.amount) || !MoveItems(db_, to, goods.item, goods.amount)) {
        return false;
      }
    }
    // One ledger row each: the sender's payment (the fee included: it leaves the accounts)
    // and the recipient's credit.
    if (!Ledger(from, -(goods.chips + fee), -goods.rubies, g.goods.item, -g.goods.amount, "gift sent") ||
        !Ledger(to, goods.chips, goods.rubies, g.goods.item, g.goods.amount, "gift received"))
      return false;
    if (!Do(db_,
            "INSERT INTO gifts(sender, recipient, state, item, amount, rubies, chips, fee, text, sent) "
            "VALUES(?, ?, 1, ?, ?, ?, ?, ?, ?, ?)",
            {from, to, g.goods.item, g.goods.amount, g.goods.rubies, g.goods.chips, fee, text, now}, 1))
      return false;
    // The id of the gift row just inserted, returned to the caller in g.
    g.id = sqlite3_last_insert_rowid(db_);
    return true;
  });
  if (!ok) return std::nullopt;
  return g;
}

std::optional<GiftRow> Store::ReceiveGift(int64_t id, int64_t gift) {
  if (!db_) return std::nullopt;
  // Moves a gift from state 1 to state 2 only once. The goods already moved when the gift was
  // sent, so receiving moves nothing, and a second call fails.
  if (!Do(db_, "UPDATE gifts SET state = 2 WHERE id = ? AND recipient = ? AND state = 1 AND recipient_deleted = 0",
          {gift, id}, 1))
    return std::nullopt;
  Stmt st(db_, (std::string(kGiftColumns) + "WHERE id = ?").c_str());
  if (!st) return std::nullopt;
  Bind(st, {gift});
  if (st.Step() != SQLITE_ROW) return std::nullopt;
  return GiftFrom(st);
}

bool Store::DeleteGift(int64_t id, int64_t gift) {
  if (!db_) return false;
  // Each side sets only its own flag, as for mail. A second delete by the same side returns false.
  return Do(db_,
            "UPDATE gifts SET recipient_deleted = recipient_deleted OR recipient = ?1, "
            "sender_deleted = sender_deleted OR sender = ?1 "
            "WHERE id = ?2 AND ((recipient = ?1 AND recipient_deleted = 0) OR (sender = ?1 AND sender_deleted = 0))",
            {id, gift}, 1);
}

std::vector<GiftRow> Store::GiftsOf(int64_t id, int limit) {
  std::vector<GiftRow> out;
  if (!db_) return out;
  // Gifts received and sent, each kept unless its own side deleted it, newest first.
  Stmt st(db_, (std::string(kGiftColumns) +
                "WHERE (recipient = ?1 AND recipient_deleted = 0) OR (sender = ?1 AND sender_deleted = 0) "
                "ORDER BY id DESC LIMIT ?2")
                   .c_str());
  if (!st) return out;
  Bind(st, {id, limit});
  while (st.Step() == SQLITE_ROW) out.push_back(GiftFrom(st));
  return out;
}

int Store::UnclaimedGifts(int64_t id) {
  if (!db_) return 0;
  // Counts gifts in state 1 that the recipient has not deleted.
  return static_cast<int>(
      Scalar(db_, "SELECT COUNT(*) FROM gifts WHERE recipient = ? AND state = 1 AND recipient_deleted = 0", {id})
          .value_or(0));
}

}  // namespace tsrv
