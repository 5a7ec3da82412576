#pragma once
#include <cstddef>

// One text as the font is about to draw it.
struct DrawnText {
  const wchar_t* text = nullptr;  // as given to the font (before Thai shaping)
  size_t length = 0;
  // The glyphs' bounding box in window pixels, origin top-left, cut to the clip (empty
  // when the clip hides the whole text).
  float left = 0, top = 0, right = 0, bottom = 0;
  float colour[4] = {0, 0, 0, 0};  // as given; the window's tint alpha is in `alpha`
  float alpha = 1.0f;              // colour alpha times the tint alpha: what blends
  int face_size = 0;               // the size the face was set to, in design units
  // Drawn as an outline or shadow under another text, not as text to read.
  bool decoration = false;
  // The label of a disabled control: faint on purpose, not meant to be read as text.
  bool inactive = false;
};

// A test's view of every text the fonts draw: the font tells it each text, and the
// recorder may leave a text undrawn (to render the art under it). Set by tests only;
// the program never sets one, so the font's drawing path only tests a null pointer.
//
// Threads: main thread only, like all drawing.
class TextDrawRecorder {
 public:
  virtual ~TextDrawRecorder() = default;
  // Returns false to leave the text undrawn.
  virtual bool OnDrawText(const DrawnText& text) = 0;
};
