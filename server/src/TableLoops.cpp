/*
 * Builds a fixed set of event loops, each with its own seeded random generator, runs one thread
 * per loop, and stops and joins them. The destructor does both of the last two.
 */
#include "TableLoops.h"

#include <algorithm>

namespace tsrv {

TableLoops::TableLoops(int n, uint64_t seed) {
  if (n <= 0) n = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  for (int i = 0; i < n; ++i) {
    auto l = std::make_unique<Loop>();
    // Each loop's seed is `seed` plus i times a fixed step, so every loop gets its own seed from
    // the one value.
    l->rng.seed(seed + static_cast<uint64_t>(i) * 0x9E3779B97F4A7C15ull);
    loops_.push_back(std::move(l));
  }
}

TableLoops::~TableLoops() {
  Stop();
  Join();
}

void TableLoops::Start() {
  for (auto& l : loops_) {
    if (l->thread.joinable()) continue;
    Loop* loop = l.get();
    loop->thread = std::thread([loop] {
      auto guard = asio::make_work_guard(loop->io);
      loop->io.run();
    });
  }
}

void TableLoops::Stop() {
  for (auto& l : loops_) l->io.stop();
}

void TableLoops::Join() {
  // A loop thread cannot join itself, so a Join that runs on one of the loop threads skips that
  // thread.
  for (auto& l : loops_)
    if (l->thread.joinable() && l->thread.get_id() != std::this_thread::get_id()) l->thread.join();
}

}  // namespace tsrv
