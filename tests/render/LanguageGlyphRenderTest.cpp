// Every text of both editions of the message table drawn with the game's font: each
// entry must leave ink in its own cell, and every character the font is handed (after
// Thai shaping, so the positional forms count too) must have a glyph in the face the
// font loaded. A missing glyph would draw as nothing or as the face's empty box, so the
// check asks FreeType which code points the face maps and names the entry that lacks one.
// The pages are saved under <build>/render-out/messages_<edition>_<page>.png for review.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/LanguageMessages.h"
#include "gfx/GLFont.h"
#include "gfx/GLSurface.h"
#include "gfx/ThaiShaper.h"
#include "render/TexRenderEnv.h"

namespace {

using texrender::Frame;

constexpr float kWhite[4] = {1, 1, 1, 1};
// The page grid: 30 rows of the full width, one entry a row (the longest Thai text
// fits the width at this size, so no entry reaches into another's cell).
constexpr int kColumns = 1;
constexpr int kRows = 30;
constexpr int kCellW = texrender::kW / kColumns;
constexpr int kCellH = texrender::kH / kRows;
constexpr int kFaceSize = 19;

std::string Hex(unsigned cp) {
  char b[16];
  std::snprintf(b, sizeof b, "U+%04X", cp);
  return b;
}

class LanguageGlyphRender : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!texrender::EnsureContext()) GTEST_SKIP() << "no GL context on the offscreen driver";
    if (!texrender::BuildDir()) GTEST_SKIP() << "no build folder with the generated font";
    const std::string kit = texrender::BuildDir();
    ASSERT_TRUE(std::filesystem::exists(kit + "/raw/Font_Bold_sum.ttf")) << "the kit's font was not generated";
    texrender::InFolder(kit, [] { GLSurface::Instance()->Initialize(0, nullptr); });
    font_ = GLSurface::Instance()->Font(0);
    ASSERT_NE(nullptr, font_);
    ASSERT_TRUE(font_->IsInitialised());
    // The very file the font loaded, opened a second time to ask about its glyphs.
    ASSERT_EQ(FT_Init_FreeType(&lib_), 0);
    ASSERT_EQ(FT_New_Face(lib_, font_->m_file_path.c_str(), 0, &face_), 0) << font_->m_file_path;
  }
  void TearDown() override {
    if (face_) FT_Done_Face(face_);
    if (lib_) FT_Done_FreeType(lib_);
    InitLanguageMessages(kLanguageEditionThai);
  }

  // The code points of `text` as the font receives them (shaped), that the face has no
  // glyph for. Line breaks and tabs are laid out by the callers, not drawn.
  std::vector<unsigned> MissingGlyphs(const std::string& text) {
    wchar_t wide[GLFont::kMaxChars + 1];
    wchar_t shaped[GLFont::kMaxChars + 1];
    const size_t n = Utf8ToWideFixed(text.c_str(), wide);
    const size_t m = ShapeThaiText(wide, n, shaped, GLFont::kMaxChars);
    std::vector<unsigned> missing;
    for (size_t i = 0; i < m; ++i) {
      const unsigned cp = static_cast<unsigned>(shaped[i]);
      if (cp < 0x20) continue;
      if (FT_Get_Char_Index(face_, cp) == 0 && std::find(missing.begin(), missing.end(), cp) == missing.end())
        missing.push_back(cp);
    }
    return missing;
  }

  // Draws the non-empty entries of the loaded edition page by page; each must fit the
  // font's buffers (a text too long draws nothing) and leave ink in its cell.
  int DrawEdition(const char* name) {
    std::vector<int> entries;
    for (int i = 0; i < kLanguageMessageCount; ++i)
      if (*LangMessage(i)) entries.push_back(i);
    const int per_page = kColumns * kRows;
    for (size_t first = 0, page = 0; first < entries.size(); first += per_page, ++page) {
      texrender::BeginFrame();
      font_->SetFaceSize(kFaceSize);
      const size_t last = std::min(entries.size(), first + per_page);
      for (size_t k = first; k < last; ++k) {
        const int slot = static_cast<int>(k - first);
        const int x = (slot / kRows) * kCellW, y = (slot % kRows) * kCellH;
        // One line per cell: line breaks become spaces, and the index leads the line.
        std::string line = std::to_string(entries[k]) + " " + LangMessage(entries[k]);
        std::replace(line.begin(), line.end(), '\n', ' ');
        std::replace(line.begin(), line.end(), '\t', ' ');
        font_->DrawText(line.c_str(), GLFont::kAlignVCentre, GLTextBox{x + 4, y, x + kCellW - 4, y + kCellH}, kWhite);
      }
      const Frame f = texrender::Read();
      texrender::SavePng(f, texrender::OutDir() + "/messages_" + name + "_" + std::to_string(page) + ".png");
      for (size_t k = first; k < last; ++k) {
        const int slot = static_cast<int>(k - first);
        const int x = (slot / kRows) * kCellW, y = (slot % kRows) * kCellH;
        // Ink after the index digits (at most "237 ", well under 60 units).
        bool ink = false;
        for (int yy = y; yy < y + kCellH && !ink; ++yy)
          for (int xx = x + 60; xx < x + kCellW && !ink; ++xx) ink = !f.IsBlack(xx, yy);
        EXPECT_TRUE(ink) << name << " entry " << entries[k] << " drew nothing: " << LangMessage(entries[k]);
      }
    }
    return static_cast<int>(entries.size());
  }

  GLFont* font_ = nullptr;
  FT_Library lib_ = nullptr;
  FT_Face face_ = nullptr;
};

TEST_F(LanguageGlyphRender, EveryEntryOfBothEditionsDrawsWithNoMissingGlyph) {
  struct Edition {
    int edition;
    const char* name;
  } editions[] = {{kLanguageEditionThai, "thai"}, {kLanguageEditionKorean, "korean"}};
  for (const Edition& e : editions) {
    InitLanguageMessages(e.edition);
    for (int i = 0; i < kLanguageMessageCount; ++i) {
      std::string lacking;
      for (unsigned cp : MissingGlyphs(LangMessage(i))) lacking += " " + Hex(cp);
      EXPECT_TRUE(lacking.empty()) << e.name << " entry " << i << " (" << LangMessage(i)
                                   << ") has characters the font cannot draw:" << lacking;
    }
    EXPECT_EQ(DrawEdition(e.name), 238) << e.name;
  }
}

// The check itself: a face without Hangul (Thai and Latin only) is caught naming the
// entry, so a Korean edition drawn with the wrong face cannot pass.
TEST_F(LanguageGlyphRender, AFaceWithoutHangulIsCaught) {
  const char* thai_only = "/usr/share/fonts/truetype/tlwg/Waree-Bold.ttf";
  if (!std::filesystem::exists(thai_only)) GTEST_SKIP() << "no Thai-only face installed";
  FT_Done_Face(face_);
  face_ = nullptr;
  ASSERT_EQ(FT_New_Face(lib_, thai_only, 0, &face_), 0);
  InitLanguageMessages(kLanguageEditionKorean);
  EXPECT_FALSE(MissingGlyphs(LangMessage(2)).empty()) << "확인 drawn by a face without Hangul";
  InitLanguageMessages(kLanguageEditionThai);
  EXPECT_TRUE(MissingGlyphs(LangMessage(2)).empty());
}

}  // namespace

// Every font slot and every size draws from one mapping of the face file: a face opened
// from the path would map the file again, and each map's touched pages count apart.
TEST_F(LanguageGlyphRender, EveryFontSlotAndSizeShareOneMappingOfTheFaceFile) {
  for (int slot = 0; slot < GLSurface::kFontSlots; ++slot) {
    GLFont* f = GLSurface::Instance()->Font(slot);
    if (!f || !f->IsInitialised()) continue;
    for (int size : {12, 20, 28, 36}) {
      f->SetFaceSize(size);
      f->DrawText("Tolvan", GLFont::kAlignVCentre, GLTextBox{10, 10, 300, 60}, kWhite);
    }
  }
  std::ifstream maps("/proc/self/maps");
  int mappings = 0;
  for (std::string line; std::getline(maps, line);)
    if (line.size() >= font_->m_file_path.size() &&
        line.compare(line.size() - font_->m_file_path.size(), std::string::npos, font_->m_file_path) == 0)
      ++mappings;
  // The fonts' one mapping, and the one of the face this test opened for its questions.
  EXPECT_EQ(2, mappings) << font_->m_file_path;
}
