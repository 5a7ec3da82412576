#pragma once
// The one thread that writes the rounds' results. A table hands it the end of a round and
// plays on (a turn never waits for the disk); the writer settles every round queued since
// its last commit in one transaction (each round in a savepoint of its own, so one that
// fails changes nothing and the others stand) and only after that commit hands each table
// its result, on the table's own event loop: a result a player sees is already durable.
//
// Threads: Submit may be called from any thread (the tables' loops); the writer's Store
// belongs to the writer thread alone; each `done` runs on the executor its round named.
// Start and Stop are called by the thread that owns the server.
#include <asio.hpp>

#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Rewards.h"
#include "Rules.h"
#include "Store.h"

namespace tsrv {

// A round as its table ends it: who sat, the score, and the room's stake.
struct RoundToSettle {
  int64_t table = 0;
  int64_t stake = 0;
  uint32_t mask = 0;  // the seats that played the round
  RoundScore score;
  std::array<int64_t, kMaxSeats> accounts{};
  std::array<bool, kMaxSeats> players{};  // seats of players (not bots): missions are paid
};

// What came of it.
struct SettledRound {
  bool settled = false;                         // false: nothing was written
  std::array<int64_t, kMaxSeats> delta{};       // chips each seat won or lost
  std::array<Store::SettledRow, kMaxSeats> row{};  // the seat's account row after it
  // The players' whole accounts after the round and its missions (bots: none).
  std::array<std::optional<Account>, kMaxSeats> account;
  std::array<std::vector<MissionDue>, kMaxSeats> paid;  // missions the round completed
};

class RoundWriter {
 public:
  using Done = std::function<void(SettledRound&)>;
  RoundWriter() = default;
  ~RoundWriter() { Stop(); }
  RoundWriter(const RoundWriter&) = delete;
  RoundWriter& operator=(const RoundWriter&) = delete;

  // Opens the writer's own connection to the database and starts the thread.
  bool Start(const std::string& db_path, int64_t start_chips, std::string* error);
  // Queues a round; `done` is posted to `ex` once the round's transaction committed (or
  // failed). Never blocks on the disk.
  void Submit(const RoundToSettle& round, asio::any_io_executor ex, Done done);
  // Settles what is queued, then ends the thread. Results posted to loops that no longer
  // run are dropped with those loops (the rounds are written all the same).
  void Stop();

  // Statistics: transactions committed and rounds in them.
  uint64_t groups() const;
  uint64_t rounds() const;

 private:
  struct Job {
    RoundToSettle round;
    asio::any_io_executor ex;
    Done done;
  };
  void Loop();
  // One round inside the open group transaction.
  void SettleOne(const RoundToSettle& r, SettledRound* out);

  Store store_;  // the writer thread's
  bool broken_ = false;  // the writer thread's: a unit of the open group could not be undone
  std::thread thread_;
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::vector<Job> queue_;  // under mu_
  bool stopping_ = false;   // under mu_
  uint64_t groups_ = 0, rounds_ = 0;  // under mu_
};

}  // namespace tsrv
