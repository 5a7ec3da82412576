#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class GLFont;

// Splits a text into lines no wider than a given width. A line breaks only where a
// reader expects it: at a newline, after a run of spaces, and inside a run of Thai
// letters (written without spaces between words) only at the word boundaries found
// by libthai's dictionary word breaker. A word wider than a whole line is cut between
// characters, never before a Thai mark that sits on the character before it.
//
// Spaces at a break are dropped from both lines; the text of the lines, put back
// together with those spaces, is the text given. An empty text gives no line, a
// newline that ends the text no empty last line.
//
// Threads: main thread only (libthai's breaker is one shared object). Wrapping
// allocates: it runs when a text is set, never per frame.
class TextWrapper {
 public:
  // The width of the first `n` characters of `text` in the caller's units (pixels of a
  // font, or a count of character cells).
  using Measure = std::function<int(const wchar_t* text, size_t n)>;

  static std::vector<std::wstring> Wrap(const std::wstring& text, int width, const Measure& measure);
  // UTF-8 in and out.
  static std::vector<std::string> Wrap(const std::string& utf8, int width, const Measure& measure);

  // The positions (0 < i < text.size()) before which a new line may start, ascending;
  // newlines are handled by Wrap and are not listed.
  static std::vector<size_t> BreakPositions(const std::wstring& text);

  // A measure counting character cells: Thai marks that sit on the character before
  // them take no cell.
  static int CountCells(const wchar_t* text, size_t n);

  // A measure in pixels of `font` at the size it has while the wrap runs. The font
  // measures at most GLFont::kMaxChars characters, so a longer run never fits.
  static Measure FontWidth(GLFont* font);
};
