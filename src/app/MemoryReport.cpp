/*
 * Gathers the report's figures: mallinfo2 for the heap, /proc/self/status for the resident and
 * peak sizes, and the texture counters. A signal only raises an atomic flag, and LogIfAsked turns
 * one raised flag into exactly one call to Log.
 */
#include "app/MemoryReport.h"

#include <malloc.h>
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "framework/Log.h"
#include "gfx/GLImageDecoder.h"
#include "gfx/GLTextureCache.h"

namespace {

std::atomic<int> g_asked{0};

// Does nothing beyond an atomic store: no logging or allocation runs inside the handler.
void OnSignal(int) { g_asked.store(1, std::memory_order_relaxed); }

// "VmRSS:" and "VmHWM:" of /proc/self/status, KiB.
void ReadStatus(long* resident, long* peak) {
  *resident = *peak = 0;
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return;
  char line[256];
  while (std::fgets(line, sizeof line, f)) {
    if (std::strncmp(line, "VmRSS:", 6) == 0) std::sscanf(line + 6, "%ld", resident);
    if (std::strncmp(line, "VmHWM:", 6) == 0) std::sscanf(line + 6, "%ld", peak);
  }
  std::fclose(f);
}

}  // namespace

int MemoryReport::InstallSignal() {
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  // SA_RESTART restarts system calls that the signal interrupts, so they do not fail with EINTR.
  sa.sa_flags = SA_RESTART;
  return sigaction(SIGUSR1, &sa, nullptr) == 0 ? 1 : 0;
}

void MemoryReport::LogIfAsked() {
  // The relaxed load avoids a read-modify-write on most passes; exchange(0) clears the flag, so
  // several signals arriving before one pass yield a single line.
  if (g_asked.load(std::memory_order_relaxed) && g_asked.exchange(0)) Log();
}

void MemoryReport::Log() {
  // In use: the arenas' allocated chunks plus the blocks malloc mapped on its own.
  const struct mallinfo2 mi = mallinfo2();
  // Sums the arena chunks in use and the separately mapped blocks, in bytes; the log divides by
  // 1024 to give KiB.
  const size_t heap = mi.uordblks + mi.hblkhd;
  long resident = 0, peak = 0;
  ReadStatus(&resident, &peak);
  const GLTextureCache& cache = GLTextureCache::Instance();
  ::Log(LOG_TRACE,
        "MemoryReport | textures %zu KiB in %d, heap %zu KiB in use, resident %ld KiB, peak %ld KiB; "
        "pictures %d of %d uploaded, %d uploads",
        UploadedTextureBytes() / 1024, UploadedTextureCount(), heap / 1024, resident, peak, cache.ResidentCount(),
        cache.PictureCount(), cache.Uploads());
}
