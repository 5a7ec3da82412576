/*
 * Queues tasks and runs them on a later pass: Post appends under the mutex and asks for a frame,
 * and Run swaps the whole queue out and calls the tasks outside the lock, so a task that posts
 * again is run by the next Run.
 */
#include "app/GameAfterFrame.h"

#include <mutex>
#include <vector>

#include "framework/FrameDemand.h"

namespace {
std::mutex g_lock;
std::vector<std::function<void()>> g_tasks;
}  // namespace

void GameAfterFrame::Post(std::function<void()> task) {
  if (!task) return;
  std::lock_guard<std::mutex> guard(g_lock);
  g_tasks.push_back(std::move(task));
  // Posted work changes what is shown (a dialog, a logout): the pass that runs it draws.
  FrameDemand::Invalidate();
}

size_t GameAfterFrame::Run() {
  std::vector<std::function<void()>> tasks;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_tasks.empty()) return 0;
    tasks.swap(g_tasks);
  }
  for (auto& task : tasks) task();
  return tasks.size();
}

size_t GameAfterFrame::Pending() {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_tasks.size();
}

void GameAfterFrame::Clear() {
  // The dropped tasks are destroyed when this vector leaves scope, after the lock is released.
  std::vector<std::function<void()>> dropped;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    dropped.swap(g_tasks);
  }
}
