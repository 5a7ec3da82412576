#pragma once
// The event loops the bot-only tables are shared out over, one thread each (one per core
// by default), beside the server's main loop that keeps the connections, the players'
// tables and the master and service exchanges. A table, its timers and its bots belong
// to one loop, so a table's state needs no lock.
//
// Threads: the constructor, Start and Join are called by the thread that owns the server;
// Stop from any thread. io(i) and rng(i) belong to loop i's thread once it runs (before
// Start, the owner may use them to set tables up).
#include <asio.hpp>

#include <cstdint>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace tsrv {

class TableLoops {
 public:
  // `n` loops (0: one per core); the random numbers of loop i are seeded from `seed`.
  TableLoops(int n, uint64_t seed);
  ~TableLoops();
  TableLoops(const TableLoops&) = delete;
  TableLoops& operator=(const TableLoops&) = delete;

  size_t size() const { return loops_.size(); }
  asio::io_context& io(size_t i) { return loops_[i]->io; }
  std::mt19937_64& rng(size_t i) { return loops_[i]->rng; }

  void Start();  // a thread runs each loop until Stop
  void Stop();   // thread-safe: every loop returns
  void Join();   // waits for the threads (after Stop)

 private:
  struct Loop {
    asio::io_context io{1};  // one thread runs it (other threads only post to it)
    std::mt19937_64 rng;
    std::thread thread;
  };
  std::vector<std::unique_ptr<Loop>> loops_;
};

}  // namespace tsrv
