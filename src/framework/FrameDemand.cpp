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
// The same for the decorations.
uint32_t g_ambient_at = 0;
bool g_ambient_set = false;
int g_ambient_depth = 0;  // AmbientScope

void KeepEarliest(uint32_t ms, uint32_t* at, bool* set) {
  if (ms == FrameDemand::kNever) return;
  const uint32_t when = GetTickMs() + ms;
  if (!*set || static_cast<int32_t>(when - *at) < 0) *at = when;
  *set = true;
}

uint32_t LeftUntil(uint32_t at, uint32_t now) {
  const int32_t left = static_cast<int32_t>(at - now);
  return left <= 0 ? 0u : static_cast<uint32_t>(left);
}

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
  if (g_ambient_depth > 0) AmbientIn(ms);
  else KeepEarliest(ms, &g_due_at, &g_due_set);
}

FrameDemand::AmbientScope::AmbientScope() { ++g_ambient_depth; }
FrameDemand::AmbientScope::~AmbientScope() { --g_ambient_depth; }

void FrameDemand::AmbientIn(uint32_t ms) {
  if (ms == kNever) return;
  // On a common grid of kAmbientGridMs, so that decorations asking at different phases
  // share their frames rather than adding theirs up.
  const uint32_t when = GetTickMs() + ms;
  const uint32_t late = (kAmbientGridMs - when % kAmbientGridMs) % kAmbientGridMs;
  const uint32_t at = when + late;
  if (!g_ambient_set || static_cast<int32_t>(at - g_ambient_at) < 0) g_ambient_at = at;
  g_ambient_set = true;
}

uint32_t FrameDemand::DueIn(uint32_t now, bool ambient) {
  if (g_dirty.load()) return 0;
  uint32_t in = g_due_set ? LeftUntil(g_due_at, now) : kNever;
  if (ambient && g_ambient_set) {
    const uint32_t a = LeftUntil(g_ambient_at, now);
    if (a < in) in = a;
  }
  return in;
}

void FrameDemand::FrameBegun() {
  g_dirty.store(false);
  g_due_set = false;
  g_ambient_set = false;
}

int FrameDemand::WakeHandle() { return WakeDescriptor(); }

void FrameDemand::ClearWake() {
  // The descriptor is emptied before the flag drops. A wake that comes before the drop
  // found the flag up and wrote nothing, but its work was posted before it, and the pass
  // that follows this call runs it; a wake after the drop writes again. Dropping the flag
  // first would let a wake between the two leave the flag up over an empty descriptor,
  // and every later wake would then write nothing.
  const int fd = WakeDescriptor();
  if (fd >= 0) {
    uint64_t value;
    while (read(fd, &value, sizeof value) > 0) {
    }
  }
  g_wake_pending.store(false);
}

void FrameDemand::Reset() {
  FrameBegun();
  ClearWake();
}
