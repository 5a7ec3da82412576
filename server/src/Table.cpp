/*
 * Runs one card table: up to kMaxSeats seats of humans, bots or nothing, rounds dealt into game_,
 * and every change sent as records to each viewer. A round goes from waiting (state 1) to playing
 * (2), scored (3) and ranking (4), then back to waiting. StartRound, EndRound, FinishRound,
 * AfterResult and BackToWaiting step through these states, and the later steps are scheduled
 * through weak pointers so that a closed or destroyed table is skipped. Ordinary rounds are
 * settled by the server's round writer off this loop; tournament rounds are settled at once
 * against tournament stacks. Seats can be held for a dropped player, filled by bots on a timer, or
 * moved between tables by a tournament.
 */
#include "Table.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ServerImpl.h"
#include "framework/Log.h"
#include "net/messages/VXTableMessages.h"

namespace tsrv {

// Uses the server's own io_context and random engine; the other constructor takes them as separate
// arguments.
Table::Table(Server::Impl* srv, int64_t no, int64_t stake, int game_type, bool bots_only)
    : Table(srv, srv->io, srv->rng, no, stake, game_type, bots_only) {}

Table::Table(Server::Impl* srv, asio::io_context& io, std::mt19937_64& rng, int64_t no, int64_t stake,
             int game_type, bool bots_only)
    : srv_(srv), io_(io), rng_(rng), no_(no), stake_(stake), game_type_(game_type), bots_only_(bots_only),
      timer_(io), turn_timer_(io), seat_timer_(io) {
  // The table's address: 0, the table number and the table key (the number again).
  room_.Put(0, 0);
  room_.SetTableNumber(static_cast<int32_t>(no));
  room_.SetTableKey(static_cast<int32_t>(no));
  room_.SetGameType(game_type);
  room_.SetTurnSeconds(srv->cfg.turn_seconds);
  room_.SetSeats(kMaxSeats);
  room_.SetPointTarget(kPointTarget);
  room_.SetStake(stake);
  // A new table starts out waiting for players (state 1).
  SetState(1);
}

// The host is the first human who is not leaving; failing that, any occupied seat, so a table of
// bots still has one; -1 for an empty table. For example, a bot at 0 and a human at 2 give host 2.
int Table::HostSeat() const {
  for (int s = 0; s < kMaxSeats; ++s)
    if (seats_[s].kind == SeatSlot::kHuman && !seats_[s].leaving) return s;
  for (int s = 0; s < kMaxSeats; ++s)
    if (seats_[s].kind != SeatSlot::kEmpty) return s;
  return -1;
}

// Bit s is set for each occupied seat; for example, seats 0, 1 and 3 filled give 0b1011 = 11.
uint32_t Table::RoundMask() const {
  uint32_t m = 0;
  for (int s = 0; s < kMaxSeats; ++s)
    if (seats_[s].kind != SeatSlot::kEmpty) m |= 1u << s;
  return m;
}

VXType_turn_info Table::Turn() const {
  VXType_turn_info t;  // direction 1
  t.SetHostSeat(HostSeat());
  // Outside play there is no turn seat, sent as -1.
  t.SetTurnSeat(state() == 2 ? game_.turn_seat() : -1);
  // The seat of the last turn (the stock ran out) stages its moves from the start.
  t.SetAutoStageSeat(state() == 2 ? game_.forced_seat() : -1);
  // The mission stays visible from the deal through the result and ranking states.
  t.SetMission(state() >= 2 ? game_.mission_value() : 0);
  // The round's mission card, so that a client entering mid-round knows it too (0: none;
  // card 0 is never the mission card).
  t.SetMissionCard(state() >= 2 ? game_.mission_card() : 0);
  return t;
}

VXType_table_status Table::Status(int elapsed_ms) const {
  VXType_table_status st;
  st.room = room_;
  st.turn_start = static_cast<uint32_t>(elapsed_ms);  // on the wire: time used of the turn
  st.stock_taken = state() >= 2 ? game_.stock_used() : 0;
  st.turn = Turn();
  return st;
}

VXType_seat_state Table::SeatView(int s) const {
  VXType_seat_state v;
  const SeatSlot& slot = seats_[s];
  v.SetSeat(s);
  v.SetPoints(slot.points);
  v.SetReady(slot.ready);
  // Keeps -1 when the seat has no play data in this round.
  v.SetDrawnTurnId(-1);
  v.SetPlusPoints(slot.plus);
  v.SetMinusPoints(slot.minus);
  v.SetSettlement(slot.settlement);
  // Play data is read only for seats in the current round's mask and only after a deal.
  if (state() >= 2 && (game_.seats_mask() & (1u << s))) {
    const SeatPlay& p = game_.seat(s);
    v.SetTurnId(p.turn_id);
    v.SetDrawnTurnId(p.drawn_turn_id);
    for (int i = 0; i < VXType_seat_state::kFirstCounters; ++i) v.SetFirstCounter(i, p.counters[i]);
    for (int i = 0; i < VXType_seat_state::kSecondCounters; ++i) v.SetSecondCounter(i, p.penalties[i]);
    if (state() == 2 && game_.turn_seat() == s)
      v.SetTurnStart(static_cast<uint32_t>(Elapsed(turn_started_)));  // time used so far
  } else if (state() <= 1 && s == HostSeat() && !server_run()) {
    // The host's start countdown: the time it has run.
    v.SetTurnStart(static_cast<uint32_t>(Elapsed(wait_started_)));
  }
  return v;
}

// Returns the block FillPlayer builds, owned by the caller.
std::unique_ptr<GameVXPlayer> Table::Player(int s, int viewer, bool reveal) const {
  auto pl = std::make_unique<GameVXPlayer>();
  FillPlayer(*pl, s, viewer, reveal);
  return pl;
}

void Table::FillPlayer(GameVXPlayer& out, int s, int viewer, bool reveal) const {
  const SeatSlot& slot = seats_[s];
  GameVXPlayer* pl = &out;
  // Only the viewer's own block carries its user number.
  if (viewer == s)
    FillUserInfo(slot.account, pl->profile);
  else
    FillPublicUserInfo(slot.account, pl->profile);
  pl->seat = SeatView(s);
  pl->status = slot.account.streak;
  // A seat plays only from the deal on and only if its bit is in the round mask; otherwise its
  // hand goes out empty and no melds are sent.
  bool playing = state() >= 2 && (game_.seats_mask() & (1u << s));
  static const std::vector<int> kNone;
  // The hand is masked unless the caller asks to reveal it or the viewer is the seat itself;
  // EndRound reveals every hand this way.
  FillHand(pl->hand, playing ? game_.seat(s).hand : kNone, s, !(reveal || viewer == s));
  if (playing) FillMelds(*pl, game_.seat(s).melds);
}

// Takes the lowest empty seat and starts from a fresh slot, so nothing of a former occupant
// remains; -1 when full. Unlike Join, it never displaces a bot and sends nothing.
int Table::SeatHuman(const ConnPtr& c, const Account& a) {
  int seat = -1;
  for (int s = 0; s < kMaxSeats && seat < 0; ++s)
    if (seats_[s].kind == SeatSlot::kEmpty) seat = s;
  if (seat < 0) return -1;
  seats_[seat] = SeatSlot{};
  seats_[seat].kind = SeatSlot::kHuman;
  seats_[seat].account = a;
  seats_[seat].conn = c;
  return seat;
}

// Bots are ready from the start; the caller passes an in-range seat, which is overwritten whatever
// it held.
void Table::SeatBot(int seat, const Account& a) {
  seats_[seat] = SeatSlot{};
  seats_[seat].kind = SeatSlot::kBot;
  seats_[seat].account = a;
  seats_[seat].ready = 1;
}

void Table::SendTableInfo(const ConnPtr& c, int mode) {
  VXMsg_table_info m;
  // Any mode other than 2 is sent as 0. Mode 2 carries only the stock count, while mode 0 carries
  // the whole status with the time the current turn has used.
  m.mode = mode == 2 ? 2 : 0;
  bool running = state() == 2;
  if (m.mode == 2)
    m.status.stock_taken = running ? game_.stock_used() : 0;
  else
    m.status = Status(running ? Elapsed(turn_started_) : 0);
  static const std::vector<TableCard> kEmpty;
  // Before a deal the pile is sent empty.
  FillDeck(m.pile, GameVXCardDeck::KIND_PLAIN, 0, 0, state() >= 2 ? game_.pile() : kEmpty, 0);
  for (int s = 0; s < kMaxSeats; ++s) {
    if (seats_[s].kind == SeatSlot::kEmpty) continue;
    m.entries[m.entry_count].seat = s;
    // Each block is built for the receiving connection's seat, so only that viewer's own hand and
    // user number are shown.
    m.entries[m.entry_count].player = Player(s, c->seat, false);
    ++m.entry_count;
  }
  SendRecord(c, m);
}

// Runs fn later on this table through a weak pointer, so a table destroyed or closed meanwhile is
// skipped. With ms <= 0 it is posted to run soon on io_. Otherwise timer_ is used, and
// expires_after cancels any wait already pending on it, so a newer Later replaces an older one.
void Table::Later(int ms, void (Table::*fn)()) {
  std::weak_ptr<Table> w = shared_from_this();
  if (ms <= 0) {
    asio::post(io_, [w, fn] {
      if (auto t = w.lock())
        if (!t->closed_) (t.get()->*fn)();
    });
    return;
  }
  timer_.expires_after(std::chrono::milliseconds(ms));
  timer_.async_wait([w, fn](const asio::error_code& ec) {
    // An aborted wait, from timer_.cancel or a newer expires_after, does nothing.
    if (ec) return;
    if (auto t = w.lock())
      if (!t->closed_) (t.get()->*fn)();
  });
}

// Tables of bots start a round at once; others start only when auto_start_ms is positive, or else
// when the host asks.
void Table::ArmAutoStart() {
  if (bots_only_) {
    Later(0, &Table::StartRound);
    return;
  }
  if (srv_->cfg.auto_start_ms > 0) Later(srv_->cfg.auto_start_ms, &Table::StartRound);
}

void Table::OnReady(int seat, int value) {
  // A tournament's rounds are dealt by the tournament alone.
  if (state() > 1 || tour_id_ > 0) return;
  if (value == 1) {
    seats_[seat].ready = 1;
    VXMsg_game_ready_event e;
    e.seat = seat;
    EachViewer([&](int, const ConnPtr& c) { SendRecord(c, e); });
    RestartCountdown();  // as the client restarts the host's countdown on every ready
    return;
  }
  // A ready value of 0 from the host starts the round, but only when every other occupied seat is
  // at ready 1; a seat still at 0 makes the host's request do nothing.
  if (value == 0 && seat == HostSeat()) {
    for (int s = 0; s < kMaxSeats; ++s)
      if (s != seat && seats_[s].kind != SeatSlot::kEmpty && seats_[s].ready != 1) return;
    StartRound();
  }
}

void Table::StartRound() {
  // Guards against repeat calls, such as an auto-start timer firing after the host has already
  // started.
  if (closed_ || state() == 2) return;
  uint32_t mask = RoundMask();
  int n = 0;
  for (int s = 0; s < kMaxSeats; ++s)
    if (mask & (1u << s)) ++n;
  // A round needs at least two occupied seats.
  if (n < 2) return;
  if (!server_run()) {
    // A table whose players are all away (held seats) waits for one of them to come back.
    bool present = false;
    for (const auto& slot : seats_)
      if (slot.kind == SeatSlot::kHuman && !slot.held && !slot.leaving) present = true;
    if (!present) return;
  }
  // Stops the pending auto start, so the countdown timer is idle during the round.
  timer_.cancel();
  for (auto& s : seats_) {
    if (s.kind == SeatSlot::kEmpty) continue;
    // Ready 2 marks the seats as in the round; last round's shown points and settlement are
    // cleared.
    s.ready = 2;
    s.plus = s.minus = 0;
    s.settlement = 0;
  }
  // If the seat due to begin is no longer occupied, the host begins.
  if (!(mask & (1u << first_seat_))) first_seat_ = HostSeat();
  seat_timer_.cancel();
  DealRound(mask);
  SetState(2);
  turn_started_ = Clock::now();
  // The mission card travels as the first pile card.
  std::vector<TableCard> pile;
  pile.push_back(TableCard{game_.mission_card(), -1, 0});
  pile.insert(pile.end(), game_.pile().begin(), game_.pile().end());
  // Each viewer gets its own message because the player blocks depend on the viewer's seat.
  EachViewer([&](int v, const ConnPtr& c) {
    VXMsg_game_start m;
    m.status = Status(0);
    FillDeck(m.pile, GameVXCardDeck::KIND_PLAIN, 0, 0, pile, 0);
    for (int s = 0; s < kMaxSeats; ++s) {
      if (!(mask & (1u << s))) continue;
      m.entries[m.entry_count].seat = s;
      m.entries[m.entry_count].player = Player(s, v, false);
      ++m.entry_count;
    }
    SendRecord(c, m);
  });
  BeginTurnNotice();
}

void Table::EndRound() {
  // Only a running round can end. State 3 is set before scoring so that FinishRound, which
  // requires it, accepts the result.
  if (state() != 2) return;
  turn_timer_.cancel();
  ++turn_token_;
  SetState(3);
  // Every hand is shown before the result.
  if (HasViewers()) {
    VXMsg_table_info shown;
    shown.mode = 2;
    shown.status.stock_taken = game_.stock_used();
    FillDeck(shown.pile, GameVXCardDeck::KIND_PLAIN, 0, 0, game_.pile(), 0);
    for (int s = 0; s < kMaxSeats; ++s) {
      if (!(game_.seats_mask() & (1u << s))) continue;
      shown.entries[shown.entry_count].seat = s;
      shown.entries[shown.entry_count].player = Player(s, -1, true);  // one copy for every viewer
      ++shown.entry_count;
    }
    EachViewer([&](int, const ConnPtr& c) { SendRecord(c, shown); });
  }

  RoundScore sc = game_.Score();
  // Kept for FinishRound, which may run later from the writer's callback.
  last_score_ = sc;
  const uint32_t mask = game_.seats_mask();
  if (tour_id_ == 0) {
    // The round writer settles the round off this loop; the result follows its commit.
    RoundToSettle r;
    r.table = no_;
    r.stake = stake_;
    r.mask = mask;
    r.score = sc;
    for (int s = 0; s < kMaxSeats; ++s) {
      if (!(mask & (1u << s))) continue;
      r.accounts[s] = seats_[s].account.id;
      r.players[s] = !seats_[s].account.is_bot;
    }
    std::weak_ptr<Table> w = shared_from_this();
    // The callback runs on io_'s executor and holds only a weak pointer, so a table that is closed
    // or gone by the commit gets no result.
    srv_->writer.Submit(r, io_.get_executor(), [w](SettledRound& done) {
      if (auto t = w.lock())
        if (!t->closed_) t->FinishRound(done);
    });
    return;
  }
  // A tournament's round moves its stacks (the balances are not touched), at once.
  SettledRound r;
  // The settlement is computed against each seat's tournament stack, not its chip balance.
  std::array<int64_t, 4> bal{};
  for (int s = 0; s < kMaxSeats; ++s)
    if (mask & (1u << s)) bal[s] = srv_->TourStack(tour_id_, seats_[s].account.id);
  std::array<int64_t, 4> delta = SettleChips(sc, mask, stake_, bal);
  std::vector<SeatSettlement> rows;
  for (int s = 0; s < kMaxSeats; ++s) {
    if (!(mask & (1u << s))) continue;
    const bool dark = s == sc.winner && (sc.end_kind == 1 || sc.end_kind == 3);
    rows.push_back(SeatSettlement{seats_[s].account.id, delta[s], sc.total[s], s == sc.winner, dark,
                                  s == sc.winner && sc.end_kind == 3});
  }
  r.settled = srv_->TourSettle(tour_id_, rows);
  // The deltas are kept only when the stacks were written, so a failed settlement shows 0 for
  // every seat.
  if (r.settled) r.delta = delta;
  for (int s = 0; s < kMaxSeats; ++s)
    if (mask & (1u << s)) r.account[s] = srv_->store.FindById(seats_[s].account.id);
  FinishRound(r);
}

void Table::FinishRound(SettledRound& r) {
  // A result arriving when the table is no longer in state 3 is ignored.
  if (state() != 3) return;
  const RoundScore& sc = last_score_;
  const uint32_t mask = game_.seats_mask();
  const bool settled = r.settled;
  if (!settled) srv_->Count(&ServerStats::settle_failures);
  const std::array<int64_t, 4>& delta = r.delta;  // all 0 when not settled
  for (int s = 0; s < kMaxSeats; ++s)
    for (const MissionDue& m : r.paid[s])
      srv_->TraceF("mission %d paid to account %lld: %lld chips, %d rubies", m.type,
                   static_cast<long long>(seats_[s].account.id), static_cast<long long>(m.reward.chips),
                   m.reward.rubies);
  if (srv_->cfg.log_level >= 3) {
    std::string line;
    for (int s = 0; s < kMaxSeats; ++s) {
      if (!(mask & (1u << s))) continue;
      char part[160];
      std::snprintf(part, sizeof(part), "; seat %d account %lld total %d chips %+lld", s,
                    static_cast<long long>(seats_[s].account.id), sc.total[s], static_cast<long long>(delta[s]));
      line += part;
    }
    srv_->TraceF("table %lld round %s: winner %d, end kind %d%s", static_cast<long long>(no_),
                 settled ? "settled" : "not settled", sc.winner, sc.end_kind, line.c_str());
  }
  bool target_reached = false;
  for (int s = 0; s < kMaxSeats; ++s) {
    if (!(mask & (1u << s))) continue;
    SeatSlot& slot = seats_[s];
    slot.plus = sc.plus[s];
    slot.minus = sc.minus[s];
    slot.settlement = delta[s];
    // A returned account replaces the slot's copy whole; without one, the settled row's columns
    // are copied, and an unsettled round leaves the account as it was.
    if (r.account[s]) {
      slot.account = std::move(*r.account[s]);
    } else if (settled) {
      // A bot: the columns the settlement changed.
      const Store::SettledRow& row = r.row[s];
      slot.account.chips = row.chips;
      slot.account.streak = row.streak;
      slot.account.games = row.games;
      slot.account.wins = row.wins;
      slot.account.dark_knocks = row.dark_knocks;
      slot.account.dark_colour_knocks = row.dark_colour_knocks;
    }
    // Game type 0 keeps no running points. Other types add each round total, and when any seat
    // reaches kPointTarget every seat's points reset after the result is sent.
    if (game_type_ != 0) {
      slot.points += sc.total[s];
      if (slot.points >= kPointTarget) target_reached = true;
    }
  }
  if (HasViewers()) {
    // Ranks: by round total, the winner first.
    std::array<int, kMaxSeats> order{};
    size_t n = 0;
    for (int s = 0; s < kMaxSeats; ++s)
      if (mask & (1u << s)) order[n++] = s;
    // stable_sort keeps seat order among equal totals; for example, winner 2 with seats 0 and 1
    // both at 10 gives the order 2, 0, 1.
    std::stable_sort(order.begin(), order.begin() + n, [&](int a, int b) {
      if ((a == sc.winner) != (b == sc.winner)) return a == sc.winner;
      return sc.total[a] > sc.total[b];
    });
    VXMsg_game_result result;
    // The result header: the table number and the end kind (the client skips these bytes).
    const int32_t table_no = static_cast<int32_t>(no_), end_kind = sc.end_kind;
    // Both values are copied in host byte order.
    std::memcpy(result.header, &table_no, 4);
    std::memcpy(result.header + 4, &end_kind, 4);
    result.winner_seat = sc.winner;
    for (int s = 0; s < kMaxSeats; ++s) {
      result.settlement[s] = delta[s];
      result.kept[s] = sc.total[s];
      result.plus_points[s] = sc.plus[s];
      result.minus_points[s] = sc.minus[s];
    }
    for (size_t k = 0; k < n; ++k)
      result.rows[result.row_count++] = {static_cast<int32_t>(k), order[k], seats_[order[k]].account.streak};
    EachViewer([&](int, const ConnPtr& c) {
      SendRecord(c, result);
      // The new balance for the lobby.
      SendAccountBlock(c, kMsgAccountUpdate, seats_[c->seat].account);
      srv_->SendMissionNotices(c, r.paid[c->seat], seats_[c->seat].account);
    });
  }
  if (target_reached)
    for (auto& s : seats_) s.points = 0;
  // The winner begins the next round; with no winner (-1), the seat after the last first seat
  // begins.
  first_seat_ = sc.winner >= 0 ? sc.winner : game_.NextSeat(first_seat_);
  {
    // The stats are shared under stats_mu, and waiters on stats_cv are woken after each round; the
    // bot table counter is bounds-checked on bot_index.
    std::lock_guard<std::mutex> lk(srv_->stats_mu);
    if (settled) srv_->stats.rounds += 1;
    if (bots_only_ && bot_index < srv_->stats.bot_table_rounds.size())
      srv_->stats.bot_table_rounds[bot_index] += 1;
  }
  srv_->stats_cv.notify_all();
  // The ranking follows after result_ms.
  Later(srv_->cfg.result_ms, &Table::AfterResult);
}

void Table::AfterResult() {
  SetState(4);
  EachViewer([&](int, const ConnPtr& c) { SendRecord(c, VXMsg_game_ranking{}); });
  Later(srv_->cfg.ranking_ms, &Table::BackToWaiting);
}

void Table::BackToWaiting() {
  EachViewer([&](int, const ConnPtr& c) { SendRecord(c, VXMsg_game_result_close{}); });
  if (tour_id_ > 0) {
    // The tournament eliminates, moves players and starts the next round.
    SetState(1);
    // Every seat is left ready, so that the tournament's next round need not wait for anyone.
    for (auto& s : seats_)
      if (s.kind != SeatSlot::kEmpty) s.ready = 1;
    srv_->TourRoundOver(tour_id_, no_);
    return;
  }
  // Players who left during the round give their seats up now; a dropped player's seat
  // stays held until its grace period ends.
  for (int s = 0; s < kMaxSeats; ++s) {
    SeatSlot& slot = seats_[s];
    if (slot.kind == SeatSlot::kHuman && (slot.leaving || (slot.autoplay && !slot.held))) slot = SeatSlot{};
  }
  // Without humans, a table that is not for bots only closes and leaves the server's map, and
  // returns at once.
  if (!bots_only_ && humans() == 0) {
    Shutdown();
    srv_->tables.erase(no_);
    return;
  }
  SetState(1);
  for (auto& s : seats_) {
    if (s.kind == SeatSlot::kEmpty) continue;
    // Bots and held seats are ready so they never block the host; humans who are present must
    // ready again.
    s.ready = (s.kind == SeatSlot::kBot || s.held) ? 1 : 0;
  }
  wait_started_ = Clock::now();
  EachViewer([&](int, const ConnPtr& c) { SendTableInfo(c, 0); });
  ArmAutoStart();
  if (BotsWanted() > 0) SeatNextBot();  // seats a second player left free are filled again
}

void Table::Leave(int seat) {
  SeatSlot& slot = seats_[seat];
  // Only human seats leave; bots and empty seats are ignored.
  if (slot.kind != SeatSlot::kHuman) return;
  if (tour_id_ > 0) {
    // A tournament seat stays the entrant's: the server plays it until it comes back.
    Drop(seat);
    return;
  }
  if (state() >= 2) {
    // The round goes on: the server plays the seat and settles it at the end.
    slot.autoplay = true;
    slot.leaving = true;
    slot.held = false;
    slot.conn.reset();
    // If it was this seat's turn, the turn is rescheduled at once for the server to play instead
    // of waiting out the player's clock.
    if (state() == 2 && game_.turn_seat() == seat) {
      turn_timer_.cancel();
      ++turn_token_;
      ScheduleTurn();
    }
    return;
  }
  // Before a deal the seat empties at once.
  slot = SeatSlot{};
  if (humans() == 0 && !bots_only_) {
    Shutdown();
    srv_->tables.erase(no_);
    return;
  }
  // The seat is free for another player; the others see it empty, and a bot takes it.
  SendSeatToOthers(seat);
  if (BotsWanted() > 0) SeatNextBot();
}

void Table::Drop(int seat) {
  SeatSlot& slot = seats_[seat];
  if (slot.kind != SeatSlot::kHuman) return;
  slot.conn.reset();
  slot.autoplay = true;  // the server plays the seat while it is held
  slot.held = true;
  // For example, seat_grace_ms of 30000 holds the seat for 30 s from now; ExpireHeld frees it
  // after that.
  slot.held_until = Clock::now() + std::chrono::milliseconds(srv_->cfg.seat_grace_ms);
  if (state() <= 1) slot.ready = 1;  // a held seat never keeps the host from starting
  srv_->TraceF("table %lld seat %d held for account %lld (%d ms)", static_cast<long long>(no_), seat,
               static_cast<long long>(slot.account.id), srv_->cfg.seat_grace_ms);
  // As in Leave, the turn is rescheduled so that autoplay takes it straight away.
  if (state() == 2 && game_.turn_seat() == seat) {
    turn_timer_.cancel();
    ++turn_token_;
    ScheduleTurn();
  }
}

// -1 when the account holds no seat at this table.
int Table::HeldSeat(int64_t account) const {
  for (int s = 0; s < kMaxSeats; ++s)
    if (seats_[s].kind == SeatSlot::kHuman && seats_[s].held && seats_[s].account.id == account) return s;
  return -1;
}

bool Table::Rejoin(const ConnPtr& c, int seat) {
  if (seat < 0 || seat >= kMaxSeats) return false;
  SeatSlot& slot = seats_[seat];
  // Only the same account may take back a held human seat.
  if (slot.kind != SeatSlot::kHuman || !slot.held || slot.account.id != c->account) return false;
  slot.conn = c;
  slot.held = false;
  slot.autoplay = false;
  slot.leaving = false;
  // The account is reread so that changes made elsewhere show; if the read fails, the old copy
  // stays.
  if (auto fresh = srv_->store.FindById(slot.account.id)) slot.account = *fresh;
  if (state() <= 1) {
    // Coming back before a deal, the player must ready again, and the host countdown restarts.
    slot.ready = 0;
    RestartCountdown();
  }
  if (state() == 2 && game_.turn_seat() == seat) {
    // The player takes the turn over with a whole turn limit.
    turn_timer_.cancel();
    ++turn_token_;
    turn_started_ = Clock::now();
    ScheduleTurn();
  }
  return true;
}

// Tournament seats are never expired; they stay held for the entrant.
void Table::ExpireHeld() {
  const auto now = Clock::now();
  bool freed = false;
  for (int s = 0; s < kMaxSeats; ++s) {
    SeatSlot& slot = seats_[s];
    if (slot.kind != SeatSlot::kHuman || !slot.held || now < slot.held_until || tour_id_ > 0) continue;
    srv_->TraceF("table %lld seat %d no longer held for account %lld", static_cast<long long>(no_), s,
                 static_cast<long long>(slot.account.id));
    // During a round the seat cannot be emptied; it plays on and is given up in BackToWaiting.
    if (state() >= 2) {
      slot.held = false;
      slot.leaving = true;  // given up when the round ends
    } else {
      slot = SeatSlot{};
      freed = true;
      SendSeatToOthers(s);
    }
  }
  if (freed && humans() == 0 && !bots_only_) {
    Shutdown();
    srv_->tables.erase(no_);  // the caller keeps its own reference
    return;
  }
  // Seats that were freed are offered to bots.
  if (freed && BotsWanted() > 0) SeatNextBot();
}

int Table::BotsWanted() const {
  int bots = 0, empty = 0;
  for (const auto& s : seats_) {
    if (s.kind == SeatSlot::kBot) ++bots;
    if (s.kind == SeatSlot::kEmpty) ++empty;
  }
  // bots_per_table is clamped to 1 through 3. For example, a want of 2 with one bot seated and
  // three seats empty gives 1, and no empty seat gives 0.
  const int want = std::clamp(srv_->cfg.bots_per_table, 1, 3);
  return std::min(empty, std::max(0, want - bots));
}

void Table::Open() {
  wait_started_ = Clock::now();
  // All bot seats are filled in one pass; SeatBot sends nothing, so no seat notices go out here.
  if (srv_->cfg.bot_seat_ms <= 0) {
    // Every bot at once, before the player asks for the table.
    while (BotsWanted() > 0) {
      auto b = srv_->store.Bot(srv_->NextBot());
      // Stops when the store has no bot to give, so the loop cannot spin.
      if (!b) break;
      for (int s = 0; s < kMaxSeats; ++s)
        if (seats_[s].kind == SeatSlot::kEmpty) {
          SeatBot(s, *b);
          break;
        }
    }
  } else {
    // Otherwise bots arrive one at a time on seat_timer_.
    SeatNextBot();
  }
  ArmAutoStart();
}

void Table::SeatNextBot() {
  if (srv_->cfg.bot_seat_ms <= 0) {
    // Bots at once (between rounds, into seats a player left).
    bool any = false;
    // Only while waiting. BotsWanted is 0 on a full table, so seat is never -1 inside the loop.
    while (state() <= 1 && BotsWanted() > 0) {
      auto b = srv_->store.Bot(srv_->NextBot());
      if (!b) break;
      int seat = -1;
      for (int s = 0; s < kMaxSeats && seat < 0; ++s)
        if (seats_[s].kind == SeatSlot::kEmpty) seat = s;
      SeatBot(seat, *b);
      SendSeatToOthers(seat);
      any = true;
    }
    if (any) RestartCountdown();
    return;
  }
  // Each firing seats one bot and rearms for the next, so bots appear bot_seat_ms apart.
  std::weak_ptr<Table> w = shared_from_this();
  seat_timer_.expires_after(std::chrono::milliseconds(srv_->cfg.bot_seat_ms));
  seat_timer_.async_wait([w](const asio::error_code& ec) {
    if (ec) return;
    auto t = w.lock();
    // Rechecks on firing, since the table may have closed, started a round or filled meanwhile.
    if (!t || t->closed_ || t->state() > 1 || t->BotsWanted() <= 0) return;
    auto b = t->srv_->store.Bot(t->srv_->NextBot());
    if (!b) return;
    int seat = -1;
    for (int s = 0; s < kMaxSeats && seat < 0; ++s)
      if (t->seats_[s].kind == SeatSlot::kEmpty) seat = s;
    t->SeatBot(seat, *b);
    t->srv_->TraceF("table %lld seat %d: bot %lld seated", static_cast<long long>(t->no_), seat,
                    static_cast<long long>(b->id));
    // The players see the bot sit down, then get ready.
    t->SendSeatToOthers(seat);
    VXMsg_game_ready_event e;
    e.seat = seat;
    t->EachViewer([&](int, const ConnPtr& c) { SendRecord(c, e); });
    t->RestartCountdown();
    if (t->BotsWanted() > 0) t->SeatNextBot();
  });
}

void Table::RestartCountdown() {
  // No countdown while a round is on or while server_run() is true.
  if (server_run() || state() > 1) return;
  wait_started_ = Clock::now();
  ArmAutoStart();
}

// The seat's own viewer is skipped. An emptied seat has no player block, so the others get the
// whole table; otherwise they get just that seat's block, built for each viewer.
void Table::SendSeatToOthers(int seat) {
  EachViewer([&](int v, const ConnPtr& c) {
    if (v == seat) return;
    if (seats_[seat].kind == SeatSlot::kEmpty) {
      SendTableInfo(c, 0);  // a seat emptied: the whole table again
      return;
    }
    VXMsg_table_player m;
    m.mode = 0;
    m.seat = seat;
    FillPlayer(m.player, seat, v, false);
    SendRecord(c, m);
  });
}

int Table::Join(const ConnPtr& c, const Account& a) {
  // Kicked accounts cannot take a seat at this table again.
  if (kicked_.count(a.id)) return -1;
  int seat = -1;
  for (int s = 0; s < kMaxSeats && seat < 0; ++s)
    if (seats_[s].kind == SeatSlot::kEmpty) seat = s;
  // Before a deal, a full table lets a human replace the lowest bot; during a round only empty
  // seats count.
  if (seat < 0 && state() <= 1)
    for (int s = 0; s < kMaxSeats && seat < 0; ++s)
      if (seats_[s].kind == SeatSlot::kBot) seat = s;  // a bot gives its seat up
  if (seat < 0) return -1;
  seats_[seat] = SeatSlot{};
  seats_[seat].kind = SeatSlot::kHuman;
  seats_[seat].account = a;
  seats_[seat].conn = c;
  SendSeatToOthers(seat);
  RestartCountdown();
  return seat;
}

void Table::DealRound(uint32_t mask) {
  const ServerConfig& cfg = srv_->cfg;
  game_.set_stock_limit(cfg.stock_cards);
  std::vector<int> pack;
  // Configured deals are used in order, and the last one repeats once they run out; for example, 3
  // deals with rounds_dealt_ at 5 use deals[2].
  if (!cfg.deals.empty()) {
    pack = cfg.deals[std::min(static_cast<size_t>(rounds_dealt_), cfg.deals.size() - 1)];
  } else {
    pack.resize(kDeckSize);
    for (int i = 0; i < kDeckSize; ++i) pack[i] = i;
    std::shuffle(pack.begin(), pack.end(), rng_);
  }
  // Complete a short pack with the cards it lacks, in ascending order.
  std::vector<bool> have(kDeckSize, false);
  std::vector<int> full;
  full.reserve(kDeckSize);
  // Duplicates and codes IsCard rejects are dropped; for example, a pack {5, 5, 1} becomes 5, 1
  // followed by every missing code in ascending order.
  for (int c : pack)
    if (IsCard(c) && !have[c]) {
      have[c] = true;
      full.push_back(c);
    }
  for (int c = 0; c < kDeckSize; ++c)
    if (!have[c]) full.push_back(c);
  int mission = cfg.mission_card;
  // A configured mission card that is negative, special or not a card is replaced.
  if (mission < 0 || mission == kSpecialClub2 || mission == kSpecialSpadeQ || !IsCard(mission)) {
    if (!cfg.deals.empty()) {
      // A fixed deal names a fixed mission card too: the pack's last ordinary card.
      for (auto it = full.rbegin(); it != full.rend(); ++it)
        if (*it != kSpecialClub2 && *it != kSpecialSpadeQ) {
          mission = *it;
          break;
        }
    } else {
      do {
        // Drawn again until it is neither of the two special cards.
        mission = static_cast<int>(rng_() % kDeckSize);
      } while (mission == kSpecialClub2 || mission == kSpecialSpadeQ);
    }
  }
  game_.StartWithPack(mask, first_seat_, full, mission);
  ++rounds_dealt_;
  if (cfg.log_level >= 3) {
    auto list = [](const std::vector<int>& v) {
      std::string out;
      for (int c : v) out += (out.empty() ? "" : ",") + std::to_string(c);
      return out;
    };
    std::string line;
    for (int s = 0; s < kMaxSeats; ++s)
      if (mask & (1u << s)) line += "; seat " + std::to_string(s) + " " + list(game_.seat(s).hand);
    std::vector<int> stock(game_.stock().rbegin(), game_.stock().rend());
    srv_->TraceF("table %lld round %d dealt: first seat %d%s; pile %d; mission %d; stock %s",
                 static_cast<long long>(no_), rounds_dealt_, game_.turn_seat(), line.c_str(),
                 game_.pile().empty() ? -1 : game_.pile().back().code, mission, list(stock).c_str());
  }
}

void Table::OnChat(int seat, const std::string& text) {
  if (seat < 0 || seat >= kMaxSeats || text.empty()) return;
  VXMsg_table_chat m;
  m.seat = seat;
  // snprintf cuts the text to the buffer and always terminates it.
  std::snprintf(m.text, sizeof(m.text), "%s", text.c_str());
  // Not to a player who has the speaker on its block list; everyone else hears it.
  const int64_t speaker = seats_[seat].account.id;
  EachViewer([&](int v, const ConnPtr& c) {
    // The speaker always gets its own line, whatever the block lists say.
    if (v == seat || !srv_->store.Blocks(seats_[v].account.id, speaker)) SendRecord(c, m);
  });
  srv_->TraceF("table %lld seat %d chat: %zu bytes", static_cast<long long>(no_), seat, text.size());
}

void Table::OnEmoticon(int seat, int set, int number) {
  VXMsg_table_emoticon m;
  m.seat = seat;
  m.emoticon = set;
  m.variant = number;
  EachViewer([&](int, const ConnPtr& c) { SendRecord(c, m); });
  srv_->TraceF("table %lld seat %d emoticon %d %d", static_cast<long long>(no_), seat, set, number);
}

void Table::OnItemAttack(const ConnPtr& c, int to_all, int target, int item) {
  const int seat = c->seat;
  auto refuse = [&](const char* why) {
    srv_->TraceF("table %lld seat %d item %d refused: %s", static_cast<long long>(no_), seat, item, why);
  };
  if (item < 0 || item > 11) return refuse("no such item");
  // The price grows with the targets: to_all counts every other occupied seat. For example,
  // item_price 100 with three others costs 300.
  int targets = 0;
  if (to_all) {
    for (int s = 0; s < kMaxSeats; ++s)
      if (s != seat && seats_[s].kind != SeatSlot::kEmpty) ++targets;
  } else if (target >= 0 && target < kMaxSeats && target != seat && seats_[target].kind != SeatSlot::kEmpty) {
    targets = 1;
  }
  if (targets == 0) return refuse("no target");
  const int64_t price = srv_->cfg.item_price * targets;
  // No returned balance means the charge failed, and the item is not sent.
  auto balance = srv_->store.Charge(seats_[seat].account.id, price, "table item");
  if (!balance) return refuse("not enough chips");
  // The slot's copy of the balance is kept in step with the store.
  seats_[seat].account.chips = *balance;
  VXMsg_table_item_attack m;
  m.to_all = to_all ? 1 : 0;
  m.seat = seat;
  m.target_seat = to_all ? -1 : target;
  m.item = item;
  m.chips = *balance;
  EachViewer([&](int, const ConnPtr& v) { SendRecord(v, m); });
  srv_->TraceF("table %lld seat %d item %d at %s: %lld chips, balance %lld", static_cast<long long>(no_), seat,
               item, to_all ? "everyone" : std::to_string(target).c_str(), static_cast<long long>(price),
               static_cast<long long>(*balance));
}

}  // namespace tsrv

namespace tsrv {

// A human entrant is seated held and ready, so that HeldSeat and Rejoin let the player take the
// seat over.
void Table::SeatEntrant(int seat, const Account& a, bool bot) {
  if (seat < 0 || seat >= kMaxSeats) return;
  if (bot) {
    SeatBot(seat, a);
  } else {
    seats_[seat] = SeatSlot{};
    seats_[seat].kind = SeatSlot::kHuman;
    seats_[seat].account = a;
    seats_[seat].autoplay = true;  // played by the server until the player comes
    seats_[seat].held = true;
    seats_[seat].ready = 1;
  }
  SendSeatToOthers(seat);
}

void Table::MoveEntrant(int seat, Table& to, int to_seat) {
  if (seat < 0 || seat >= kMaxSeats || to_seat < 0 || to_seat >= kMaxSeats) return;
  // The slot is copied with its account and connection and reset to ready with the round figures
  // cleared; only then is the old seat emptied.
  SeatSlot slot = seats_[seat];
  slot.ready = 1;
  slot.plus = slot.minus = 0;
  slot.settlement = 0;
  seats_[seat] = SeatSlot{};
  SendSeatToOthers(seat);
  to.seats_[to_seat] = slot;
  auto c = slot.conn.lock();
  // Only a connection still pointing at this table is moved; its table and seat are switched
  // before the whole new table is sent.
  if (c && c->table.get() == this) {
    c->table = to.shared_from_this();
    c->seat = to_seat;
    to.SendTableInfo(c, 0);  // the player's new table, whole
  }
  to.SendSeatToOthers(to_seat);
}

// A connection still bound here is detached first, then the seat is emptied and the others are
// told.
void Table::Unseat(int seat) {
  if (seat < 0 || seat >= kMaxSeats) return;
  auto c = seats_[seat].conn.lock();
  if (c && c->table.get() == this) {
    c->table.reset();
    c->seat = -1;
  }
  seats_[seat] = SeatSlot{};
  SendSeatToOthers(seat);
}

// Seat and account id pairs for each occupied seat, in seat order.
std::vector<std::pair<int, int64_t>> Table::SeatedAccounts() const {
  std::vector<std::pair<int, int64_t>> out;
  for (int s = 0; s < kMaxSeats; ++s)
    if (seats_[s].kind != SeatSlot::kEmpty) out.emplace_back(s, seats_[s].account.id);
  return out;
}

// The lowest empty seat, or -1 when the table is full.
int Table::FreeSeat() const {
  for (int s = 0; s < kMaxSeats; ++s)
    if (seats_[s].kind == SeatSlot::kEmpty) return s;
  return -1;
}

}  // namespace tsrv
