// The money rules checked over the whole database (Store::Audit): every balance is its
// ledger (and its settled rounds), every ledger row has a known reason and moves money
// the way its reason may, the chips and rubies created are what the accounts hold plus
// the house's take, nothing is below zero, and every reward that is paid once was.
#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "Store.h"
#include "StoreStatement.h"
#include "net/messages/VXItemRules.h"

namespace tsrv {

namespace {

using Stmt = StoreStatement;

struct Row {
  int64_t id, account, chips, rubies;
  int item;  // -1 none
  int64_t count;
  std::string reason;
};

bool Starts(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// What a reason is, for the signs its rows may carry and where the chips go.
enum class Kind {
  kUnknown,
  kReward,     // created from outside: chips, rubies and items only added
  kShoot,      // a penalty-shoot attempt: a coupon spent, its reward chips added
  kSink,       // paid to the house: everything only taken
  kPurchase,   // a shop purchase: something paid, something got
  kGiftSent,   // all only taken
  kGiftGot,    // all only added
  kTourFee,    // chips taken
  kTourBack,   // a refund or a prize: chips and rubies added
};

Kind KindOf(const std::string& r) {
  if (r == "start" || Starts(r, "day bonus ") || Starts(r, "mission ") || Starts(r, "coupon ") ||
      Starts(r, "grant ") || r == "online reward" || r == "shoot coupons" || r == "character days" ||
      r == "items given" || Starts(r, "topup "))
    return Kind::kReward;
  if (r == "penalty shoot") return Kind::kShoot;
  if (r == "table item" || r == "report" || r == "kick" || r == "card change") return Kind::kSink;
  if (Starts(r, "chip pack ") || Starts(r, "item ")) return Kind::kPurchase;
  if (r == "gift sent") return Kind::kGiftSent;
  if (r == "gift received") return Kind::kGiftGot;
  if (Starts(r, "tournament fee ")) return Kind::kTourFee;
  if (Starts(r, "tournament refund ") || Starts(r, "tournament prize ")) return Kind::kTourBack;
  return Kind::kUnknown;
}

std::string Describe(const Row& r) {
  char line[200];
  std::snprintf(line, sizeof(line), "ledger row %lld (account %lld, \"%s\": chips %lld, rubies %lld, item %d x %lld)",
                static_cast<long long>(r.id), static_cast<long long>(r.account), r.reason.c_str(),
                static_cast<long long>(r.chips), static_cast<long long>(r.rubies), r.item,
                static_cast<long long>(r.count));
  return line;
}

// Every row of `sql` (bound to nothing) handed to `fn`.
template <class F>
bool Each(sqlite3* db, const char* sql, F fn) {
  Stmt st(db, sql);
  if (!st) return false;
  int rc;
  while ((rc = st.Step()) == SQLITE_ROW) fn(st);
  return rc == SQLITE_DONE;
}

// The tournament id of "tournament ... T" and "tournament prize T rank R".
int64_t TourOf(const std::string& reason) {
  long long t = 0;
  if (std::sscanf(reason.c_str(), "tournament %*s %lld", &t) != 1) return 0;
  return t;
}

}  // namespace

std::string MoneyAudit::Text() const {
  std::string out;
  for (const auto& p : problems) out += p + "\n";
  return out;
}

MoneyAudit Store::Audit() {
  MoneyAudit a;
  auto fail = [&a](const std::string& why) { a.problems.push_back(why); };
  if (!db_) {
    fail("no database");
    return a;
  }
  // One read transaction: the figures are of one moment even while a server writes.
  if (!Exec("BEGIN")) {
    fail("the database cannot be read");
    return a;
  }
  bool read_ok = true;

  std::vector<Row> rows;
  read_ok &= Each(db_, "SELECT rowid, account, amount, rubies, COALESCE(item, -1), item_count, reason FROM ledger "
                       "ORDER BY rowid",
                  [&](Stmt& st) {
                    rows.push_back(Row{st.Column64(0), st.Column64(1), st.Column64(2), st.Column64(3),
                                       static_cast<int>(st.Column64(4)), st.Column64(5), st.ColumnText(6)});
                  });

  // Per account: what the ledger says it holds.
  struct Sum {
    int64_t chips = 0, rubies = 0;
    std::map<int, int64_t> items;  // counted items 0 to 10, and character days 11 to 22
  };
  std::map<int64_t, Sum> ledger;
  // Paid-once rewards: (account, what) -> rows.
  std::map<std::pair<int64_t, std::string>, int> once;
  // Tournaments: per tournament and account, fees and refunds; per tournament the take.
  std::map<std::pair<int64_t, int64_t>, std::pair<int, int>> tour_moves;
  std::map<std::pair<int64_t, int64_t>, int> tour_prizes;  // (tournament, account)
  std::map<std::pair<int64_t, std::string>, int> tour_ranks_paid;  // (tournament, "rank R")
  std::map<int64_t, int64_t> tour_take;
  int64_t gift_sent_chips = 0, gift_got_chips = 0, gift_sent_rubies = 0, gift_got_rubies = 0;
  int gifts_sent = 0, gifts_got = 0, topups = 0, online_rewards = 0;

  for (const Row& r : rows) {
    Sum& s = ledger[r.account];
    s.chips += r.chips;
    s.rubies += r.rubies;
    if (r.item >= 0) s.items[r.item] += r.count;
    if (r.item < -1 || r.item >= kItemSlots) fail(Describe(r) + ": no such item");
    if (r.item < 0 && r.count != 0) fail(Describe(r) + ": a count without an item");
    const Kind k = KindOf(r.reason);
    const bool none_taken = r.chips >= 0 && r.rubies >= 0 && r.count >= 0;
    const bool none_added = r.chips <= 0 && r.rubies <= 0 && r.count <= 0;
    switch (k) {
      case Kind::kUnknown:
        fail(Describe(r) + ": a reason the ledger does not know");
        break;
      case Kind::kReward:
        if (!none_taken) fail(Describe(r) + ": a reward that takes");
        a.created_chips += r.chips;
        a.created_rubies += r.rubies;
        if (Starts(r.reason, "mission ") || Starts(r.reason, "coupon ") || Starts(r.reason, "grant "))
          ++once[{r.account, r.reason}];
        if (Starts(r.reason, "topup ")) ++topups;
        if (r.reason == "online reward") ++online_rewards;
        break;
      case Kind::kShoot:
        if (r.chips < 0 || r.rubies != 0 || (r.item >= 0 && (r.item != 4 || r.count != -1)))
          fail(Describe(r) + ": not a coupon spent or a reward paid");
        a.created_chips += r.chips;
        break;
      case Kind::kSink:
        if (!none_added) fail(Describe(r) + ": a payment that adds");
        a.house_chips -= r.chips;
        a.house_rubies -= r.rubies;
        break;
      case Kind::kPurchase:
        if (r.chips >= 0 && r.rubies >= 0) fail(Describe(r) + ": a purchase that costs nothing");
        if (r.rubies > 0) fail(Describe(r) + ": a purchase that adds rubies");
        // A chip pack's chips are created; the price is the house's.
        if (r.chips > 0)
          a.created_chips += r.chips;
        else
          a.house_chips -= r.chips;
        a.house_rubies -= r.rubies;
        break;
      case Kind::kGiftSent:
        if (!none_added) fail(Describe(r) + ": a gift sent that adds");
        gift_sent_chips -= r.chips;
        gift_sent_rubies -= r.rubies;
        ++gifts_sent;
        break;
      case Kind::kGiftGot:
        if (!none_taken) fail(Describe(r) + ": a gift received that takes");
        gift_got_chips += r.chips;
        gift_got_rubies += r.rubies;
        ++gifts_got;
        break;
      case Kind::kTourFee:
      case Kind::kTourBack: {
        const int64_t t = TourOf(r.reason);
        if (t <= 0 || r.item >= 0 || (k == Kind::kTourFee ? (r.chips > 0 || r.rubies != 0) : !none_taken))
          fail(Describe(r) + ": not a tournament's fee, refund or prize");
        if (k == Kind::kTourFee) {
          ++tour_moves[{t, r.account}].first;
        } else if (Starts(r.reason, "tournament refund ")) {
          ++tour_moves[{t, r.account}].second;
        } else {
          ++tour_prizes[{t, r.account}];
          ++tour_ranks_paid[{t, r.reason.substr(r.reason.find(" rank "))}];
          a.created_rubies += r.rubies;  // the extra units are rubies from outside
        }
        tour_take[t] -= r.chips;
        a.house_chips -= r.chips;
        break;
      }
    }
  }
  // A gift's fee is what leaves the accounts.
  a.house_chips += gift_sent_chips - gift_got_chips;
  a.house_rubies += gift_sent_rubies - gift_got_rubies;
  if (gifts_sent != gifts_got) fail("gift rows: " + std::to_string(gifts_sent) + " sent, " +
                                    std::to_string(gifts_got) + " received");

  // The accounts against their ledger and their settled rounds.
  std::map<int64_t, int64_t> settled;
  read_ok &= Each(db_, "SELECT account, SUM(delta) FROM round_seats GROUP BY account",
                  [&](Stmt& st) { settled[st.Column64(0)] = st.Column64(1); });
  read_ok &= Each(db_, "SELECT round, SUM(delta) FROM round_seats GROUP BY round HAVING SUM(delta) <> 0",
                  [&](Stmt& st) {
                    fail("round " + std::to_string(st.Column64(0)) + " settled " +
                         std::to_string(st.Column64(1)) + " chips more than it took");
                  });
  std::set<int64_t> accounts;
  read_ok &= Each(db_, "SELECT id, chips, rubies FROM accounts", [&](Stmt& st) {
    const int64_t id = st.Column64(0), chips = st.Column64(1), rubies = st.Column64(2);
    accounts.insert(id);
    a.held_chips += chips;
    a.held_rubies += rubies;
    const Sum& s = ledger[id];
    const int64_t want = s.chips + settled[id];
    if (chips != want)
      fail("account " + std::to_string(id) + " holds " + std::to_string(chips) + " chips, its ledger " +
           std::to_string(want));
    if (rubies != s.rubies)
      fail("account " + std::to_string(id) + " holds " + std::to_string(rubies) + " rubies, its ledger " +
           std::to_string(s.rubies));
    if (chips < 0 || rubies < 0) fail("account " + std::to_string(id) + " below zero");
  });
  for (const auto& [id, s] : ledger)
    if (!accounts.count(id)) fail("ledger rows of account " + std::to_string(id) + ", which does not exist");
  // Counted items: the inventory is the ledger's counts; characters: never more days
  // given away than got.
  std::map<std::pair<int64_t, int>, int64_t> held_items;
  read_ok &= Each(db_, "SELECT account, slot, count FROM items", [&](Stmt& st) {
    const int64_t id = st.Column64(0), count = st.Column64(2);
    const int slot = static_cast<int>(st.Column64(1));
    held_items[{id, slot}] = count;
    if (count < 0) fail("account " + std::to_string(id) + " holds " + std::to_string(count) + " of item " +
                        std::to_string(slot));
  });
  for (const auto& [id, s] : ledger)
    for (const auto& [item, n] : s.items)
      if (IsCharacterItem(item) && n < 0)
        fail("account " + std::to_string(id) + " gave away " + std::to_string(-n) + " more days of item " +
             std::to_string(item) + " than it got");
  for (int64_t id : accounts)
    for (int slot = 0; slot < kItemFirstCharacter; ++slot) {
      auto h = held_items.find({id, slot});
      const int64_t held = h == held_items.end() ? 0 : h->second;
      const auto& items = ledger[id].items;
      auto l = items.find(slot);
      const int64_t want = l == items.end() ? 0 : l->second;
      if (held != want)
        fail("account " + std::to_string(id) + " holds " + std::to_string(held) + " of item " +
             std::to_string(slot) + ", its ledger " + std::to_string(want));
    }

  // The whole: created = held + the house's take.
  if (a.created_chips != a.held_chips + a.house_chips)
    fail("chips created " + std::to_string(a.created_chips) + ", held " + std::to_string(a.held_chips) +
         " and the house's " + std::to_string(a.house_chips));
  if (a.created_rubies != a.held_rubies + a.house_rubies)
    fail("rubies created " + std::to_string(a.created_rubies) + ", held " + std::to_string(a.held_rubies) +
         " and the house's " + std::to_string(a.house_rubies));

  // Gifts: each stored once with its two rows; the fee is 10 % of its chips, truncated.
  int64_t stored_gifts = 0, stored_chips = 0, stored_fees = 0;
  read_ok &= Each(db_, "SELECT id, chips, fee, rubies FROM gifts", [&](Stmt& st) {
    ++stored_gifts;
    stored_chips += st.Column64(1);
    stored_fees += st.Column64(2);
    if (st.Column64(1) < 0 || st.Column64(3) < 0 || st.Column64(2) != st.Column64(1) / 10)
      fail("gift " + std::to_string(st.Column64(0)) + ": chips " + std::to_string(st.Column64(1)) + ", fee " +
           std::to_string(st.Column64(2)));
  });
  if (stored_gifts != gifts_sent || stored_chips != gift_got_chips || stored_fees + stored_chips != gift_sent_chips)
    fail("gifts stored " + std::to_string(stored_gifts) + " (chips " + std::to_string(stored_chips) + ", fees " +
         std::to_string(stored_fees) + "), ledger " + std::to_string(gifts_sent) + " (sent " +
         std::to_string(gift_sent_chips) + ", received " + std::to_string(gift_got_chips) + ")");

  // Paid once: each mission, coupon and grant of an account has one row, with its claim.
  for (const auto& [key, n] : once)
    if (n > 1) fail("account " + std::to_string(key.first) + " paid \"" + key.second + "\" " + std::to_string(n) + " times");
  std::set<std::pair<int64_t, std::string>> claims;
  read_ok &= Each(db_, "SELECT account, 'mission ' || type FROM mission_claims", [&](Stmt& st) {
    claims.insert({st.Column64(0), st.ColumnText(1)});
  });
  read_ok &= Each(db_, "SELECT account, 'coupon ' || code FROM coupon_uses", [&](Stmt& st) {
    claims.insert({st.Column64(0), st.ColumnText(1)});
  });
  read_ok &= Each(db_, "SELECT account, 'grant ' || name FROM grant_claims", [&](Stmt& st) {
    claims.insert({st.Column64(0), st.ColumnText(1)});
  });
  for (const auto& c : claims)
    if (!once.count(c)) fail("account " + std::to_string(c.first) + ": \"" + c.second + "\" claimed, not paid");
  for (const auto& [key, n] : once)
    if (!claims.count(key)) fail("account " + std::to_string(key.first) + ": \"" + key.second + "\" paid, not claimed");
  read_ok &= Each(db_,
                  "SELECT code, uses, use_limit, (SELECT COUNT(*) FROM coupon_uses u WHERE u.code = c.code) "
                  "FROM coupons c",
                  [&](Stmt& st) {
                    if (st.Column64(1) != st.Column64(3) || st.Column64(1) > st.Column64(2))
                      fail("coupon " + st.ColumnText(0) + ": " + std::to_string(st.Column64(1)) + " uses counted, " +
                           std::to_string(st.Column64(3)) + " made, limit " + std::to_string(st.Column64(2)));
                  });
  int64_t online_claims = 0, paid_orders = 0, cards = 0;
  read_ok &= Each(db_, "SELECT (SELECT COUNT(*) FROM online_rewards), (SELECT COUNT(*) FROM topup_orders WHERE paid "
                       "IS NOT NULL), (SELECT COUNT(*) FROM topup_cards)",
                  [&](Stmt& st) {
                    online_claims = st.Column64(0);
                    paid_orders = st.Column64(1);
                    cards = st.Column64(2);
                  });
  if (online_claims != online_rewards)
    fail(std::to_string(online_rewards) + " online rewards paid, " + std::to_string(online_claims) + " claimed");
  if (topups != paid_orders || topups != cards)
    fail(std::to_string(topups) + " top-ups credited, " + std::to_string(paid_orders) + " orders paid, " +
         std::to_string(cards) + " cards taken");

  // Tournaments: an entry's fee comes back at most once, a place is paid once, and no
  // event pays out more than it took.
  for (const auto& [key, m] : tour_moves)
    if (m.second > m.first || m.first - m.second > 1)
      fail("tournament " + std::to_string(key.first) + ", account " + std::to_string(key.second) + ": " +
           std::to_string(m.first) + " fees, " + std::to_string(m.second) + " refunds");
  // A place keeps its entry (never refunded) and is paid by one row when it pays anything.
  std::map<std::pair<int64_t, int64_t>, bool> places;  // (tournament, account) -> pays
  read_ok &= Each(db_, "SELECT tournament, account, prize > 0 OR rubies > 0 FROM tour_ranks", [&](Stmt& st) {
    places[{st.Column64(0), st.Column64(1)}] = st.Column64(2) != 0;
  });
  for (const auto& [key, pays] : places) {
    auto m = tour_moves.find(key);
    const bool entered = m != tour_moves.end() && m->second.first - m->second.second == 1;
    auto n = tour_prizes.find(key);
    const int prizes = n == tour_prizes.end() ? 0 : n->second;
    if (!entered || prizes != (pays ? 1 : 0))
      fail("tournament " + std::to_string(key.first) + ", account " + std::to_string(key.second) + ": a place with " +
           std::to_string(prizes) + " prize rows" + (entered ? "" : ", its fee refunded or never paid"));
  }
  for (const auto& [key, n] : tour_prizes)
    if (!places.count(key))
      fail("tournament " + std::to_string(key.first) + ", account " + std::to_string(key.second) + ": " +
           std::to_string(n) + " prizes without a place");
  for (const auto& [key, n] : tour_ranks_paid)
    if (n > 1) fail("tournament " + std::to_string(key.first) + key.second + " paid " + std::to_string(n) + " times");
  for (const auto& [t, take] : tour_take)
    if (take < 0) fail("tournament " + std::to_string(t) + " paid " + std::to_string(-take) + " chips more than it took");

  if (!read_ok) fail("the database could not be read whole");
  Exec("COMMIT");
  return a;
}

}  // namespace tsrv
