#pragma once
// One table of a game server: its seats (players and bots), the round in play, the turns
// the server plays (bots, players out of time or gone), and the settlement of each round.
// A table belongs to one event loop (`io`): its timers, its bots' turns and the results
// of its rounds (from the round writer) all run there, so its state needs no lock. Every
// method is called on that loop's thread only. A table of players and a tournament's
// table run on the server's main loop beside their connections; a bot-only table may run
// on a loop of its own (TableLoops). Timers hold the table weakly.
#include <asio.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "Bot.h"
#include "Connection.h"
#include "RoundWriter.h"
#include "Rules.h"
#include "Store.h"
#include "Wire.h"

namespace tsrv {

constexpr int kPointTarget = 1000;

struct SeatSlot {
  enum Kind { kEmpty, kHuman, kBot } kind = kEmpty;
  Account account;
  std::weak_ptr<Connection> conn;
  bool autoplay = false;  // a player who left mid-round; the server plays the seat
  bool leaving = false;   // free the seat when the round ends
  bool held = false;      // the player's connection dropped: the seat waits for a rejoin
  Clock::time_point held_until{};
  int ready = 0;
  int points = 0;          // point-game total
  int plus = 0, minus = 0;
  int64_t settlement = 0;
};

class Table : public std::enable_shared_from_this<Table> {
 public:
  // A table on the server's main loop, dealing with the server's random numbers.
  Table(Server::Impl* srv, int64_t no, int64_t stake, int game_type, bool bots_only);
  // A table on loop `io`, dealing with `rng` (both that loop's alone).
  Table(Server::Impl* srv, asio::io_context& io, std::mt19937_64& rng, int64_t no, int64_t stake,
        int game_type, bool bots_only);

  int64_t no() const { return no_; }
  int64_t stake() const { return stake_; }
  int game_type() const { return game_type_; }
  bool bots_only() const { return bots_only_; }
  // A tournament's table (0: none): the tournament seats and moves its entrants, sets the
  // stake, plays on the tournament's stacks instead of the balances, and decides what
  // follows each round (Tournaments.cpp).
  int32_t tour_id() const { return tour_id_; }
  void SetTournament(int32_t id) {
    tour_id_ = id;
    room_.Put(20, id);
  }
  void SetStake(int64_t stake) {
    stake_ = stake;
    room_.SetStake(stake);
  }
  // A tournament's entrant at `seat`: a player (its seat held and played by the server
  // until it comes to the table) or a bot. Then seen by the others.
  void SeatEntrant(int seat, const Account& a, bool bot);
  // Moves the player at `seat` to `to`'s free seat `to_seat`, connection and all; the
  // others at both tables see it.
  void MoveEntrant(int seat, Table& to, int to_seat);
  // Takes the entrant at `seat` off the table (eliminated); its connection leaves the table.
  void Unseat(int seat);
  // Every seated account and its seat.
  std::vector<std::pair<int, int64_t>> SeatedAccounts() const;
  int FreeSeat() const;
  // Sends `m` to every player at the table.
  template <class M>
  void SendToPlayers(const M& m) {
    EachViewer([&](int, const ConnPtr& c) { SendRecord(c, m); });
  }
  const VXType_room_info& room() const { return room_; }
  int state() const { return room_.TableState(); }
  int humans() const {
    int n = 0;
    for (const auto& s : seats_)
      if (s.kind == SeatSlot::kHuman && !s.leaving) ++n;
    return n;
  }
  size_t bot_index = 0;  // position in the bot-table statistics

  int SeatHuman(const ConnPtr& c, const Account& a);
  void SeatBot(int seat, const Account& a);
  // A new table with its first player: the bots come (at once or one by one) and the
  // start countdown runs.
  void Open();
  // A second player joins: a free seat, or a bot's seat while the table waits. The seat,
  // -1 when there is none.
  int Join(const ConnPtr& c, const Account& a);
  // The 205 leave: the seat is given up (played to the end of a round in progress).
  void Leave(int seat);
  // The player's connection dropped: the seat is held for a rejoin (played meanwhile).
  void Drop(int seat);
  // The seat held for `account`, -1 none.
  int HeldSeat(int64_t account) const;
  // Seats `c` back at its held seat; false when none is held for it.
  bool Rejoin(const ConnPtr& c, int seat);
  // Frees held seats whose grace period is over (between rounds).
  void ExpireHeld();
  // Table-side services of a seated player.
  void OnChat(int seat, const std::string& text);
  void OnEmoticon(int seat, int set, int number);
  void OnItemAttack(const ConnPtr& c, int to_all, int target, int item);
  void OnCardChange(const ConnPtr& c, const std::vector<int>& codes);
  // A report of the player at `target` (during a round), the host's kick of the player at
  // `target` (between rounds), and a seat shown again after its player's picture changed
  // (TableSocial.cpp).
  void OnReport(const ConnPtr& c, int target);
  void OnKick(const ConnPtr& c, int target);
  void RefreshSeat(int64_t account);
  void SendTableInfo(const ConnPtr& c, int mode);
  void OnReady(int seat, int value);
  void OnMove(const ConnPtr& c, Packet& p);
  void StartRound();
  void Shutdown() {
    closed_ = true;
    timer_.cancel();
    turn_timer_.cancel();
    seat_timer_.cancel();
  }

 private:
  void SetState(int s) { room_.SetTableState(s); }
  int HostSeat() const;
  uint32_t RoundMask() const;
  VXType_turn_info Turn() const;
  VXType_table_status Status(int elapsed_ms) const;
  VXType_seat_state SeatView(int s) const;
  // Seat `s` as `viewer` sees it: the hand hidden unless it is the viewer's or `reveal`;
  // the user number only in the viewer's own block.
  std::unique_ptr<GameVXPlayer> Player(int s, int viewer, bool reveal) const;
  void FillPlayer(GameVXPlayer& out, int s, int viewer, bool reveal) const;
  // True when a player's connection watches the table (a bot-only table has none, and
  // builds no messages).
  bool HasViewers() const {
    for (const auto& s : seats_)
      if (s.kind == SeatSlot::kHuman && !s.conn.expired()) return true;
    return false;
  }
  template <class F>
  void EachViewer(F f) {
    for (int v = 0; v < kMaxSeats; ++v) {
      if (seats_[v].kind != SeatSlot::kHuman) continue;
      auto c = seats_[v].conn.lock();
      if (c && c->open() && c->table.get() == this) f(v, c);
    }
  }
  void BeginTurnNotice();
  void ScheduleTurn();
  void RunServerTurn(int seat, uint64_t token);
  bool Apply(int seat, const BotMove& mv, bool from_player);
  void SendRefusal(const ConnPtr& c, int action);
  void EndRound();
  // The round's result, once the round writer committed it (or a tournament settled it):
  // the seats' new balances, the result and the accounts to the players.
  void FinishRound(SettledRound& r);
  void AfterResult();
  void BackToWaiting();
  void ArmAutoStart();
  void Later(int ms, void (Table::*fn)());
  void SeatNextBot();
  int BotsWanted() const;
  void RestartCountdown();
  void SendSeatToOthers(int seat);
  void DealRound(uint32_t mask);
  void TraceMove(int seat, const BotMove& mv, const MoveOutcome& o, bool by_server);
  void TraceRefusal(int seat, int action, const char* why);

  Server::Impl* srv_;
  asio::io_context& io_;
  std::mt19937_64& rng_;
  int64_t no_;
  int64_t stake_;
  int32_t tour_id_ = 0;
  // Started and ended by the server alone (bots only, or a tournament's table).
  bool server_run() const { return bots_only_ || tour_id_ > 0; }
  int game_type_;
  bool bots_only_;
  bool closed_ = false;
  VXType_room_info room_;
  std::array<SeatSlot, kMaxSeats> seats_{};
  Game game_;
  int first_seat_ = 0;
  Clock::time_point turn_started_ = Clock::now();
  uint64_t turn_token_ = 0;
  asio::steady_timer timer_;
  asio::steady_timer turn_timer_;
  asio::steady_timer seat_timer_;  // bots seated one by one
  Clock::time_point wait_started_ = Clock::now();  // the start countdown of a waiting table
  int rounds_dealt_ = 0;
  RoundScore last_score_{};
  BotMove bot_move_;  // the server's next move, its card list reused from move to move
  std::set<int64_t> kicked_;  // accounts kicked from this table: they never sit here again
};

// Refuses a move (ok 0) of `action`.
void SendMoveRefusal(const ConnPtr& c, int action);

}  // namespace tsrv
