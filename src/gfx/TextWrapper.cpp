#include "gfx/TextWrapper.h"

#include <thai/thbrk.h>
#include <thai/thwbrk.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cwchar>

#include "framework/StringUtil.h"
#include "gfx/GLFont.h"

namespace {

bool IsThai(wchar_t c) { return c >= 0x0E01 && c <= 0x0E5B; }

// Marks written over or under the character before them (MAI HAN-AKAT, the upper and
// lower vowels, PHINTHU, the tone marks and the other diacritics), and SARA AM, which
// joins its consonant: a line never starts with one.
bool IsAttached(wchar_t c) {
  return c == 0x0E31 || c == 0x0E33 || (c >= 0x0E34 && c <= 0x0E3A) || (c >= 0x0E47 && c <= 0x0E4E);
}

bool IsSpace(wchar_t c) { return c == L' ' || c == L'\t' || c == 0x3000 || c == 0x00A0; }

// The word breaker, made once; null when libthai has no dictionary (then Thai runs
// break only where a word wider than the line must be cut).
ThBrk* Breaker() {
  static ThBrk* brk = th_brk_new(nullptr);
  return brk;
}

// Breaks inside one paragraph (no newline).
void AddBreaks(const std::wstring& text, std::vector<size_t>* out) {
  const size_t n = text.size();
  for (size_t i = 1; i < n; ++i) {
    // After a run of spaces.
    if (IsSpace(text[i - 1]) && !IsSpace(text[i])) out->push_back(i);
  }
  // Inside each run of Thai letters, where the dictionary says a word ends.
  ThBrk* brk = Breaker();
  size_t i = 0;
  while (brk && i < n) {
    if (!IsThai(text[i])) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < n && IsThai(text[end])) ++end;
    if (end - i > 1) {
      std::wstring run(text, i, end - i);
      std::vector<int> pos(run.size() + 1);
      const int found = th_brk_wc_find_breaks(brk, reinterpret_cast<const thwchar_t*>(run.c_str()), pos.data(),
                                              pos.size());
      for (int k = 0; k < found; ++k) {
        const size_t at = i + static_cast<size_t>(pos[static_cast<size_t>(k)]);
        if (at > i && at < end && !IsAttached(text[at])) out->push_back(at);
      }
    }
    i = end;
  }
}

// The vowels written before the consonant they follow in speech (SARA E to SARA AI
// MAIMALAI): a line never ends with one.
bool IsLeadingVowel(wchar_t c) { return c >= 0x0E40 && c <= 0x0E44; }

// Where a word wider than the line may be cut: before a character that is not a mark of
// the one before it, and not right after a leading vowel.
bool CanCut(const std::wstring& text, size_t i) {
  return i > 0 && i < text.size() && !IsAttached(text[i]) && !IsLeadingVowel(text[i - 1]);
}

}  // namespace

int TextWrapper::CountCells(const wchar_t* text, size_t n) {
  int cells = 0;
  for (size_t i = 0; i < n; ++i)
    if (!IsAttached(text[i]) || text[i] == 0x0E33) ++cells;
  return cells;
}

std::vector<size_t> TextWrapper::BreakPositions(const std::wstring& text) {
  std::vector<size_t> out;
  AddBreaks(text, &out);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::vector<std::wstring> TextWrapper::Wrap(const std::wstring& text, int width, const Measure& measure) {
  std::vector<std::wstring> lines;
  if (text.empty()) return lines;
  auto fits = [&](const std::wstring& s) { return measure(s.c_str(), s.size()) <= width; };
  auto trim_end = [](std::wstring s) {
    while (!s.empty() && IsSpace(s.back())) s.pop_back();
    return s;
  };
  size_t start = 0;
  while (true) {
    const size_t nl = text.find(L'\n', start);
    const std::wstring para = text.substr(start, nl == std::wstring::npos ? std::wstring::npos : nl - start);
    // The paragraph's pieces: from one break to the next.
    std::vector<size_t> cuts = BreakPositions(para);
    cuts.push_back(para.size());
    std::wstring line;
    size_t from = 0;
    for (size_t cut : cuts) {
      std::wstring piece = para.substr(from, cut - from);
      from = cut;
      std::wstring joined = line + piece;
      if (line.empty() || fits(trim_end(joined))) {
        line = std::move(joined);
      } else {
        lines.push_back(trim_end(line));
        line = std::move(piece);
      }
      // A piece wider than a whole line is cut between characters.
      while (!fits(trim_end(line))) {
        size_t keep = 0;
        for (size_t k = 1; k < line.size(); ++k)
          if (CanCut(line, k) && fits(line.substr(0, k))) keep = k;
        if (keep == 0) {
          // Not even one cell fits: one cell per line.
          keep = 1;
          while (keep < line.size() && !CanCut(line, keep)) ++keep;
          if (keep >= line.size()) break;
        }
        lines.push_back(line.substr(0, keep));
        line.erase(0, keep);
      }
    }
    lines.push_back(trim_end(line));
    // A newline ending the text ends its last line; it opens no empty one.
    if (nl == std::wstring::npos || nl + 1 == text.size()) break;
    start = nl + 1;
  }
  return lines;
}

std::vector<std::string> TextWrapper::Wrap(const std::string& utf8, int width, const Measure& measure) {
  std::vector<std::string> out;
  for (const std::wstring& line : Wrap(Utf8ToWide(utf8), width, measure)) out.push_back(WideToUtf8(line));
  return out;
}

TextWrapper::Measure TextWrapper::FontWidth(GLFont* font) {
  // The probe is the measure's own: the font takes a terminated text.
  return [font, probe = std::array<wchar_t, GLFont::kMaxChars + 1>{}](const wchar_t* t, size_t n) mutable {
    if (n >= GLFont::kMaxChars) return INT_MAX;
    std::wmemcpy(probe.data(), t, n);
    probe[n] = 0;
    return font->MeasureTextW(probe.data()).right;
  };
}
