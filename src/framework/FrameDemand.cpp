#include "framework/FrameDemand.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "framework/Clock.h"

namespace {

std::atomic<bool> g_dirty{false};
std::atomic<bool> g_wake_pending{false};
// The earliest time a drawn thing asked for, as a tick (valid while g_due_set).
uint32_t g_due_at = 0;
bool g_due_set = false;

int WakeDescriptor() {
  // Created on first use, kept for the life of the process.
  static const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  return fd;
}

}  // namespace

void FrameDemand::Invalidate() {
  g_dirty.store(true);
  Wake();
}

void FrameDemand::Wake() {
  // One write per wait is enough: the loop clears the flag when it empties the descriptor.
  if (g_wake_pending.exchange(true)) return;
  const int fd = WakeDescriptor();
  if (fd < 0) return;
  const uint64_t one = 1;
  ssize_t r;
  do {
    r = write(fd, &one, sizeof one);
  } while (r < 0 && errno == EINTR);
}

void FrameDemand::ChangeIn(uint32_t ms) {
  if (ms == kNever) return;
  const uint32_t at = GetTickMs() + ms;
  if (!g_due_set || static_cast<int32_t>(at - g_due_at) < 0) g_due_at = at;
  g_due_set = true;
}

uint32_t FrameDemand::DueIn(uint32_t now) {
  if (g_dirty.load()) return 0;
  if (!g_due_set) return kNever;
  const int32_t left = static_cast<int32_t>(g_due_at - now);
  return left <= 0 ? 0u : static_cast<uint32_t>(left);
}

void FrameDemand::FrameBegun() {
  g_dirty.store(false);
  g_due_set = false;
}

int FrameDemand::WakeHandle() { return WakeDescriptor(); }

void FrameDemand::ClearWake() {
  // The flag first: a wake that comes after it writes again, so none is lost.
  g_wake_pending.store(false);
  const int fd = WakeDescriptor();
  if (fd < 0) return;
  uint64_t value;
  while (read(fd, &value, sizeof value) > 0) {
  }
}

void FrameDemand::Reset() {
  FrameBegun();
  ClearWake();
}
