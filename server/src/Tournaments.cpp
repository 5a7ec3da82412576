/*
 * Runs the server's tournaments. It opens events from a timetable, takes registrations and
 * cancellations with their fees through the store, and fills events with bots on timers. It then
 * seats entrants at tables and follows each table's rounds to eliminate, place and pay players and
 * merge tables until one is left. Events live in events_ keyed by id, and timer callbacks look an
 * event up by id again because Cancel and Finish retire it. Push sends an event's state to the
 * logged-in tournament connections.
 */
#include "Tournaments.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "ServerImpl.h"
#include "Table.h"
#include "Wire.h"
#include "net/messages/VXGlobalMessages.h"
#include "net/messages/VXProtocolTable.h"
#include "net/messages/VXTableMessages.h"
#include "net/messages/VXTournamentPrizes.h"
#include "net/messages/VXType_user_info.h"

namespace tsrv {

namespace {

// Tournament statuses of the record.
constexpr int32_t kCancelled = 1;
// The record statuses this code sets and tests: open for registration, in play, finished.
constexpr int32_t kOpen = 4;
constexpr int32_t kPlaying = 5;
constexpr int32_t kClosed = 6;

// Refusal codes after the zero result of 200 and 201 (the client shows one message for all).
constexpr int32_t kNoSuchEvent = 1;
constexpr int32_t kStarted = 2;
constexpr int32_t kFull = 3;
constexpr int32_t kEnteredAlready = 4;
constexpr int32_t kFeeOverBalance = 5;
constexpr int32_t kNotEntered = 6;

// The default timetable: two sit-and-go events always open, a short scheduled event every
// ten minutes (the first three minutes after launch) and a larger one every hour.
const TourTemplate kDefaultTimetable[] = {
    {2, 1000, 4, 0, 0, 0, 0},
    {3, 10000, 4, 3, 0, 0, 0},
    {1, 1000, 16, 0, 180, 600, 8},
    {0, 5000, 64, 0, 1800, 3600, 12},
};

// Cap on the doubling stake in LevelStake: 2^50.
constexpr int64_t kMaxStake = int64_t{1} << 50;

}  // namespace

// Builds one result row: the account id at byte 4 (up to 29 bytes), the nickname at byte 34 (up to
// 49), the level at 88, then rank, chips and rubies. Longer names are cut.
VXType_tournament_result TourResultRow(const Account& a, int32_t rank, int64_t chips, int32_t rubies) {
  VXType_tournament_result r;
  std::memcpy(r.raw + 4, a.account_id.data(), std::min<size_t>(a.account_id.size(), 29));
  const size_t nick = std::min<size_t>(a.nickname.size(), 49);
  std::memcpy(r.raw + 34, a.nickname.data(), nick);
  r.Put(84, 0);  // picture mark
  r.Put(88, a.level);
  r.SetRank(rank);
  r.SetChips(chips);
  r.SetRubies(rubies);
  return r;
}

// Linear search; null when the account is not an entrant.
TourEntrant* Tournament::Find(int64_t account) {
  for (auto& e : entrants)
    if (e.account.id == account) return &e;
  return nullptr;
}

// Entrants not placed yet, where rank 0 means still playing.
int Tournament::Remaining() const {
  int n = 0;
  for (const auto& e : entrants)
    if (e.rank == 0) ++n;
  return n;
}

// ---------------------------------------------------------------------------------------
// The timetable.

void Tournaments::Start() {
  // Entries of events left unfinished by an earlier run are refunded first. New ids continue after
  // the last stored one.
  const int refunded = srv_->store.TourRefundUnfinished();
  if (refunded > 0) srv_->TraceF("%d entries of unfinished tournaments refunded", refunded);
  last_id_ = srv_->store.TourLastId();
  std::vector<TourTemplate> lines = srv_->cfg.tour_timetable;
  if (lines.empty()) lines.assign(std::begin(kDefaultTimetable), std::end(kDefaultTimetable));
  const int64_t now = srv_->Now();
  // Sit-and-go lines (kind 2 and up) open with no start time; scheduled lines start first_s
  // seconds from now.
  for (const TourTemplate& tpl : lines) Open(tpl, tpl.kind >= 2 ? 0 : now + tpl.first_s);
}

// Cancelled timers call their handlers with an error, and each handler returns on it.
void Tournaments::Stop() {
  for (auto& [id, t] : events_) t->timer.cancel();
  for (auto& s : schedule_) s->cancel();
}

// Opens a new event of a template under the next id. A scheduled event arms its start timer. A
// sit-and-go arms the bot fill at once only when bots may play alone; otherwise OnRegister arms it
// after the first player.
void Tournaments::Open(const TourTemplate& tpl, int64_t start_time) {
  auto t = std::make_unique<Tournament>(srv_->io);
  t->tpl = tpl;
  VXType_tournament_info& r = t->record;
  r.SetTournamentId(++last_id_);
  r.SetKind(tpl.kind);
  r.SetStatus(kOpen);
  r.SetDetailsFlag(1);
  r.SetCapacity(tpl.capacity);
  r.SetExtraUnits(tpl.kind >= 2 ? tpl.units : 0);
  r.SetEntryFee(tpl.fee);
  r.SetPrizePool(0);
  r.SetStartTime(static_cast<int32_t>(start_time));
  // Taken before the move into events_, which leaves t empty.
  Tournament& ref = *t;
  events_[ref.Id()] = std::move(t);
  srv_->TraceF("tournament %d open: kind %d, fee %lld, %d places", ref.Id(), tpl.kind,
               static_cast<long long>(tpl.fee), tpl.capacity);
  if (!ref.SitAndGo()) ArmStartTime(ref);
  else if (srv_->cfg.tour_bots_alone) ArmBotFill(ref);
  Push(ref);
}

void Tournaments::ArmStartTime(Tournament& t) {
  // A start time already past gives a wait of 0, so the event starts on the loop's next run.
  const int64_t wait_s = std::max<int64_t>(0, t.record.StartTime() - srv_->Now());
  const int32_t id = t.Id();
  t.timer.expires_after(std::chrono::seconds(wait_s));
  t.timer.async_wait([this, id](const asio::error_code& ec) {
    if (ec) return;
    Tournament* ev = Get(id);
    if (!ev || ev->record.Status() != kOpen) return;
    // At start, bots fill up to tpl.bots (never more than capacity). Fewer than two entrants after
    // that cancels the event.
    FillWithBots(*ev, std::min(ev->tpl.bots, ev->tpl.capacity));
    if (ev->entrants.size() < 2)
      Cancel(*ev);
    else
      Begin(*ev);
  });
}

void Tournaments::ArmBotFill(Tournament& t) {
  const int32_t id = t.Id();
  // A negative delay counts as 0.
  t.timer.expires_after(std::chrono::milliseconds(std::max(0, srv_->cfg.tour_bot_fill_ms)));
  t.timer.async_wait([this, id](const asio::error_code& ec) {
    if (ec) return;
    Tournament* ev = Get(id);
    if (!ev || ev->record.Status() != kOpen) return;
    FillWithBots(*ev, ev->tpl.capacity);
    // Begins only when full; a bot that cannot pay leaves the event short, and it keeps waiting.
    if (static_cast<int32_t>(ev->entrants.size()) >= ev->tpl.capacity) Begin(*ev);
  });
}

// Adds bots from the server's rotation until there are `upto` entrants, skipping missing bots and
// ones already in. Tries are bounded at upto*4+8 (24 for upto 4), so a run of skips cannot loop
// forever.
void Tournaments::FillWithBots(Tournament& t, int32_t upto) {
  // Bots pay the fee like everyone; one that cannot is passed over.
  int tries = 0;
  while (static_cast<int32_t>(t.entrants.size()) < upto && tries++ < upto * 4 + 8) {
    auto b = srv_->store.Bot(srv_->NextBot());
    if (!b || t.Find(b->id)) continue;
    auto after = srv_->store.TourEnter(t.Id(), b->id, t.tpl.fee);
    if (!after) continue;
    AddEntrant(t, *after, true);
  }
  UpdateCounts(t);
  Push(t);
}

// Every entrant starts with cfg.tour_stack tournament chips; the function always returns true.
bool Tournaments::AddEntrant(Tournament& t, const Account& a, bool bot) {
  TourEntrant e;
  e.account = a;
  e.bot = bot;
  e.stack = srv_->cfg.tour_stack;
  t.entrants.push_back(e);
  UpdateCounts(t);
  return true;
}

void Tournaments::UpdateCounts(Tournament& t) {
  int32_t players = 0, bots = 0;
  for (const auto& e : t.entrants) (e.bot ? bots : players)++;
  t.record.SetEntrantsFirst(players);
  t.record.SetEntrantsSecond(bots);
  // The pool is every paid fee: 4 entrants at a fee of 1000 give 4000.
  t.record.SetPrizePool(t.tpl.fee * static_cast<int64_t>(t.entrants.size()));
}

// ---------------------------------------------------------------------------------------
// Start, cancel, finish.

void Tournaments::Begin(Tournament& t) {
  // The start or bot timer is cancelled, so it cannot also begin or cancel this event.
  t.timer.cancel();
  t.record.SetStatus(kPlaying);
  if (t.SitAndGo()) t.record.SetStartTime(static_cast<int32_t>(srv_->Now()));
  // The next event of the same line opens now.
  if (t.SitAndGo())
    Open(t.tpl, 0);
  else if (t.tpl.every_s > 0)
    Open(t.tpl, t.record.StartTime() + t.tpl.every_s);
  // Tables of at most four, as even as can be, in a random order.
  std::vector<size_t> order(t.entrants.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::shuffle(order.begin(), order.end(), srv_->rng);
  // Rounded up: with kMaxSeats of 4, 9 entrants need 3 tables.
  const size_t n_tables = (order.size() + kMaxSeats - 1) / kMaxSeats;
  std::vector<std::shared_ptr<Table>> made;
  for (size_t k = 0; k < n_tables; ++k) {
    auto table = srv_->NewTable(LevelStake(t), 0, false);
    table->SetTournament(t.Id());
    table->bot_index = SIZE_MAX;
    t.tables.push_back(table->no());
    made.push_back(table);
  }
  for (size_t i = 0; i < order.size(); ++i) {
    TourEntrant& e = t.entrants[order[i]];
    // Dealt round-robin over the shuffled order, so table sizes differ by at most one: 10 entrants
    // on 3 tables sit 4, 3 and 3.
    Table& table = *made[i % n_tables];
    const int seat = table.FreeSeat();
    table.SeatEntrant(seat, e.account, e.bot);
    e.table = table.no();
  }
  srv_->TraceF("tournament %d starts: %zu entrants at %zu tables, pool %lld", t.Id(), t.entrants.size(), n_tables,
               static_cast<long long>(t.record.PrizePool()));
  NotifyEntrants(t);  // the seating call
  Push(t);
  const int32_t id = t.Id();
  // Rounds start only after the tour_seat_ms delay; a table missing by then is skipped.
  t.timer.expires_after(std::chrono::milliseconds(std::max(0, srv_->cfg.tour_seat_ms)));
  t.timer.async_wait([this, id](const asio::error_code& ec) {
    if (ec) return;
    Tournament* ev = Get(id);
    if (!ev) return;
    for (int64_t no : ev->tables)
      if (auto table = TableOf(no)) StartRoundAt(*ev, *table);
  });
}

// Refunds every entrant, tells the human ones, opens the next event of a recurring line and
// retires this one. `t` must not be used after Retire.
void Tournaments::Cancel(Tournament& t) {
  t.timer.cancel();
  for (const auto& e : t.entrants) srv_->store.TourRefund(t.Id(), e.account.id);
  srv_->TraceF("tournament %d cancelled: %zu entrants refunded", t.Id(), t.entrants.size());
  t.record.SetStatus(kCancelled);
  NotifyEntrants(t);
  Push(t);
  for (const auto& e : t.entrants)
    if (!e.bot) srv_->PushAccount(e.account.id);
  if (t.tpl.every_s > 0) Open(t.tpl, t.record.StartTime() + t.tpl.every_s);
  Retire(t.Id());
}

void Tournaments::Retire(int32_t id) {
  auto it = events_.find(id);
  if (it == events_.end()) return;
  // Destroyed after the handler that may be running on its timer.
  std::shared_ptr<Tournament> gone(std::move(it->second));
  events_.erase(it);
  // The posted no-op holds the last reference, so the event is freed only when the loop runs it,
  // after the current handler has returned.
  asio::post(srv_->io, [gone] {});
}

// Gives an entrant its final rank, stores the place and prize, frees its seat and, for a human,
// sends the result. When the store fails, the prize is reported as 0 and the account as last
// known.
void Tournaments::Place(Tournament& t, TourEntrant& e, int32_t rank, Table* at, int seat) {
  e.rank = rank;
  Store::TourPlace place;
  place.account = e.account.id;
  place.rank = rank;
  // Prize chips and rubies for the rank are read from the event record, which holds the pool.
  place.prize = VXTournamentPrizes::Chips(t.record, rank);
  place.rubies = VXTournamentPrizes::ExtraUnits(t.record, rank);
  auto after = srv_->store.TourPlaceAt(t.Id(), place);
  if (!after) {
    srv_->Warn("a tournament place was not stored");
    place.prize = 0;
    place.rubies = 0;
  }
  srv_->TraceF("tournament %d: account %lld placed %d, prize %lld chips %d rubies", t.Id(),
               static_cast<long long>(e.account.id), rank, static_cast<long long>(place.prize), place.rubies);
  if (at) at->Unseat(seat);
  e.table = 0;
  if (e.bot) return;
  VXMsg_tournament_out out;
  out.head = t.record;
  out.result = TourResultRow(after ? *after : e.account, rank, place.prize, place.rubies);
  FillUserInfo(after ? *after : e.account, out.user_info);
  Packet p;
  if (Build_Packet(out, p)) srv_->SendToAccount(e.account.id, p);
}

// Closes the event. It stores the record, shuts down and drops every table still registered,
// pushes the last state and retires the event.
void Tournaments::Finish(Tournament& t) {
  t.timer.cancel();
  t.record.SetStatus(kClosed);
  srv_->store.TourFinish(t.Id(), t.record.raw);
  for (int64_t no : t.tables) {
    if (auto table = TableOf(no)) {
      table->Shutdown();
      srv_->tables.erase(no);
    }
  }
  t.tables.clear();
  srv_->TraceF("tournament %d finished", t.Id());
  Push(t);
  NotifyEntrants(t);
  Retire(t.Id());
}

// ---------------------------------------------------------------------------------------
// Rounds at the tables.

int64_t Tournaments::LevelStake(const Tournament& t) const {
  // Stake of the current level: the base (at least 50) doubles once per tour_level_rounds rounds
  // played, up to kMaxStake. With a base of 100 and 5 rounds per level, round 12 is level 2 and
  // the stake is 400.
  const int per = std::max(1, srv_->cfg.tour_level_rounds);
  int64_t stake = std::max<int64_t>(50, srv_->cfg.tour_stake);
  for (int level = t.rounds / per; level > 0 && stake < kMaxStake; --level) stake *= 2;
  return std::min(stake, kMaxStake);
}

// Null when the server no longer holds that table.
std::shared_ptr<Table> Tournaments::TableOf(int64_t no) const {
  auto it = srv_->tables.find(no);
  return it == srv_->tables.end() ? nullptr : it->second;
}

void Tournaments::StartRoundAt(Tournament& t, Table& table) {
  // The table leaves the idle set, because its round is about to start.
  t.idle.erase(table.no());
  table.SetStake(LevelStake(t));
  std::weak_ptr<Table> w = table.shared_from_this();
  // Posted, so StartRound runs after the current handler and only if the table still exists.
  asio::post(srv_->io, [w] {
    if (auto tb = w.lock()) tb->StartRound();
  });
}

// Returns 0 for an unknown event or account.
int64_t Tournaments::Stack(int32_t id, int64_t account) {
  Tournament* t = Get(id);
  TourEntrant* e = t ? t->Find(account) : nullptr;
  return e ? e->stack : 0;
}

// Applies a round's chip changes to the entrants' stacks, but only if every row is an entrant and
// the deltas sum to zero (+300 and -300, say). Otherwise nothing changes and it returns false.
bool Tournaments::Settle(int32_t id, const std::vector<SeatSettlement>& rows) {
  Tournament* t = Get(id);
  if (!t) return false;
  int64_t sum = 0;
  for (const auto& r : rows) {
    if (!t->Find(r.account)) return false;
    sum += r.delta;
  }
  if (sum != 0) return false;  // stacks only move between the seats
  for (const auto& r : rows) t->Find(r.account)->stack += r.delta;
  return true;
}

// Runs after a round at a tournament table. It counts the round, places entrants whose stack ran
// out and finishes the event when at most one is left. Otherwise it breaks this table up, or marks
// it idle and rebalances, and then starts rounds at idle tables with two or more players.
void Tournaments::RoundOver(int32_t id, int64_t table_no) {
  Tournament* t = Get(id);
  auto table = TableOf(table_no);
  if (!t || !table) return;
  ++t->rounds;
  // Eliminations: every seat without chips, the lowest places first (a smaller stack
  // before the round's loss ranks lower; equal ones by seat).
  std::vector<std::pair<int, TourEntrant*>> out;
  for (const auto& [seat, account] : table->SeatedAccounts()) {
    TourEntrant* e = t->Find(account);
    if (e && e->rank == 0 && e->stack <= 0) out.emplace_back(seat, e);
  }
  // Each one takes the current Remaining() as its rank before its own rank is set. With 6 left and
  // two out, they get 6 and 5, in the order SeatedAccounts lists them.
  for (const auto& [seat, e] : out) Place(*t, *e, t->Remaining(), table.get(), seat);
  if (t->Remaining() <= 1) {
    table->SendToPlayers(VXMsg_tournament_end{});
    for (auto& e : t->entrants) {
      if (e.rank != 0) continue;
      auto at = TableOf(e.table);
      int seat = -1;
      if (at)
        for (const auto& [s, account] : at->SeatedAccounts())
          if (account == e.account.id) seat = s;
      // Every unplaced survivor gets rank 1, looked up at its recorded table. A missing table
      // gives a null table and seat -1.
      Place(*t, e, 1, at.get(), seat);
    }
    Finish(*t);
    return;
  }
  // Fewer tables once the players fit: this table breaks up into the others' free seats.
  const int remaining = t->Remaining();
  // Tables needed for the rest, rounded up: 7 left with kMaxSeats of 4 need 2.
  const size_t needed = static_cast<size_t>((remaining + kMaxSeats - 1) / kMaxSeats);
  std::vector<std::shared_ptr<Table>> others;
  for (int64_t no : t->tables)
    if (no != table_no)
      if (auto o = TableOf(no)) others.push_back(o);
  auto count = [](const Table& tb) { return static_cast<int>(tb.SeatedAccounts().size()); };
  if (needed < t->tables.size()) {
    // Idle tables first, the emptiest first.
    std::stable_sort(others.begin(), others.end(), [&](const auto& a, const auto& b) {
      const bool ia = t->idle.count(a->no()) > 0, ib = t->idle.count(b->no()) > 0;
      if (ia != ib) return ia;
      return count(*a) < count(*b);
    });
    // Each player moves to the first sorted table with a free seat, and the entrant's table number
    // follows the move.
    for (const auto& [seat, account] : table->SeatedAccounts()) {
      for (const auto& o : others) {
        const int free = o->FreeSeat();
        if (free < 0) continue;
        table->MoveEntrant(seat, *o, free);
        if (TourEntrant* e = t->Find(account)) e->table = o->no();
        break;
      }
    }
    srv_->TraceF("tournament %d: table %lld broken up, %d players left", t->Id(), static_cast<long long>(table_no),
                 remaining);
    // The emptied table is shut down and removed from the server, the event and the idle set.
    table->Shutdown();
    srv_->tables.erase(table_no);
    t->tables.erase(std::remove(t->tables.begin(), t->tables.end(), table_no), t->tables.end());
    t->idle.erase(table_no);
  } else {
    // A table left with one player takes one from a table that just finished its round
    // with more than two.
    t->idle.insert(table_no);
    // Only idle tables take players, and moves stop once the other table has two or this one would
    // drop to two. For example, 4 here and 1 at an idle table: one player moves, leaving 3 and 2.
    for (const auto& o : others) {
      if (!t->idle.count(o->no())) continue;
      while (count(*o) < 2 && count(*table) > 2) {
        const auto seated = table->SeatedAccounts();
        const int free = o->FreeSeat();
        if (free < 0) break;
        // The last listed seat moves each time, with the list read again before each move.
        table->MoveEntrant(seated.back().first, *o, free);
        if (TourEntrant* e = t->Find(seated.back().second)) e->table = o->no();
      }
    }
  }
  // Every idle table that can play starts its next round.
  const std::set<int64_t> idle = t->idle;
  // Iterates over a copy, because StartRoundAt erases from t->idle.
  for (int64_t no : idle) {
    auto tb = TableOf(no);
    if (tb && count(*tb) >= 2) StartRoundAt(*t, *tb);
  }
  Push(*t);
}

// ---------------------------------------------------------------------------------------
// Requests.

void Tournaments::Reply(const ConnPtr& c, uint16_t id, int32_t refusal, const Tournament* t, const Account* a) {
  // A refusal is int32 0 and then the code. Success is 1, two zeros, the account's rubies and
  // chips after the change, and then the event record.
  Packet r(id);
  if (refusal != 0 || !t || !a) {
    r.WriteInt32(0);
    r.WriteInt32(refusal);
    c->Send(r);
    return;
  }
  r.WriteInt32(1);
  r.WriteInt32(0);  // skipped
  r.WriteInt32(0);  // outcome: done
  r.WriteInt32(a->rubies);
  r.WriteInt64(a->chips);
  r.WriteBytes(t->record.raw, sizeof(t->record.raw));
  c->Send(r);
}

// Registers the connection's account. Checks run in order: event and account exist, event open,
// not entered, room left, balance. The store then takes the fee, and a store failure is reported
// as a short balance.
void Tournaments::OnRegister(const ConnPtr& c, int32_t id) {
  Tournament* t = Get(id);
  auto a = srv_->store.FindById(c->account);
  int32_t refusal = 0;
  if (!t || !a)
    refusal = kNoSuchEvent;
  else if (t->record.Status() != kOpen)
    refusal = kStarted;
  else if (t->Find(a->id))
    refusal = kEnteredAlready;
  else if (static_cast<int32_t>(t->entrants.size()) >= t->tpl.capacity)
    refusal = kFull;
  else if (a->chips < t->tpl.fee)
    refusal = kFeeOverBalance;
  std::optional<Account> after;
  if (refusal == 0) {
    after = srv_->store.TourEnter(id, a->id, t->tpl.fee);
    if (!after) refusal = kFeeOverBalance;
  }
  if (refusal != 0) {
    srv_->TraceF("tournament %d: registration of account %lld refused (%d)", id, static_cast<long long>(c->account),
                 refusal);
    Reply(c, VX_PROTOCOL_TOURNAMENT_REGIST, refusal, nullptr, nullptr);
    return;
  }
  AddEntrant(*t, *after, false);
  srv_->TraceF("tournament %d: account %lld registered (fee %lld)", id, static_cast<long long>(a->id),
               static_cast<long long>(t->tpl.fee));
  Reply(c, VX_PROTOCOL_TOURNAMENT_REGIST, 0, t, &*after);
  Push(*t);
  // A full sit-and-go begins at once. Its first human player arms the bot fill, unless bots
  // already fill alone.
  if (t->SitAndGo()) {
    if (static_cast<int32_t>(t->entrants.size()) >= t->tpl.capacity)
      Begin(*t);
    else if (t->record.EntrantsFirst() == 1 && !srv_->cfg.tour_bots_alone)
      ArmBotFill(*t);  // the first player: bots come after the delay
  }
}

// Withdraws an entry while the event is still open. The store refunds the fee, and a refund
// failure is reported as kNotEntered.
void Tournaments::OnCancel(const ConnPtr& c, int32_t id) {
  Tournament* t = Get(id);
  TourEntrant* e = t ? t->Find(c->account) : nullptr;
  int32_t refusal = 0;
  if (!t)
    refusal = kNoSuchEvent;
  else if (!e)
    refusal = kNotEntered;
  else if (t->record.Status() != kOpen)
    refusal = kStarted;
  std::optional<Account> after;
  if (refusal == 0) {
    after = srv_->store.TourRefund(id, c->account);
    if (!after) refusal = kNotEntered;
  }
  if (refusal != 0) {
    Reply(c, VX_PROTOCOL_TOURNAMENT_CANCEL, refusal, nullptr, nullptr);
    return;
  }
  t->entrants.erase(std::remove_if(t->entrants.begin(), t->entrants.end(),
                                   [&](const TourEntrant& x) { return x.account.id == c->account; }),
                    t->entrants.end());
  UpdateCounts(*t);
  srv_->TraceF("tournament %d: account %lld cancelled, fee refunded", id, static_cast<long long>(c->account));
  Reply(c, VX_PROTOCOL_TOURNAMENT_CANCEL, 0, t, &*after);
  // A sit-and-go nobody waits for any more stops calling the bots.
  if (t->SitAndGo() && t->record.EntrantsFirst() == 0 && !srv_->cfg.tour_bots_alone) t->timer.cancel();
  Push(*t);
}

// Seats the connection at its table in a running event. A connection already at that table and
// seat is accepted again; otherwise it must be at no table and Rejoin must succeed. A refusal
// sends an empty enter reply.
void Tournaments::OnEnter(const ConnPtr& c, int32_t id) {
  Tournament* t = Get(id);
  TourEntrant* e = t ? t->Find(c->account) : nullptr;
  std::shared_ptr<Table> table = e && e->rank == 0 ? TableOf(e->table) : nullptr;
  int seat = -1;
  if (table)
    for (const auto& [s, account] : table->SeatedAccounts())
      if (account == c->account) seat = s;
  const bool back = table && c->table == table && c->seat == seat;
  if (!table || seat < 0 || (!back && (c->table || !table->Rejoin(c, seat)))) {
    srv_->TraceF("tournament %d: table entry of account %lld refused", id, static_cast<long long>(c->account));
    SendRecord(c, VXMsg_room_enter_reply{});
    return;
  }
  c->table = table;
  c->seat = seat;
  auto a = srv_->store.FindById(c->account);
  VXMsg_room_enter_reply r;
  r.result = 1;
  r.room = table->room();
  if (a) FillUserInfo(*a, r.user_info);
  r.ignored = static_cast<int32_t>(table->no());
  SendRecord(c, r);
  // The table's tournament and the whole table: the client asks for neither.
  VXMsg_tournament_table tt;
  tt.info = t->record;
  tt.progress = Progress(*t);
  SendRecord(c, tt);
  table->SendTableInfo(c, 0);
  srv_->TraceF("tournament %d: account %lld at table %lld seat %d", id, static_cast<long long>(c->account),
               static_cast<long long>(table->no()), seat);
}

// Lists open and playing events: the count first, then each record. Both passes use the same test,
// so the count matches the records.
void Tournaments::OnList(const ConnPtr& c) {
  Packet r(VX_PROTOCOL_TOURNAMENT_LIST);
  int32_t n = 0;
  for (const auto& [id, t] : events_)
    if (t->record.Status() == kOpen || t->record.Status() == kPlaying) ++n;
  r.WriteInt32(n);
  for (const auto& [id, t] : events_)
    if (t->record.Status() == kOpen || t->record.Status() == kPlaying)
      r.WriteBytes(t->record.raw, sizeof(t->record.raw));
  c->Send(r);
}

void Tournaments::OnFinished(const ConnPtr& c, int32_t limit) {
  // Between 1 and 50 finished events are read.
  const auto rows = srv_->store.TourFinished(std::clamp(limit, 1, 50));
  Packet r(VX_PROTOCOL_TOURNAMENT_LIST);
  for (int i = 0; i < 4; ++i) r.WriteInt32(0);
  r.WriteInt32(static_cast<int32_t>(rows.size()));
  for (const auto& rec : rows) r.WriteBytes(rec.data(), rec.size());
  c->Send(r);
}

// Builds rows for the stored places. A place whose account no longer loads is left out, and the
// count matches the rows sent.
void Tournaments::OnRanking(const ConnPtr& c, int32_t id) {
  const auto places = srv_->store.TourRanking(id);
  Packet r(VX_PROTOCOL_TOURNAMENT_RANKING);
  std::vector<VXType_tournament_result> rows;
  for (const auto& p : places) {
    auto a = srv_->store.FindById(p.account);
    if (a) rows.push_back(TourResultRow(*a, p.rank, p.prize, p.rubies));
  }
  r.WriteInt32(static_cast<int32_t>(rows.size()));
  for (const auto& row : rows) r.WriteBytes(row.raw, sizeof(row.raw));
  c->Send(r);
}

void Tournaments::OnDetails(const ConnPtr& c, int32_t id) {
  // Find only knows events still in events_, so an unknown or retired event gets int32 0.
  const Tournament* t = Find(id);
  Packet r(VX_PROTOCOL_TOURNAMENT_DETAILS);
  if (!t) {
    r.WriteInt32(0);
    c->Send(r);
    return;
  }
  std::string text;
  char line[200];
  // Gives a heading such as "SNG 0000042".
  std::snprintf(line, sizeof(line), "%s %07d\n", t->SitAndGo() ? "SNG" : "MTT", t->Id());
  text += line;
  std::snprintf(line, sizeof(line), "Entry fee: %lld chips. Places: %d.\n", static_cast<long long>(t->tpl.fee),
                t->tpl.capacity);
  text += line;
  std::snprintf(line, sizeof(line), "Every entrant starts with %lld tournament chips; the stake starts at %lld",
                static_cast<long long>(srv_->cfg.tour_stack), static_cast<long long>(std::max<int64_t>(50, srv_->cfg.tour_stake)));
  text += line;
  std::snprintf(line, sizeof(line), " and doubles every %d rounds.\n", std::max(1, srv_->cfg.tour_level_rounds));
  text += line;
  std::snprintf(line, sizeof(line), "Prizes are paid to %d places from the pool of all entry fees.\n",
                VXTournamentPrizes::Rows(t->record));
  text += line;
  r.WriteInt32(1);
  r.WriteInt32(0);
  r.WriteInt32(0);
  // On success: 1, two zeros, then the text's length and its bytes.
  r.WriteInt32(static_cast<int32_t>(text.size()));
  r.WriteBytes(text.data(), text.size());
  c->Send(r);
}

// Events in which the account has an entrant not yet placed, open events included.
std::vector<const Tournament*> Tournaments::Registrations(int64_t account) const {
  std::vector<const Tournament*> out;
  for (const auto& [id, t] : events_)
    for (const auto& e : t->entrants)
      if (e.account.id == account && e.rank == 0) out.push_back(t.get());
  return out;
}

// The id of a playing event where the account is unplaced and still has a table, or 0.
int32_t Tournaments::PlayingIn(int64_t account) const {
  for (const auto& [id, t] : events_) {
    if (t->record.Status() != kPlaying) continue;
    for (const auto& e : t->entrants)
      if (e.account.id == account && e.rank == 0 && e.table != 0) return id;
  }
  return 0;
}

const Tournament* Tournaments::Find(int32_t id) const {
  auto it = events_.find(id);
  return it == events_.end() ? nullptr : it->second.get();
}

Tournament* Tournaments::Get(int32_t id) {
  auto it = events_.find(id);
  return it == events_.end() ? nullptr : it->second.get();
}

// ---------------------------------------------------------------------------------------
// Pushes and notices.

VXType_tournament_progress Tournaments::Progress(const Tournament& t) const {
  VXType_tournament_progress p;
  p.Put(0, t.Remaining());
  p.Put(4, static_cast<int32_t>(t.tables.size()));
  p.Put(8, 1);  // shown
  // The level as LevelStake computes it: rounds divided by rounds per level.
  p.Put(12, t.rounds / std::max(1, srv_->cfg.tour_level_rounds));  // the level
  p.Put64(16, LevelStake(t));
  p.Put(28, VXTournamentPrizes::Rows(t.record));  // paid places
  p.Put(44, t.rounds);
  return p;
}

// Sends the record and progress to every open, logged-in tournament connection. Nothing is sent if
// the packet cannot be built.
void Tournaments::Push(const Tournament& t) {
  VXMsg_tournament_table m;
  m.info = t.record;
  m.progress = Progress(t);
  Packet p;
  if (!Build_Packet(m, p)) return;
  for (const auto& [account, w] : srv_->online[static_cast<int>(Role::kTour)]) {
    auto c = w.lock();
    if (!c || !c->open() || !c->logged_in) continue;
    auto copy = std::make_unique<Packet>(p);
    c->Send(*copy);
  }
}

// The first key in events_, or the next id to be issued when no event is live.
int32_t Tournaments::LowestValidId() const {
  return events_.empty() ? last_id_ + 1 : events_.begin()->first;
}

void Tournaments::NotifyEntrants(const Tournament& t) {
  VXMsg_tournament_notice n;
  n.record = t.record;
  n.lowest_valid_id = LowestValidId();
  Packet p;
  if (!Build_Packet(n, p)) return;
  // Only human entrants not yet placed receive the notice.
  for (const auto& e : t.entrants)
    if (!e.bot && e.rank == 0) srv_->SendToAccount(e.account.id, p);
}

}  // namespace tsrv
