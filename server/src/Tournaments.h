#pragma once
// The tournament server's events (RULES.md, "Tournaments"): sit-and-go events that start
// when full, with bots filling a waiting one after a delay, and scheduled multi-table
// events on a timetable. Entry fees are taken and refunded through the store, entrants
// play on tournament stacks at tables of their own, are moved between tables as the
// field thins, and each final place is paid from the pool by the shared prize table.
// Runs on the server's event loop.
#include <asio.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "Connection.h"
#include "Server.h"
#include "Store.h"
#include "net/messages/VXGlobalMessages.h"
#include "net/messages/VXTableRecords.h"

namespace tsrv {

class Table;

struct TourEntrant {
  Account account;
  bool bot = false;
  int64_t stack = 0;   // tournament chips
  int64_t table = 0;   // the table number while in play, 0 none
  int32_t rank = 0;    // the final place; 0 while in play
};

struct Tournament {
  explicit Tournament(asio::io_context& io) : timer(io) {}
  TourTemplate tpl;
  VXType_tournament_info record;
  std::vector<TourEntrant> entrants;
  std::vector<int64_t> tables;  // table numbers in play
  std::set<int64_t> idle;       // tables between rounds, waiting for players
  int rounds = 0;               // rounds finished at all its tables
  asio::steady_timer timer;     // bot fill, start time, seating

  int32_t Id() const { return record.TournamentId(); }
  bool SitAndGo() const { return tpl.kind >= 2; }
  TourEntrant* Find(int64_t account);
  int Remaining() const;
};

class Tournaments {
 public:
  explicit Tournaments(Server::Impl* srv) : srv_(srv) {}
  // The timetable's first events (and the fees of events a stopped server left back).
  void Start();
  void Stop();

  // Requests. Register, cancel and enter answer on the tournament server; the lists,
  // rankings and details are the service server's exchanges.
  void OnList(const ConnPtr& c);                  // 170, the lobby's form
  void OnFinished(const ConnPtr& c, int32_t limit);  // 170, the ranking scene's form
  void OnRanking(const ConnPtr& c, int32_t id);   // 171
  void OnDetails(const ConnPtr& c, int32_t id);   // 169
  void OnRegister(const ConnPtr& c, int32_t id);  // 200
  void OnCancel(const ConnPtr& c, int32_t id);    // 201
  void OnEnter(const ConnPtr& c, int32_t id);     // 204 naming a tournament
  // The registrations of `account` (172): tournaments open or in play where it is in.
  std::vector<const Tournament*> Registrations(int64_t account) const;
  // The tournament in play whose table holds `account`'s seat, 0 none.
  int32_t PlayingIn(int64_t account) const;

  // The tables' side.
  int64_t Stack(int32_t id, int64_t account);
  bool Settle(int32_t id, const std::vector<SeatSettlement>& rows);
  void RoundOver(int32_t id, int64_t table);

  const Tournament* Find(int32_t id) const;

  // The 52-byte progress record sent with the tournament record (199).
  VXType_tournament_progress Progress(const Tournament& t) const;

 private:
  Tournament* Get(int32_t id);
  void Open(const TourTemplate& tpl, int64_t start_time);
  void ArmStartTime(Tournament& t);
  void ArmBotFill(Tournament& t);
  void FillWithBots(Tournament& t, int32_t upto);
  bool AddEntrant(Tournament& t, const Account& a, bool bot);
  void UpdateCounts(Tournament& t);
  void Begin(Tournament& t);
  void Cancel(Tournament& t);
  void Place(Tournament& t, TourEntrant& e, int32_t rank, Table* at, int seat);
  void Finish(Tournament& t);
  void Retire(int32_t id);
  void StartRoundAt(Tournament& t, Table& table);
  int64_t LevelStake(const Tournament& t) const;
  std::shared_ptr<Table> TableOf(int64_t no) const;
  // 199 to every player on the tournament server; 168 to the event's registered players.
  void Push(const Tournament& t);
  void NotifyEntrants(const Tournament& t);
  void Reply(const ConnPtr& c, uint16_t id, int32_t refusal, const Tournament* t, const Account* a);
  int32_t LowestValidId() const;

  Server::Impl* srv_;
  std::map<int32_t, std::unique_ptr<Tournament>> events_;
  int32_t last_id_ = 0;
  std::vector<std::unique_ptr<asio::steady_timer>> schedule_;  // timetable lines waiting to open
};

// The 128-byte result row of a final place (171 rows, the 202 result block).
VXType_tournament_result TourResultRow(const Account& a, int32_t rank, int64_t chips, int32_t rubies);

}  // namespace tsrv
