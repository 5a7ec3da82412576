#pragma once
// Accounts, chips, items and round settlements in one SQLite database file.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Rewards.h"
#include "Shoot.h"

struct sqlite3;

namespace tsrv {

class StoreStatement;

constexpr int kItemSlots = 23;
// The inventory slot of the card-change items (account block byte 228).
constexpr int kCardChangeSlot = 1;

struct Account {
  int64_t id = 0;              // also the user number sent to the client
  std::string account_id;      // the 30-byte account id text
  std::string nickname;
  int account_type = 1;        // 1 quick start, 0 social
  int64_t chips = 0;
  int rubies = 0;
  int level = 0;
  int exp = 0;
  int character = 0;
  int streak = 0;
  int games = 0;
  int wins = 0;
  int dark_knocks = 0;         // rounds won with a dark or dark colour knock
  int dark_colour_knocks = 0;  // rounds won with a dark colour knock
  int likes = 0;               // likes received
  // Per character (0 to 11): the time stamp its 30 days count from, 0 never bought.
  std::array<int64_t, 12> character_since{};
  bool is_bot = false;
  bool is_new = false;         // created by this login
  uint32_t missions_paid = 0;  // bit per mission type already paid
  std::array<int, kItemSlots> items{};
};

// A shop purchase: what it costs and what it grants, applied with its ledger row in one
// transaction, or refused with nothing changed (StoreShop.cpp).
struct Purchase {
  int32_t rubies_cost = 0;
  int64_t chips_cost = 0;
  int64_t chips_granted = 0;
  int item_slot = -1;  // the item index it changes, -1 none
  // Items 0 to 10: the slot's count after the purchase, from the count before; nothing
  // refuses it.
  std::function<std::optional<int32_t>(int32_t before)> item_count;
  // Characters (items 11 to 22): the days it adds as of `now` (calendar seconds), by the
  // rule of GrantCharacterDays.
  int character_days = 0;
  int64_t now = 0;
  std::string reason;  // the ledger row's text
};

// How a top-up credit ended: credited, or the gateway's reason code for a refusal.
enum class TopUpResult { kCredited, kOrderUnknown, kCardUsed, kFailed };

struct SeatSettlement {
  int64_t account = 0;
  int64_t delta = 0;
  int points = 0;
  bool won = false;
  bool dark_knock = false;  // won with a dark or dark colour knock
  bool dark_colour_knock = false;
};

// The social side's records (friends, likes, mail, gifts, reports), kept by StoreSocial.cpp.
struct MailRow {
  int64_t id = 0;
  int64_t sender = 0, recipient = 0;
  std::string text;
  int64_t sent = 0;
  bool read = false;
};
// What a gift carries: chips, rubies and an item (index -1 none; for a character the
// amount is days).
struct GiftGoods {
  int64_t chips = 0;
  int rubies = 0;
  int item = -1;
  int amount = 0;
};
struct GiftRow {
  int64_t id = 0;
  int64_t sender = 0, recipient = 0;
  int state = 1;  // 1 waiting to be received, 2 received
  GiftGoods goods;
  int64_t fee = 0;
  std::string text;
  int64_t sent = 0;
};
enum class FriendAsk { kRefused, kAsked, kFriends };
// A block: refused (no such account, oneself, the database refused it), done (also when
// the account was blocked already), or the list is at its bound.
enum class BlockChange { kRefused, kDone, kFull };

// The money rules over the whole database (Store::Audit, StoreAudit.cpp), with the totals
// they were checked on. Chips: created (starting balances, rewards, chip packs, penalty
// shoots) = held + the house's take (table items, reports, prices, gift fees, tournament
// fees less refunds and prizes); rubies the same (top-ups and prizes created, prices and
// fees the house's).
struct MoneyAudit {
  std::vector<std::string> problems;  // empty: every rule holds
  int64_t created_chips = 0, held_chips = 0, house_chips = 0;
  int64_t created_rubies = 0, held_rubies = 0, house_rubies = 0;
  bool ok() const { return problems.empty(); }
  std::string Text() const;  // the problems, a line each
};

class Store {
 public:
  Store() = default;
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // Opens (creating when missing) and prepares the schema. False with a message on error.
  bool Open(const std::string& path, int64_t start_chips, std::string* error);
  void Close();

  // The quick-start account of a device, created on first login with the starting balance.
  std::optional<Account> LoginDevice(const std::string& device, const std::string& nickname);
  // A social account by its id, created on first login.
  std::optional<Account> LoginSocial(const std::string& account_id, const std::string& nickname);
  std::optional<Account> FindByAccountId(const std::string& account_id);
  std::optional<Account> FindById(int64_t id);
  // Bot account number n (created with the starting balance on first use).
  std::optional<Account> Bot(int n);
  bool SetProfile(int64_t id, const std::string& nickname, int character);
  // True when an account other than `except` has this nickname.
  bool NicknameTaken(const std::string& nickname, int64_t except);

  // Friends: two accounts that are friends both ways (state 1), or a request from one
  // to the other (state 0) waiting for an answer.
  // Makes `id` and every account whose id is in `account_ids` friends; returns how many
  // accounts were found (bots and `id` itself are skipped).
  int AddFriends(int64_t id, const std::vector<std::string>& account_ids);
  // The friends of `id` (kind 0) or the accounts asking `id` to be friends (kind 1).
  std::vector<Account> Friends(int64_t id, int kind);
  // The players (bots excluded) with the highest value of `column` ("chips", "exp" or
  // "streak"), at most `limit`, highest first.
  std::vector<Account> TopPlayers(const char* column, int limit);

  // One round's settlement in a single transaction: balances, win counters and streaks,
  // and the round record. Refused (nothing written) when the deltas do not sum to zero.
  bool Settle(int64_t table, int64_t stake, const std::vector<SeatSettlement>& seats);

  // Group commits (RoundWriter, StoreRounds.cpp). One write transaction holds many units
  // of work, each in a savepoint of its own: a unit that fails is rolled back alone and
  // changes nothing, the others stand, and all of them are durable at CommitGroup.
  bool BeginGroup();   // BEGIN IMMEDIATE
  bool CommitGroup();  // COMMIT; on failure everything since BeginGroup is rolled back
  void RollbackGroup();  // ROLLBACK: nothing since BeginGroup stays
  bool BeginUnit();    // SAVEPOINT
  // RELEASE, or ROLLBACK TO and RELEASE. False when that failed: the unit may not be
  // undone, and the caller must roll the whole group back.
  bool EndUnit(bool keep);
  // Inside an open transaction: the balance of `id` (nothing when there is no account).
  std::optional<int64_t> ChipsIn(int64_t id);
  // What a settlement left in an account's row.
  struct SettledRow {
    int64_t chips = 0;
    int streak = 0, games = 0, wins = 0, dark_knocks = 0, dark_colour_knocks = 0;
  };
  // Settle's writes inside an open transaction (prepared once for the connection); false
  // when anything failed, and the caller rolls the unit back. `after` gets each seat's row.
  bool SettleIn(int64_t table, int64_t stake, const std::vector<SeatSettlement>& seats,
                std::vector<SettledRow>* after);
  // PayMissions inside an open transaction: false when a write failed (the caller rolls
  // back), else `*paid` holds the missions paid now.
  bool PayMissionsIn(int64_t id, const std::vector<MissionDue>& due, std::vector<MissionDue>* paid);

  // Takes `amount` chips (a purchase at the table) from the account, with a ledger entry
  // so that the chips still add up: the new balance, or nothing (unchanged) when the
  // account has fewer chips.
  std::optional<int64_t> Charge(int64_t id, int64_t amount, const char* reason);
  // Raises the account's count of item `slot` to at least `count`, with a ledger row
  // ("items given") for what it adds.
  bool EnsureItems(int64_t id, int slot, int count);
  // Uses one item of `slot`, with a ledger row (`reason`) in the same transaction: the
  // account after, or nothing (unchanged) when it has none.
  std::optional<Account> UseItem(int64_t id, int slot, const char* reason);

  // The shop (StoreShop.cpp). A new account's rubies, in its starting ledger row too.
  void SetStartRubies(int32_t rubies) { start_rubies_ = rubies; }
  // Judges and applies a purchase: the account after it, or nothing (and `*why`) when
  // the balances do not cover it or the item refuses it.
  std::optional<Account> Buy(int64_t id, const Purchase& purchase, std::string* why);
  // A top-up order of the payment gateway, open until paid.
  bool AddTopUpOrder(const std::string& mref_id, int64_t account);
  // The account of an order; nothing when there is no such order.
  std::optional<int64_t> TopUpOrderAccount(const std::string& mref_id);
  // Pays order `mref_id` with card `card` (the test card's name, never its numbers):
  // marks both used and credits the rubies with a ledger row, in one transaction.
  TopUpResult CreditTopUp(const std::string& mref_id, const std::string& card, int32_t rubies,
                          const std::string& reason);
  // The value kept under `name`; `fresh` is stored first when there is none.
  std::string KeepSecret(const std::string& name, const std::string& fresh);
  // Called between the steps of a purchase's transaction (tests stop the process there).
  void SetStepHook(std::function<void(const char* step)> hook) { step_hook_ = std::move(hook); }

  // Rewards (StoreRewards.cpp). Each grant is one transaction with its ledger entry (chips
  // in `amount`, rubies in `rubies`); a refused or failed one changes nothing.
  struct DayBonusClaim {
    bool granted = false;  // false: `today` gave nothing (claimed already)
    int streak = 0;        // consecutive days with a login, today's included
    int day_index = 0;     // the calendar's day, 0 to 6
    Reward reward;         // what was credited
  };
  // The day bonus of server day `today`: nothing when empty (the database refused).
  std::optional<DayBonusClaim> ClaimDayBonus(int64_t id, int64_t today);
  // Pays each mission of `due` the account was never paid for; the ones paid now.
  std::vector<MissionDue> PayMissions(int64_t id, const std::vector<MissionDue>& due);
  uint32_t PaidMissions(int64_t id);
  struct Coupon {
    std::string code;          // 6 or 12 upper-case letters and digits
    Reward reward;             // chips or rubies, not both
    int64_t use_limit = 1;     // uses by all accounts together
    std::string first_day;     // "YYYY-MM-DD", server dates, both included
    std::string last_day;
  };
  bool AddCoupon(const Coupon& c);
  // An operator's grant named `name`: paid to the account once, ever. True when paid now
  // (false: paid before, or the database refused; nothing changed then).
  bool PayGrant(int64_t id, const std::string& name, const Reward& r);
  // The online reward of server day `today`, paid once per account and day; true when
  // paid now. OnlineRewardPaid: paid already that day (true too when it cannot be told).
  bool PayOnlineReward(int64_t id, int64_t today, const Reward& r);
  bool OnlineRewardPaid(int64_t id, int64_t today);
  // Redeems `code` for the account on server date `today`: a CouponResult; `*granted`
  // holds the reward when it is kCouponOk.
  int32_t RedeemCoupon(int64_t id, const std::string& code, const std::string& today, Reward* granted);

  // ---- The social side (StoreSocial.cpp). `now` is calendar seconds; a day is a server
  // day (ServerDay, the day bonus's days).
  // A like from `from` to `to`, at most one per pair and day; false when refused.
  bool AddLike(int64_t from, int64_t to, int64_t now);
  // The players (bots excluded) with the most likes (at least one), at most `limit`.
  std::vector<Account> TopLiked(int limit);
  // Makes `character` the displayed one when the account owns it at `now`.
  bool SelectCharacter(int64_t id, int character, int64_t now);
  // Adds `days` to a character (0 to 11; never the two free ones) with its ledger row: after
  // the end of its owned period, or from now when it is not owned. The shop's purchases
  // add theirs by the same rule (AddCharacterDays).
  bool GrantCharacterDays(int64_t id, int character, int days, int64_t now);
  // A report by `reporter` of `reported`, at most one per pair and day, paid with `price`
  // chips (ledger entry) in the same transaction: the reporter's new balance, or nothing.
  std::optional<int64_t> Report(int64_t reporter, int64_t reported, int64_t table, int64_t price,
                                int64_t now);
  int64_t ReportCount(int64_t reported);
  // A friend request: refused (an unknown or bot account, oneself, friends already, asked
  // already, `to` blocks `from`), stored, or, when `to` had asked `from`, the two become friends.
  FriendAsk RequestFriend(int64_t from, int64_t to);
  // `id` accepts the request of `requester`: friends both ways; false when none waits.
  bool AcceptFriend(int64_t id, int64_t requester);
  // Ends a friendship, refuses a request to `id` or withdraws one from it.
  bool RemoveFriend(int64_t id, int64_t other);
  bool AreFriends(int64_t a, int64_t b);
  // Block lists: `blocker` no longer takes mail, gifts, friend requests or table chat
  // from `blocked`. A list holds at most `max` accounts; blocking again changes nothing.
  BlockChange Block(int64_t blocker, int64_t blocked, int max, int64_t now);
  // False when `blocked` was not on the list.
  bool Unblock(int64_t blocker, int64_t blocked);
  // Whether `blocker` has `sender` on its list.
  bool Blocks(int64_t blocker, int64_t sender);
  int BlockCount(int64_t blocker);
  // The accounts on the list, the most recently blocked first, from entry `first`.
  std::vector<Account> BlockList(int64_t blocker, int first, int limit);
  // Mail: stored and its id, or nothing (also when `to` blocks `from`).
  std::optional<int64_t> SendMail(int64_t from, int64_t to, const std::string& text, int64_t now);
  // The messages `id` sent or received and still keeps, newest first.
  std::vector<MailRow> MailOf(int64_t id, int limit);
  // A message `id` sent or received (and keeps); read by its recipient, it is marked read.
  std::optional<MailRow> ReadMail(int64_t id, int64_t mail);
  bool DeleteMail(int64_t id, int64_t mail);
  int UnreadMail(int64_t id);
  // A gift: the goods (and the fee, chips to the house) leave the sender and reach the
  // recipient in one transaction with a ledger row for each of the two; the stored gift,
  // or nothing (also when `to` blocks `from`: then nothing moves).
  std::optional<GiftRow> SendGift(int64_t from, int64_t to, const GiftGoods& goods, int64_t fee,
                                  const std::string& text, int64_t now);
  // The recipient takes a waiting gift: marked received.
  std::optional<GiftRow> ReceiveGift(int64_t id, int64_t gift);
  bool DeleteGift(int64_t id, int64_t gift);
  // The gifts `id` sent or received and still keeps, newest first.
  std::vector<GiftRow> GiftsOf(int64_t id, int limit);
  int UnclaimedGifts(int64_t id);

  // ---- The penalty-shoot mini-game (StoreShoot.cpp). One attempt per account at a time;
  // an attempt costs one shoot coupon (item kShootCouponSlot). Each server day (the
  // server's clock moved by `clock_offset_days`) an account holding fewer than
  // `daily_tickets` coupons is given the rest.
  void SetShootRules(int daily_tickets, int clock_offset_days);
  // Today's top-up of the coupons, when not given yet (one transaction with its ledger
  // row); false when the database refused it.
  bool RefillShootCoupons(int64_t id);
  struct ShootAttempt {
    enum State { kNone = 0, kOpen = 1, kEnded = 2 };  // kEnded: paid, its finish not asked yet
    int state = kNone;
    int tickets = 0;         // shoot coupons held
    int round = 0;           // 1 to 5
    int goals = 0;
    bool shot_taken = false; // the round's shot was taken
    bool last_goal = false;
    int direction = 0;       // of the last shot
    int dive = 0;            // the keeper's, of the last shot
    int64_t reward = 0;      // chips paid when it ended
  };
  // The attempt as it stands.
  ShootAttempt Shoot(int64_t id);
  // Each step is one transaction (with the ledger row of a reward it pays); nothing when
  // refused, and then nothing changed.
  // Gives today's coupons when due, spends one and opens an attempt at round 1. An attempt left open (the player
  // went away in the middle) is settled first as a stop after its goals, or as a miss
  // when it scored none.
  std::optional<ShootAttempt> ShootStart(int64_t id);
  // The shot of the open round to `direction` (-1 or 1), judged `goal` by the caller; a
  // miss or the fifth goal ends the attempt and pays it.
  std::optional<ShootAttempt> ShootShot(int64_t id, int direction, bool goal);
  // After a goal: the next round, or the attempt ended and paid (stop).
  std::optional<ShootAttempt> ShootContinue(int64_t id);
  std::optional<ShootAttempt> ShootStop(int64_t id);
  // The finish of an attempt its last shot ended: closes it (it was paid then).
  std::optional<ShootAttempt> ShootFinish(int64_t id);
  // ---- Tournaments (StoreTournament.cpp). Each move of chips is one transaction with its
  // ledger row ("tournament fee T", "tournament refund T", "tournament prize T rank R").
  struct TourPlace {
    int64_t account = 0;
    int32_t rank = 0;
    int64_t prize = 0;   // chips
    int32_t rubies = 0;  // extra prize units
  };
  // Takes `fee` and records the entry: the account after, or nothing (unchanged) when it
  // is entered already or its chips do not cover the fee.
  std::optional<Account> TourEnter(int32_t tour, int64_t id, int64_t fee);
  // Gives the entry's fee back and removes the entry: the account after, or nothing
  // (unchanged) when it holds no entry or has a final place.
  std::optional<Account> TourRefund(int32_t tour, int64_t id);
  // An entrant's final place and its prize, paid in the same transaction, once: the
  // account after, or nothing (unchanged) when it has no entry, was placed already, or
  // the rank is taken.
  std::optional<Account> TourPlaceAt(int32_t tour, const TourPlace& place);
  // A finished tournament's 120-byte record, stored once (false when stored already).
  bool TourFinish(int32_t tour, const uint8_t* record);
  // Entries of tournaments that never finished (a server stopped while they ran) and
  // have no final place get their fees back; how many.
  int TourRefundUnfinished();
  // Tournaments `id` is entered in that have not finished.
  std::vector<int32_t> TourEntries(int64_t id);
  // The finished tournaments' records, newest first, at most `limit`.
  std::vector<std::vector<uint8_t>> TourFinished(int limit);
  std::vector<TourPlace> TourRanking(int32_t tour);
  // The highest tournament id used (entries and finished ones), 0 none.
  int32_t TourLastId();
  // Chips the tournaments kept: fees taken less refunds and prizes paid.
  int64_t TourHouseTake();

  int64_t TotalChips();
  // Chips the ledger has moved (starting balances, table items, purchases, rewards,
  // reports, gifts and their fees); equals TotalChips() while every settlement is zero-sum.
  int64_t LedgerTotal();
  // The rubies of all accounts, and the rubies the ledger has moved; equal while every
  // ruby that enters or leaves an account has its ledger row.
  int64_t TotalRubies();
  int64_t LedgerRubies();
  int64_t RoundCount();
  bool IntegrityOk();
  // Checks the money rules over the whole database, in one read transaction (a server
  // may write meanwhile): every account's chips are its ledger rows plus its settled
  // rounds, its rubies and counted items its ledger rows; every row's reason is known and
  // moves money only the way that reason may; every round is zero-sum; the chips and
  // rubies created equal what the accounts hold plus the house's take; nothing is below
  // zero; a mission, coupon, grant, online reward, top-up, tournament refund and prize is
  // paid once, with its record.
  MoneyAudit Audit();

 private:
  std::optional<Account> LoadWhere(const char* where, const std::string& text, int64_t num,
                                   bool by_number);
  std::optional<Account> Create(const std::string& account_id, const std::string& device,
                                const std::string& nickname, int type, bool bot);
  bool Exec(const char* sql);
  bool AddColumn(const char* table, const char* column, const char* decl);
  bool OpenShop();     // the shop's tables and the ledger's item columns
  void Step(const char* step) {
    if (step_hook_) step_hook_(step);
  }
  bool OpenRewards();  // the reward tables and the coupons every database starts with
  bool OpenSocial();   // the social side's tables (StoreSocial.cpp)
  bool OpenTournaments();  // entries, finished tournaments and rankings (StoreTournament.cpp)
  // The likes and characters of a loaded account.
  void LoadSocial(Account& a);
  bool OpenShoot();    // the mini-game's table (StoreShoot.cpp)
  // The mini-game's row of `id` and its coupons, inside an open transaction or alone.
  bool LoadShoot(int64_t id, ShootAttempt* out);
  // Today's coupons, inside an open transaction.
  bool RefillShootInTransaction(int64_t id);
  bool ItemCount(int64_t id, int slot, int64_t* count);
  bool SetItemCount(int64_t id, int slot, int64_t count);
  bool SaveShoot(int64_t id, const ShootAttempt& a);
  int64_t ShootToday() const;
  // Ends the open attempt `a` with `reward` chips and the ledger row, inside a transaction.
  bool PayShoot(int64_t id, ShootAttempt* a, int64_t reward);
  // Runs `step` on the loaded attempt in one transaction: saved when it returns true.
  std::optional<ShootAttempt> ShootStep(int64_t id, const std::function<bool(ShootAttempt&)>& step);
  // Adds a reward to the balances with its ledger entry, inside an open transaction.
  bool Credit(int64_t id, const Reward& r, const std::string& reason);
  // A reward that is paid once per claim: `claim_sql` inserts the claim (INSERT OR IGNORE,
  // its parameters bound by `bind`); when it is new, `r` is credited with the ledger row
  // `reason`, all in one transaction. True when paid now.
  bool PayOnce(int64_t id, const char* claim_sql, const std::function<void(StoreStatement&)>& bind,
               const Reward& r, const std::string& reason);
  // One ledger row, inside an open transaction: chips, rubies, and an item (-1 none) with
  // the change of its count (days for a character).
  bool Ledger(int64_t id, int64_t chips, int64_t rubies, int item, int64_t item_count, const std::string& reason);
  // Adds (days above 0) or takes (below 0: only while that many days are left) days of
  // `character`, inside an open transaction and without its ledger row: the one rule of
  // character days, for grants, purchases and gifts.
  bool AddCharacterDays(int64_t id, int character, int64_t days, int64_t now);

  // The settlement's statements, prepared once (StoreRounds.cpp); finalised before the
  // connection closes.
  struct RoundStatements;
  struct RoundStatementsFree {
    void operator()(RoundStatements* r) const;
  };
  std::unique_ptr<RoundStatements, RoundStatementsFree> round_st_;

  sqlite3* db_ = nullptr;
  int64_t start_chips_ = 0;
  int32_t start_rubies_ = 0;
  int shoot_daily_tickets_ = 3;
  int shoot_clock_offset_days_ = 0;
  std::function<void(const char*)> step_hook_;
};

}  // namespace tsrv
