// Wrapping breaks Thai only between words (libthai's dictionary), English after spaces,
// cuts a word wider than the line between whole cells, and keeps every character.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/StringUtil.h"
#include "gfx/TextWrapper.h"

namespace {

int Cells(const wchar_t* text, size_t n) { return TextWrapper::CountCells(text, n); }

std::vector<std::string> WrapCells(const std::string& text, int width) {
  return TextWrapper::Wrap(text, width, &Cells);
}

std::string Join(const std::vector<std::string>& lines) {
  std::string s;
  for (size_t i = 0; i < lines.size(); ++i) s += (i ? "|" : "") + lines[i];
  return s;
}

struct WrapCase {
  const char* name;
  const char* text;
  int width;  // in character cells
  const char* lines;  // joined by '|'
};

const WrapCase kCases[] = {
    // The error box's message: "ขึ้น" stays whole where a character count would cut it.
    {"thai error", "มีข้อผิดพลาดเกิดขึ้น", 13, "มีข้อผิดพลาดเกิด|ขึ้น"},
    {"thai error narrower", "มีข้อผิดพลาดเกิดขึ้น", 11, "มีข้อผิดพลาด|เกิดขึ้น"},
    {"thai words", "ไม่สามารถเชื่อมต่ออินเทอร์เน็ตได้", 12, "ไม่สามารถเชื่อม|ต่ออินเทอร์เน็ต|ได้"},
    {"thai fits", "ชิปไม่เพียงพอ", 20, "ชิปไม่เพียงพอ"},
    {"english", "Long lines break at spaces to fit the box.", 16, "Long lines break|at spaces to fit|the box."},
    {"spaces dropped", "one   two", 3, "one|two"},
    {"mixed", "ได้รับ 10,000 ชิป จาก Somchai", 12, "ได้รับ 10,000|ชิป จาก|Somchai"},
    {"newlines", "อันดับ 2\nรางวัล :1,500,000 ชิป", 40, "อันดับ 2|รางวัล :1,500,000 ชิป"},
    {"blank line kept", "a\n\nb", 10, "a||b"},
    {"trailing newline", "abc\n", 10, "abc"},
    {"long english word cut", "abcdefghij", 4, "abcd|efgh|ij"},
    // A Thai word wider than the line is cut between cells: never before a mark, never
    // after a leading vowel.
    {"long thai word cut", "อินเทอร์เน็ต", 3, "อิน|เทอ|ร์เน็|ต"},
    {"empty", "", 10, ""},
};

TEST(TextWrapper, WrapsEachCaseAtItsBreaks) {
  for (const WrapCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> lines = WrapCells(c.text, c.width);
    EXPECT_EQ(Join(lines), c.lines);
    // Whatever the width, the word "ขึ้น" stays on one line.
    if (std::string(c.text).find("ขึ้น") != std::string::npos) EXPECT_NE(Join(lines).find("ขึ้น"), std::string::npos);
    for (const std::string& line : lines) {
      const std::wstring w = Utf8ToWide(line);
      if (!line.empty() && std::string(c.name).find("cut") == std::string::npos)
        EXPECT_LE(Cells(w.c_str(), w.size()), c.width) << line;
    }
  }
}

TEST(TextWrapper, NoLineStartsWithAMarkAndNoCharacterIsLost) {
  const std::string texts[] = {"มีข้อผิดพลาดเกิดขึ้นกรุณาลองใหม่อีกครั้งภายหลังค่ะ", "ที่นี่น้ำไม่ไหลไฟไม่ติด",
                               "ก่อนทัวร์นาเมนต์เริ่ม 5 นาที"};
  for (const std::string& text : texts)
    for (int width = 1; width <= 12; ++width) {
      SCOPED_TRACE(text + " at " + std::to_string(width));
      const std::vector<std::string> lines = WrapCells(text, width);
      std::string back;
      for (const std::string& line : lines) {
        const std::wstring w = Utf8ToWide(line);
        ASSERT_FALSE(w.empty());
        const wchar_t first = w[0];
        EXPECT_FALSE(first == 0x0E31 || first == 0x0E33 || (first >= 0x0E34 && first <= 0x0E3A) ||
                     (first >= 0x0E47 && first <= 0x0E4E))
            << "line starts with a mark: " << line;
        back += line;
      }
      std::string squeezed = text;
      squeezed.erase(std::remove(squeezed.begin(), squeezed.end(), ' '), squeezed.end());
      back.erase(std::remove(back.begin(), back.end(), ' '), back.end());
      EXPECT_EQ(back, squeezed);
    }
}

TEST(TextWrapper, BreaksOnlyAfterSpacesAndBetweenThaiWords) {
  const std::wstring text = Utf8ToWide("ได้รับของขวัญ from Somchai");
  const std::vector<size_t> breaks = TextWrapper::BreakPositions(text);
  // "ได้|รับ|ของขวัญ |from |Somchai": between the Thai words and after each space.
  const std::vector<size_t> want = {3, 6, 14, 19};
  EXPECT_EQ(breaks, want);
}

TEST(TextWrapper, MeasuresWithTheCallersWidths) {
  // A measure in "pixels": 10 per cell; the wrap follows it.
  auto pixels = [](const wchar_t* t, size_t n) { return 10 * TextWrapper::CountCells(t, n); };
  const std::vector<std::string> lines = TextWrapper::Wrap(std::string("มีข้อผิดพลาดเกิดขึ้น"), 130, pixels);
  EXPECT_EQ(Join(lines), "มีข้อผิดพลาดเกิด|ขึ้น");
}

}  // namespace
