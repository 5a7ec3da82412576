// Fuzz target: settings.json as the client reads it (CRegistry) and as the shared data
// takes its settings at start-up (GameSharedData::Load). The first byte chooses which
// setting the target writes afterwards (low four bits), as a number or a text (bit 4),
// and whether the bytes are the main file or its backup behind a damaged main file
// (bit 5); the rest is the file. Any file must be read without reading out of bounds,
// what Load takes must stay inside its fields, and a write of one setting must leave
// every other value read back exactly as before while the written one reads back as
// written.
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzFiles.h"
#include "app/CRegistry.h"
#include "app/GameSharedData.h"
#include "app/LanguageMessages.h"
#include "net/messages/VXType_user_info.h"

namespace {

using fuzz_support::PrivateFolders;
using fuzz_support::Remove;
using fuzz_support::WriteRaw;

// Every setting the client reads, and a few sizes its callers read texts with.
constexpr const char* kNames[] = {
    "sound_bg_on", "auto_login",   "sound_on",       "vibrator_on",    "room_table",   "uuid",
    "fb_graph_url", "sound_index",  "emotion_index",  "table_index",    "account_id",   "master_address",
    "master_port", "web_base",     "language",       "account_type",
};
constexpr size_t kNameCount = sizeof(kNames) / sizeof(kNames[0]);
constexpr size_t kTextSizes[] = {8, 255};

struct Reading {
  int int_ok = 0;
  int32_t int_value = 0;
  int text_ok[sizeof(kTextSizes) / sizeof(kTextSizes[0])] = {};
  std::string text[sizeof(kTextSizes) / sizeof(kTextSizes[0])];
};

Reading Read(const char* name) {
  Reading r;
  r.int_ok = CRegistry::ReadInt(name, &r.int_value);
  for (size_t i = 0; i < sizeof(kTextSizes) / sizeof(kTextSizes[0]); ++i) {
    char buffer[256];
    std::memset(buffer, 0x5A, sizeof(buffer));
    const size_t size = kTextSizes[i];
    r.text_ok[i] = CRegistry::ReadString(name, buffer, size);
    if (r.text_ok[i]) {
      // A text that was read fits its buffer with its terminator; nothing past is touched.
      const void* end = std::memchr(buffer, 0, size);
      if (!end) __builtin_trap();
      if (buffer[size] != 0x5A) __builtin_trap();
      r.text[i] = buffer;
    } else if (buffer[0] != 0x5A) {
      __builtin_trap();  // a failed read leaves the caller's buffer as it was
    }
  }
  return r;
}

bool Same(const Reading& a, const Reading& b) {
  if (a.int_ok != b.int_ok || (a.int_ok && a.int_value != b.int_value)) return false;
  for (size_t i = 0; i < sizeof(kTextSizes) / sizeof(kTextSizes[0]); ++i)
    if (a.text_ok[i] != b.text_ok[i] || a.text[i] != b.text[i]) return false;
  return true;
}

void CheckLoaded(const GameSharedData& d) {
  char host[ServerInfo::kHostSize];
  d.m_master_server.CopyHost(host);
  if (!std::memchr(host, 0, sizeof(host))) __builtin_trap();
  if (!std::memchr(d.m_web_base, 0, sizeof(d.m_web_base))) __builtin_trap();
  if (std::strncmp(d.m_web_base, "http://", 7) != 0 && std::strncmp(d.m_web_base, "https://", 8) != 0)
    __builtin_trap();
  if (!LanguageEditionName(d.GetUser32(kUserLanguage))) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto& folders = PrivateFolders("settings");
  if (size < 1) return 0;
  const int selector = data[0];
  const std::string path = CRegistry::FilePath();
  if (path != folders.config + "/settings.json") __builtin_trap();
  if (selector & 0x20) {
    WriteRaw(path, "{\"cut", 5);
    WriteRaw(path + ".bak", data + 1, size - 1);
  } else {
    WriteRaw(path, data + 1, size - 1);
    Remove(path + ".bak");
  }

  Reading before[kNameCount];
  for (size_t i = 0; i < kNameCount; ++i) before[i] = Read(kNames[i]);
  {
    GameSharedData loaded;
    loaded.Load();
    CheckLoaded(loaded);
  }

  // One setting written: a number from the input's size, or a text from its last bytes.
  const size_t chosen = static_cast<size_t>(selector & 0x0F) % kNameCount;
  const bool as_text = selector & 0x10;
  const int32_t number = static_cast<int32_t>(size * 2654435761u);
  std::string text(reinterpret_cast<const char*>(data) + (size > 17 ? size - 16 : 1), size > 17 ? 16 : size - 1);
  text.resize(std::strlen(text.c_str()));
  const int wrote = as_text ? CRegistry::WriteString(kNames[chosen], text.c_str())
                            : CRegistry::WriteInt(kNames[chosen], number);
  if (wrote != 1) __builtin_trap();
  for (size_t i = 0; i < kNameCount; ++i) {
    const Reading after = Read(kNames[i]);
    if (i != chosen) {
      if (!Same(before[i], after)) __builtin_trap();
      continue;
    }
    if (as_text) {
      if (!after.text_ok[1] || after.text[1] != text) __builtin_trap();
    } else if (!after.int_ok || after.int_value != number) {
      __builtin_trap();
    }
  }
  return 0;
}
