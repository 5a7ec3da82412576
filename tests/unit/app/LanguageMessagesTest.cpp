#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "app/GameSharedData.h"
#include "app/LanguageMessages.h"
#include "net/messages/VXType_user_info.h"
#include "framework/Paths.h"

namespace {

// The expected Thai edition, in the list form it was handed over in:
// `0 "Tolvan"; 1 "..."; ...` where "\n" and "\t" stand for a line break and a tab.
std::vector<std::string> ExpectedThai() {
  const char* src = getenv("TOLVAN_TEST_SOURCE_DIR");
  std::string text;
  if (!src || !ReadWholeFile(std::string(src) + "/tests/unit/app/thai_messages.txt", &text)) return {};
  // Items: <index> "<text>" separated by "; ", the list ending with ".".
  std::vector<std::string> entries;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t digits = pos;
    while (digits < text.size() && isdigit(static_cast<unsigned char>(text[digits]))) ++digits;
    if (digits == pos || text.compare(digits, 2, " \"") != 0) return {};
    if (std::stoul(text.substr(pos, digits - pos)) != entries.size()) return {};
    std::string decoded;
    size_t i = digits + 2;
    for (; i < text.size() && text[i] != '"'; ++i) {
      if (text[i] == '\\' && i + 1 < text.size()) {
        const char e = text[++i];
        decoded += e == 'n' ? '\n' : e == 't' ? '\t' : e;
      } else {
        decoded += text[i];
      }
    }
    if (i >= text.size()) return {};
    entries.push_back(decoded);
    pos = i + 1;
    if (text.compare(pos, 2, "; ") == 0) {
      pos += 2;
    } else {
      break;  // the closing "."
    }
  }
  return entries;
}

class LanguageMessagesTest : public ::testing::Test {
 protected:
  void TearDown() override { InitLanguageMessages(kLanguageEditionThai); }
};

TEST_F(LanguageMessagesTest, EveryThaiEntryMatchesTheListByIndex) {
  const std::vector<std::string> expected = ExpectedThai();
  ASSERT_EQ(expected.size(), 238u) << "thai_messages.txt not found or not in list form";
  InitLanguageMessages(kLanguageEditionThai);
  for (int i = 0; i < 238; ++i) EXPECT_EQ(LangMessage(i), expected[i]) << "entry " << i;
  for (int i = 238; i < kLanguageMessageCount; ++i) {
    ASSERT_NE(LangMessage(i), nullptr);
    EXPECT_STREQ(LangMessage(i), "") << "entry " << i;
  }
  EXPECT_STREQ(LangMessage(-1), "");
  EXPECT_STREQ(LangMessage(300), "");
}

TEST_F(LanguageMessagesTest, TheLongestThaiEntryFitsItsBuffer) {
  InitLanguageMessages(kLanguageEditionThai);
  size_t longest = 0;
  for (int i = 0; i < kLanguageMessageCount; ++i) longest = std::max(longest, std::string(LangMessage(i)).size());
  EXPECT_EQ(longest, 283u);
  EXPECT_LT(longest, static_cast<size_t>(kLanguageMessageBytes));
}

// The printf conversions of a text in order ("%s", "%d", "%I64d", "%5.2f", "%%"): the
// callers fill a message with a fixed list of arguments, so an edition that adds, drops
// or reorders one reads the wrong argument or past the list.
std::vector<std::string> Conversions(const std::string& text) {
  std::vector<std::string> out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    size_t j = i + 1;
    while (j < text.size() && std::strchr("-+ #0", text[j])) ++j;
    while (j < text.size() && (isdigit(static_cast<unsigned char>(text[j])) || text[j] == '*' || text[j] == '.')) ++j;
    for (const char* length : {"I64", "I32", "hh", "ll", "h", "l", "j", "z", "t", "L", "q"}) {
      if (text.compare(j, std::strlen(length), length) == 0) {
        j += std::strlen(length);
        break;
      }
    }
    if (j < text.size()) ++j;  // the conversion letter (or the second '%')
    out.push_back(text.substr(i, j - i));
    i = j - 1;
  }
  return out;
}

TEST(LanguageConversionsTest, FindsEachConversionInOrder) {
  struct Case {
    const char* text;
    std::vector<std::string> expected;
  } cases[] = {
      {"no conversions", {}},
      {"%s님이 %s칩을 선물했습니다", {"%s", "%s"}},
      {"%d위\n상금 : %s칩 + %d루비", {"%d", "%s", "%d"}},
      {"won %I64d chips, %5.2f%% more", {"%I64d", "%5.2f", "%%"}},
      {"%-3d|%lld|%03u", {"%-3d", "%lld", "%03u"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Conversions(c.text), c.expected) << c.text;
}

bool HasThaiLetters(const std::string& text) {
  // U+0E00 to U+0E7F: E0 B8 80 to E0 B9 BF in UTF-8.
  for (size_t i = 0; i + 1 < text.size(); ++i)
    if (static_cast<unsigned char>(text[i]) == 0xE0 &&
        (static_cast<unsigned char>(text[i + 1]) == 0xB8 || static_cast<unsigned char>(text[i + 1]) == 0xB9))
      return true;
  return false;
}

// The Korean edition is whole: every entry that the Thai edition fills has its own
// Korean text (no Thai letters left in it), with the same conversions in the same order
// and the same line breaks, which the message boxes and two-line labels lay out by.
TEST_F(LanguageMessagesTest, KoreanEditionHasEveryEntryWithTheThaiConversionsAndLineBreaks) {
  std::vector<std::string> thai(kLanguageMessageCount), korean(kLanguageMessageCount);
  InitLanguageMessages(kLanguageEditionThai);
  for (int i = 0; i < kLanguageMessageCount; ++i) thai[i] = LangMessage(i);
  InitLanguageMessages(kLanguageEditionKorean);
  for (int i = 0; i < kLanguageMessageCount; ++i) korean[i] = LangMessage(i);
  int filled = 0;
  for (int i = 0; i < kLanguageMessageCount; ++i) {
    if (thai[i].empty()) {
      EXPECT_EQ(korean[i], "") << "entry " << i << " is empty in Thai";
      continue;
    }
    ++filled;
    EXPECT_FALSE(korean[i].empty()) << "entry " << i << " has no Korean text";
    EXPECT_FALSE(HasThaiLetters(korean[i])) << "entry " << i << " is not Korean: " << korean[i];
    EXPECT_EQ(Conversions(korean[i]), Conversions(thai[i])) << "entry " << i << ": " << korean[i];
    EXPECT_EQ(std::count(korean[i].begin(), korean[i].end(), '\n'), std::count(thai[i].begin(), thai[i].end(), '\n'))
        << "entry " << i << ": line breaks";
  }
  EXPECT_EQ(filled, 238);
}

// The Korean rows every client shows the same way (titles, buttons, notices, alerts).
TEST_F(LanguageMessagesTest, KoreanEditionKeepsItsFixedRows) {
  InitLanguageMessages(kLanguageEditionKorean);
  struct Case {
    int index;
    const char* text;
  } cases[] = {
      {0, "Tol-van"},
      {1, "알림"},
      {2, "확인"},
      {3, "닫기"},
      {4, "취소"},
      {5, "게임을 종료 합니다."},
      {6, "네트워크가 비활성 입니다."},
      {7, "에러 !"},
      {23, "동일 유저의 로그인이 감지되어.\n연결이 해제 되었습니다"},
      {96, "%s루비를 받았습니다"},
      {97, "%s칩을 받았습니다"},
      {117, "%s님이 친구가 되기를 원합니다"},
      {118, "%s님과 친구가 되었습니다"},
      {119, "%s님이 쪽지를 보냈습니다"},
      {120, "%s님이 %s칩을 선물했습니다"},
      {121, "%s님이 %s Ruby를 선물했습니다"},
      {122, "%s님이 아이템을 선물했습니다"},
      {128, "선물을 보냈습니다"},
      {137, "아이템을 구매했습니다"},
      {138, "토너먼트에 탈락되었습니다.\n최종 등수 : %d등"},
      {143, "등록하신 토너먼트가 취소 되었습니다"},
      {217, "서버와 연결이 해제되었습니다"},
      // The table's alert line and the kick notice.
      {165, "붙일 수 있는 카드가  없습니다"},
      {166, "등록할 수 있는 족보가 없습니다"},
      {168, "붙일 카드 1 장을 선택해야 합니다"},
      {169, "버릴 카드 1 장을 선택해야 합니다"},
      {170, "버릴 카드로 등록하면 들고 있는 카드를 최소 1 장을 써야 합니다"},
      {172, "첫 등록은 버린카드와 조합으로 가능합니다"},
      {173, "버릴카드 한장은 있어야 합니다"},
      {212, "바꿀카드를 선택하세요 (최대 3장)"},
      {213, "최대 3장까지 가능합니다"},
      {218, "해당 방에서 강퇴당하였습니다."},
      // The gateway's reasons, in the gateway's English.
      {13, "Invalid PIN"},
      {14, "Card or Serial was used"},
      {20, "Serial not found"},
      {21, "Payment channel not found"},
  };
  for (const auto& c : cases) EXPECT_STREQ(LangMessage(c.index), c.text) << "entry " << c.index;
  EXPECT_STREQ(LangMessage(250), "");
}

TEST_F(LanguageMessagesTest, AnUnknownEditionLeavesTheTextsEmptyButKeepsTheSymbols) {
  InitLanguageMessages(5);
  EXPECT_STREQ(LangMessage(0), "");
  EXPECT_STREQ(LangMessage(217), "");
  EXPECT_STREQ(LangArrow(11), "→");
}

TEST_F(LanguageMessagesTest, ArrowAndSuitSymbols) {
  InitLanguageMessages(kLanguageEditionThai);
  const char* arrows[] = {"△", "▽", "◁", "▷", "▲", "▼", "◀", "▶", "↑", "↓", "←", "→"};
  const char* suits[] = {"♣", "◇", "♡", "♠", "-"};
  for (int i = 0; i < kArrowSymbolCount; ++i) EXPECT_STREQ(LangArrow(i), arrows[i]) << i;
  for (int i = 0; i < kSuitSymbolCount; ++i) EXPECT_STREQ(LangSuit(i), suits[i]) << i;
  EXPECT_STREQ(LangArrow(12), "");
  EXPECT_STREQ(LangSuit(-1), "");
}

TEST_F(LanguageMessagesTest, EditionFollowsTheFirstSetLocaleVariable) {
  struct Saved {
    const char* name;
    std::string value;
    bool set;
  } saved[] = {{"LC_ALL", "", false}, {"LC_MESSAGES", "", false}, {"LANG", "", false}};
  for (auto& s : saved) {
    if (const char* v = getenv(s.name)) s.value = v, s.set = true;
  }
  struct Case {
    const char* lc_all;
    const char* lc_messages;
    const char* lang;
    int edition;
  } cases[] = {
      {nullptr, nullptr, nullptr, kLanguageEditionThai},
      {nullptr, nullptr, "en_US.UTF-8", kLanguageEditionThai},
      {nullptr, nullptr, "ko_KR.UTF-8", kLanguageEditionKorean},
      {nullptr, "ko_KR.UTF-8", "th_TH.UTF-8", kLanguageEditionKorean},
      {"th_TH.UTF-8", "ko_KR.UTF-8", "ko_KR.UTF-8", kLanguageEditionThai},
      {"", "", "ko", kLanguageEditionKorean},
      {"C", nullptr, "ko_KR.UTF-8", kLanguageEditionThai},
  };
  for (const auto& c : cases) {
    auto put = [](const char* name, const char* v) { v ? setenv(name, v, 1) : unsetenv(name); };
    put("LC_ALL", c.lc_all);
    put("LC_MESSAGES", c.lc_messages);
    put("LANG", c.lang);
    EXPECT_EQ(ChooseLanguageEdition(), c.edition)
        << (c.lc_all ? c.lc_all : "-") << " " << (c.lc_messages ? c.lc_messages : "-") << " " << (c.lang ? c.lang : "-");
  }
  for (auto& s : saved) s.set ? setenv(s.name, s.value.c_str(), 1) : unsetenv(s.name);
}

}  // namespace

// Texts kept outside the message table follow the table in use, not the account's
// language index (which the server's account block sets): a player who chose Korean
// reads Korean on every line even when the server's block says Thai.
TEST(EditionTextTest, FollowsTheMessageTableInUse) {
  constexpr EditionText text = {"ไทย", "한국어"};
  GameSharedData* d = GameSharedData::Instance();
  struct Case {
    int edition;
    int32_t account_index;
    const char* expected;
  } cases[] = {
      {kLanguageEditionKorean, kLanguageEditionKorean, "한국어"},
      {kLanguageEditionKorean, kLanguageEditionThai, "한국어"},
      {kLanguageEditionThai, kLanguageEditionKorean, "ไทย"},
      {kLanguageEditionThai, kLanguageEditionThai, "ไทย"},
      {7, kLanguageEditionKorean, "ไทย"},  // no table: Thai
  };
  for (const Case& c : cases) {
    InitLanguageMessages(c.edition);
    d->SetUser32(kUserLanguage, c.account_index);
    EXPECT_STREQ(EditionOf(text), c.expected) << "edition " << c.edition << ", account " << c.account_index;
  }
  InitLanguageMessages(kLanguageEditionThai);
  GameSharedData::DestroyInstance();
}
