#pragma once

// The compiled-in message tables (UTF-8), read by InitLanguageMessages. Both editions
// are index-aligned: entry N of each is message N.
constexpr int kLanguageTableSize = 300;
constexpr int kEditionMessageCount = 238;  // entries 0 to 237 are non-empty in each edition

extern const char* const kThaiMessages[kLanguageTableSize];
extern const char* const kKoreanMessages[kLanguageTableSize];
