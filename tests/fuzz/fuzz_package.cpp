// Fuzz target: the resource package reader on an arbitrary package file. Opening and
// looking up entries (every storage method, with and without a name key) must never
// read or write outside its buffers, and what a lookup returns must be the size it says.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "framework/Log.h"
#include "framework/ResourcePackage.h"

namespace {
// The names the seed packages hold, so that mutations keep reaching the restore code.
const char* const kNames[] = {"./raw/entry.bin", "a.png", "./raw/Font_Bold_sum.ttf", "./raw/item/b.jpg", "folder"};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = [] {
    LogConfig cfg;
    cfg.sinks = 0;
    LogConfigure(cfg);
    return true;
  }();
  (void)quiet;
  if (size == 0) return 0;
  std::vector<uint8_t> copy(data, data + size);
  FILE* file = fmemopen(copy.data(), copy.size(), "rb");
  if (!file) return 0;
  static ResourcePackage* package = new ResourcePackage();
  if (!package->OpenFile(file)) return 0;
  for (const char* name : kNames) {
    int restored = -1;
    std::unique_ptr<uint8_t[]> bytes(package->GetDataFromName(name, &restored));
    if (!bytes) {
      if (restored != 0) std::abort();
      continue;
    }
    if (restored < 0 || restored > ResourcePackage::kMaxEntryBytes) std::abort();
    // Every restored byte was written: reading them all lets the sanitizers see it.
    unsigned sum = 0;
    for (int i = 0; i < restored; ++i) sum += bytes[i];
    if (sum == 0xFFFFFFFFu) std::abort();
  }
  // The header reads: a head is at most what was asked, and the start of what a whole
  // lookup restores.
  for (const char* name : kNames) {
    int size = -1;
    bool whole = false;
    std::unique_ptr<uint8_t[]> head(package->GetHeadFromName(name, 64, &size, &whole));
    if (!head) {
      if (size != 0) std::abort();
      continue;
    }
    if (size < 0 || size > 64 || (size < 64 && !whole)) std::abort();
    int restored = -1;
    std::unique_ptr<uint8_t[]> all(package->GetDataFromName(name, &restored));
    if (all && (restored < size || std::memcmp(all.get(), head.get(), static_cast<size_t>(size)) != 0)) std::abort();
  }
  package->Close();
  return 0;
}
