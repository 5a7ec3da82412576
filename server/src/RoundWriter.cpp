#include "RoundWriter.h"

#include "framework/Log.h"

namespace tsrv {

bool RoundWriter::Start(const std::string& db_path, int64_t start_chips, std::string* error) {
  if (!store_.Open(db_path, start_chips, error)) return false;
  thread_ = std::thread([this] { Loop(); });
  return true;
}

void RoundWriter::Submit(const RoundToSettle& round, asio::any_io_executor ex, Done done) {
  {
    std::lock_guard<std::mutex> lk(mu_);
    queue_.push_back(Job{round, std::move(ex), std::move(done)});
  }
  cv_.notify_one();
}

void RoundWriter::Stop() {
  {
    std::lock_guard<std::mutex> lk(mu_);
    if (!thread_.joinable()) return;
    stopping_ = true;
  }
  cv_.notify_one();
  thread_.join();
  store_.Close();
}

uint64_t RoundWriter::groups() const {
  std::lock_guard<std::mutex> lk(mu_);
  return groups_;
}

uint64_t RoundWriter::rounds() const {
  std::lock_guard<std::mutex> lk(mu_);
  return rounds_;
}

void RoundWriter::Loop() {
  std::vector<Job> jobs;
  std::vector<SettledRound> results;
  for (;;) {
    {
      std::unique_lock<std::mutex> lk(mu_);
      cv_.wait(lk, [&] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping, and everything is written
      jobs.swap(queue_);
    }
    // Every round queued meanwhile in one transaction: one commit (one write of the log)
    // for all of them.
    results.assign(jobs.size(), SettledRound{});
    if (store_.BeginGroup()) {
      broken_ = false;
      for (size_t i = 0; i < jobs.size() && !broken_; ++i) SettleOne(jobs[i].round, &results[i]);
      if (broken_) {
        // A unit could not be undone: nothing of the group may stay.
        store_.RollbackGroup();
        Log(LOG_WARNING, "[WARNING]: RoundWriter | a group of %zu rounds was rolled back", jobs.size());
        results.assign(jobs.size(), SettledRound{});
      } else if (!store_.CommitGroup()) {
        Log(LOG_WARNING, "[WARNING]: RoundWriter | a group of %zu rounds was rolled back", jobs.size());
        results.assign(jobs.size(), SettledRound{});
      }
    } else {
      Log(LOG_WARNING, "[WARNING]: RoundWriter | the database refused a group of %zu rounds", jobs.size());
    }
    {
      std::lock_guard<std::mutex> lk(mu_);
      ++groups_;
      rounds_ += jobs.size();
    }
    // Only now, with the rounds durable, do the tables hear of them.
    for (size_t i = 0; i < jobs.size(); ++i)
      asio::post(jobs[i].ex, [done = std::move(jobs[i].done), r = std::move(results[i])]() mutable { done(r); });
    jobs.clear();
  }
}

void RoundWriter::SettleOne(const RoundToSettle& r, SettledRound* out) {
  if (!store_.BeginUnit()) return;
  // The balances as stored now, in the same transaction as the writes, so a settlement
  // never drives anyone below zero.
  std::array<int64_t, kMaxSeats> bal{};
  bool ok = true;
  for (int s = 0; s < kMaxSeats && ok; ++s) {
    if (!(r.mask & (1u << s))) continue;
    auto chips = store_.ChipsIn(r.accounts[s]);
    ok = chips.has_value();
    if (ok) bal[s] = *chips;
  }
  std::array<int64_t, kMaxSeats> delta{};
  std::vector<SeatSettlement> rows;
  std::vector<Store::SettledRow> after;
  if (ok) {
    delta = SettleChips(r.score, r.mask, r.stake, bal);
    const RoundScore& sc = r.score;
    for (int s = 0; s < kMaxSeats; ++s) {
      if (!(r.mask & (1u << s))) continue;
      const bool dark = s == sc.winner && (sc.end_kind == 1 || sc.end_kind == 3);
      rows.push_back(SeatSettlement{r.accounts[s], delta[s], sc.total[s], s == sc.winner, dark,
                                    s == sc.winner && sc.end_kind == 3});
    }
    ok = store_.SettleIn(r.table, r.stake, rows, &after) && after.size() == rows.size();
  }
  if (!store_.EndUnit(ok)) {
    broken_ = true;
    return;
  }
  if (!ok) {
    Log(LOG_WARNING, "[WARNING]: Store::Settle | settlement of table %lld rolled back",
        static_cast<long long>(r.table));
    return;
  }
  out->settled = true;
  out->delta = delta;
  size_t k = 0;
  for (int s = 0; s < kMaxSeats; ++s) {
    if (!(r.mask & (1u << s))) continue;
    out->row[s] = after[k++];
    if (!r.players[s]) continue;
    // A player's missions the round completed are paid in a unit of their own: a payment
    // that fails leaves the settlement standing, as a separate transaction would.
    auto a = store_.FindById(r.accounts[s]);
    if (a && !a->is_bot) {
      const std::vector<MissionDue> due = MissionsDue(*a);
      if (!due.empty() && store_.BeginUnit()) {
        const bool paid = store_.PayMissionsIn(a->id, due, &out->paid[s]);
        if (!store_.EndUnit(paid)) {
          broken_ = true;
          return;
        }
        if (!paid) {
          out->paid[s].clear();
          Log(LOG_WARNING, "[WARNING]: Store::PayMissions | payment of account %lld rolled back",
              static_cast<long long>(a->id));
        } else if (!out->paid[s].empty()) {
          a = store_.FindById(a->id);
        }
      }
    }
    out->account[s] = std::move(a);
  }
}

}  // namespace tsrv
