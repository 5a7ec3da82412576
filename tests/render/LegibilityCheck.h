#pragma once
// Measures the contrast of every text a screen draws against the art under it.
//
// The screen is drawn twice through the font's recorder: once whole, keeping each
// text's box, colour and size, and once with the texts left out (their halos and
// shadows stay, they are part of what lies under the letters). The letters' pixels are
// where the two frames differ inside a text's box; under each of them the second frame
// gives the background. The text's colour (blended by its alpha, as drawn) against each
// background pixel gives a WCAG contrast ratio; the text passes when four fifths of its
// letters' pixels reach 4.5:1, or 3:1 for large text (the face is bold: 14 design
// units and up).
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "framework/StringUtil.h"
#include "gfx/GLFont.h"
#include "gfx/TextDrawRecorder.h"
#include "render/TexRenderEnv.h"

namespace legibility {

constexpr double kNormalRatio = 4.5;
constexpr double kLargeRatio = 3.0;
constexpr int kLargeBoldSize = 14;
// The share of a text's letter pixels that may fall short (anti-aliasing, a star
// passing behind one letter).
constexpr double kShortShare = 0.2;

inline double Channel(double c) {
  c /= 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
inline double Luminance(double r, double g, double b) {
  return 0.2126 * Channel(r) + 0.7152 * Channel(g) + 0.0722 * Channel(b);
}
inline double Ratio(double l1, double l2) {
  if (l1 < l2) std::swap(l1, l2);
  return (l1 + 0.05) / (l2 + 0.05);
}

struct Text {
  std::string text;  // UTF-8
  int left, top, right, bottom;  // window pixels, clipped to the scissor box
  float colour[3];
  float alpha;
  int size;
  bool decoration;
  bool inactive;
};

struct Finding {
  std::string screen;
  std::string text;
  int size;
  double ratio;   // reached by four fifths of the letters' pixels
  double needed;
};

inline std::ostream& operator<<(std::ostream& os, const Finding& f) {
  return os << f.screen << ": \"" << f.text << "\" (size " << f.size << ") contrast " << f.ratio << ":1, needs "
            << f.needed << ":1";
}

class Recorder : public TextDrawRecorder {
 public:
  bool draw_texts = true;
  bool keep = true;  // false while the art under the screen is drawn
  std::vector<Text> texts;

  bool OnDrawText(const DrawnText& t) override {
    if (!keep) return true;
    if (!draw_texts) return t.decoration;
    Text r;
    r.text = WideToUtf8(std::wstring(t.text, t.length));
    r.left = static_cast<int>(std::floor(t.left));
    r.top = static_cast<int>(std::floor(t.top));
    r.right = static_cast<int>(std::ceil(t.right));
    r.bottom = static_cast<int>(std::ceil(t.bottom));
    for (int i = 0; i < 3; ++i) r.colour[i] = t.colour[i];
    r.alpha = t.alpha;
    r.size = t.face_size;
    r.decoration = t.decoration;
    r.inactive = t.inactive;
    texts.push_back(r);
    return true;
  }
};

// Draws the screen with `draw` (which must draw the same frame when called twice) over
// `under` (a mode behind a popup: drawn whole, its texts not checked) and returns the
// texts that fail, named after `screen`. `drawn` receives every text checked.
inline std::vector<Finding> Check(const std::string& screen, const std::function<void()>& draw,
                                  std::vector<Text>* drawn = nullptr, texrender::Frame* whole = nullptr,
                                  const std::function<void()>& under = {}) {
  Recorder recorder;
  GLFont::SetRecorder(&recorder);
  auto frame = [&] {
    texrender::BeginFrame();
    recorder.keep = false;
    if (under) under();
    recorder.keep = true;
    draw();
  };
  frame();
  const texrender::Frame all = texrender::Read();
  recorder.draw_texts = false;
  frame();
  const texrender::Frame bare = texrender::Read();
  GLFont::SetRecorder(nullptr);
  if (whole) *whole = all;
  if (drawn) *drawn = recorder.texts;

  std::vector<Finding> failing;
  for (const Text& t : recorder.texts) {
    // Halos and shadows are not read; a disabled control's label is faint on purpose.
    if (t.decoration || t.inactive || t.alpha < 0.05f) continue;
    if (t.text.find_first_not_of(" \t") == std::string::npos) continue;
    const int x0 = std::max(0, t.left), x1 = std::min(texrender::kW, t.right);
    const int y0 = std::max(0, t.top), y1 = std::min(texrender::kH, t.bottom);
    if (x1 <= x0 || y1 <= y0) continue;  // off the screen or clipped away
    auto diff = [&](int x, int y) {
      const uint8_t* a = all.At(x, y);
      const uint8_t* b = bare.At(x, y);
      return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
    };
    int most = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) most = std::max(most, diff(x, y));
    std::vector<double> ratios;
    const double text_r = 255.0 * t.colour[0], text_g = 255.0 * t.colour[1], text_b = 255.0 * t.colour[2];
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        // The letters' cores; a text that changes nothing is measured over its box.
        if (most >= 8 && diff(x, y) * 2 < most) continue;
        const uint8_t* b = bare.At(x, y);
        const double a = t.alpha > 1.0f ? 1.0 : t.alpha;
        const double fr = a * text_r + (1 - a) * b[0], fg = a * text_g + (1 - a) * b[1], fb = a * text_b + (1 - a) * b[2];
        ratios.push_back(Ratio(Luminance(fr, fg, fb), Luminance(b[0], b[1], b[2])));
      }
    if (ratios.empty()) continue;
    std::sort(ratios.begin(), ratios.end());
    const double reached = ratios[static_cast<size_t>(kShortShare * static_cast<double>(ratios.size()))];
    const double needed = t.size >= kLargeBoldSize ? kLargeRatio : kNormalRatio;
    if (reached < needed) failing.push_back({screen, t.text, t.size, std::round(reached * 100) / 100, needed});
  }
  return failing;
}

}  // namespace legibility
