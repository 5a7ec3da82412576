#pragma once

constexpr int kLanguageMessageCount = 300;
constexpr int kLanguageMessageBytes = 765;
constexpr int kLanguageEditionKorean = 0;
constexpr int kLanguageEditionThai = 1;
constexpr int kLanguageEditionCount = 2;
constexpr int kArrowSymbolCount = 12;
constexpr int kSuitSymbolCount = 5;

// Converts the chosen edition (0 Korean, 1 Thai) into the runtime UTF-8 texts, plus the
// arrow and suit symbols. Any other edition leaves the 300 texts empty.
void InitLanguageMessages(int edition);
// Runtime text N (UTF-8, never null; empty for unused or out-of-range entries).
const char* LangMessage(int index);
// The edition the runtime texts were last made from (-1 before the first conversion).
int LoadedLanguageEdition();
// Counts the conversions: a widget that keeps a copy of a text (a button's label) makes
// it again when this differs from the count it was made at. Main thread only.
int LanguageMessagesGeneration();
// Arrow symbols 0 to 11: "△", "▽", "◁", "▷", "▲", "▼", "◀", "▶", "↑", "↓", "←", "→".
const char* LangArrow(int index);
// Suit symbols 0 to 4: "♣", "◇", "♡", "♠", "-".
const char* LangSuit(int index);

// The edition for the user's locale: Korean when the first set of LC_ALL, LC_MESSAGES
// and LANG starts with "ko", otherwise Thai.
int ChooseLanguageEdition();
// The edition a language's short name stands for ("th" Thai, "ko" Korean), -1 for any
// other name: the command line's --lang and the settings' "language".
int LanguageEditionNamed(const char* name);
// The short name of an edition ("th", "ko"), null for any other.
const char* LanguageEditionName(int edition);

// A text the message table has no entry for, in the two editions.
struct EditionText {
  const char* thai;
  const char* korean;
};
// The edition of `t` that matches the message table in use (Korean when the Korean
// edition is loaded, otherwise Thai), so a screen never mixes the two languages: the
// account's language index follows the server's account block, which may name another.
const char* EditionOf(const EditionText& t);
