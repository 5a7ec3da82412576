/*
 * Builds the runtime texts that the rest of the program reads. InitLanguageMessages copies the
 * compiled-in table of one edition, along with the arrow and suit symbols, into fixed static
 * buffers, records which edition it loaded and raises a generation count. The accessors return
 * pointers into those buffers, or "" for an index out of range. A pointer handed out earlier
 * therefore stays valid after a later Init, but its text changes underneath it. The locale and
 * name helpers map between editions and their short names, and EditionOf picks between the two
 * editions of a text by the one loaded.
 */
#include "app/LanguageMessages.h"

#include <cstdlib>
#include <cstring>

#include "app/LanguageMessagesTable.h"
#include "framework/Log.h"

// Guarantees that table[i] for every i below kLanguageMessageCount lies inside the compiled-in
// tables.
static_assert(kLanguageTableSize == kLanguageMessageCount, "one runtime text per table entry");

namespace {
// Buffer widths for one symbol each, including its terminating zero; CopyText cuts any longer
// symbol on a character boundary.
constexpr int kArrowBytes = 5;
constexpr int kSuitBytes = 8;

const char* const kArrowSymbols[kArrowSymbolCount] = {"△", "▽", "◁", "▷", "▲", "▼",
                                                      "◀", "▶", "↑", "↓", "←", "→"};
const char* const kSuitSymbols[kSuitSymbolCount] = {"♣", "◇", "♡", "♠", "-"};

char g_texts[kLanguageMessageCount][kLanguageMessageBytes];
char g_arrows[kArrowSymbolCount][kArrowBytes];
char g_suits[kSuitSymbolCount][kSuitBytes];
int g_loaded_edition = -1;
int g_generation = 0;

// Zeroes the buffer and copies the text, cut on a character boundary so that the
// buffer always ends with a zero byte and never holds half a character.
void CopyText(char* buffer, size_t size, const char* text) {
  std::memset(buffer, 0, size);
  if (!text) return;
  size_t n = std::strlen(text);
  // Example: size 765 and a text of 800 bytes give n = 764; if text[764] is a UTF-8 continuation
  // byte, the cut falls inside a character, so n steps back to that character's first byte and the
  // whole character is left out.
  if (n > size - 1) {
    n = size - 1;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  }
  std::memcpy(buffer, text, n);
}
}  // namespace

void InitLanguageMessages(int edition) {
  Log(LOG_TRACE, "_Init_LanguageMessage_ ... Start (%d:%d)", edition, kLanguageEditionCount);
  for (int i = 0; i < kArrowSymbolCount; ++i) CopyText(g_arrows[i], kArrowBytes, kArrowSymbols[i]);
  for (int i = 0; i < kSuitSymbolCount; ++i) CopyText(g_suits[i], kSuitBytes, kSuitSymbols[i]);
  // An edition other than these two leaves table null, so every text is zeroed to "" and the
  // loaded edition becomes -1.
  const char* const* table = edition == kLanguageEditionKorean ? kKoreanMessages
                            : edition == kLanguageEditionThai  ? kThaiMessages
                                                               : nullptr;
  for (int i = 0; i < kLanguageMessageCount; ++i) CopyText(g_texts[i], kLanguageMessageBytes, table ? table[i] : nullptr);
  g_loaded_edition = table ? edition : -1;
  // Raised on every call, even when the same edition is loaded again.
  ++g_generation;
  Log(LOG_TRACE, "_Init_LanguageMessage_ ... End");
}

const char* LangMessage(int index) {
  if (index < 0 || index >= kLanguageMessageCount) return "";
  return g_texts[index];
}

int LoadedLanguageEdition() { return g_loaded_edition; }

int LanguageMessagesGeneration() { return g_generation; }

const char* LangArrow(int index) {
  if (index < 0 || index >= kArrowSymbolCount) return "";
  return g_arrows[index];
}

const char* LangSuit(int index) {
  if (index < 0 || index >= kSuitSymbolCount) return "";
  return g_suits[index];
}

int ChooseLanguageEdition() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(name);
    // The first non-empty variable decides: LC_ALL="" is skipped, LANG="ko_KR.UTF-8" gives Korean,
    // and any other set value gives Thai.
    if (v && *v) return std::strncmp(v, "ko", 2) == 0 ? kLanguageEditionKorean : kLanguageEditionThai;
  }
  return kLanguageEditionThai;
}

int LanguageEditionNamed(const char* name) {
  if (!name) return -1;
  if (std::strcmp(name, "th") == 0) return kLanguageEditionThai;
  if (std::strcmp(name, "ko") == 0) return kLanguageEditionKorean;
  return -1;
}

const char* LanguageEditionName(int edition) {
  if (edition == kLanguageEditionThai) return "th";
  if (edition == kLanguageEditionKorean) return "ko";
  return nullptr;
}

const char* EditionOf(const EditionText& t) {
  // Thai whenever Korean is not loaded, including before the first Init (-1).
  return g_loaded_edition == kLanguageEditionKorean ? t.korean : t.thai;
}
