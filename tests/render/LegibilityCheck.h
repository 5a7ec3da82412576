#pragma once
// Measures the contrast of every text a screen draws against the art under it.
//
// The screen is drawn three times through the font's recorder: once whole, keeping each
// text's box, colour and size; once with the texts left out but their halos kept; and
// once with both left out, which is the art alone. The letters' pixels are where the
// first two frames differ inside a text's box. Each glyph (a run of columns holding
// letter pixels) is measured on its own, against the pixels under its own letters, so
// art that changes under a text (a button's light gloss band over its darker body, a
// picture's edge) is seen where it lies instead of being averaged away by the rest of
// the text. The text's colour (blended by its alpha, as drawn) against each background
// pixel gives a WCAG contrast ratio; a glyph passes when four fifths of its letter
// pixels reach the ratio needed, and the text passes when every glyph does. The ratio
// needed is 4.5:1, or 3:1 for large text (the face is bold: 14 design units and up),
// against the background with the fonts' halo (what a reader sees right at the
// letters).
//
// The halo carries light text over light art of one brightness (a cream panel, a
// yellow button): the letters are outlined all round. It does not carry a glyph whose
// art changes under it: where a light band (a button's gloss) crosses the letters, one
// part of each letter stands on the band and the other on the darker body, and the eye
// (or a reading machine) sees the letters cut along the band's edge. So each glyph is
// also measured against the art alone: when between a fifth and four fifths of its
// letter pixels fall short of 3:1 there and the rest reach it, the glyph straddles a
// change of the art and fails, with the figure four fifths of its pixels reach.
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
// Against the art alone (the halo left out): the figure that tells the parts of a
// glyph apart when the art changes under it.
constexpr double kArtRatio = 3.0;
// A run of columns with fewer letter pixels than this is a stray (a mark's tail, an
// anti-aliased edge), measured with its neighbour rather than on its own.
constexpr int kMinGlyphPixels = 12;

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
  double ratio;   // reached by four fifths of the letter pixels of its faintest glyph
  double needed;
  bool against_art = false;  // a glyph straddles a change of the art: its figure against the art alone
};

inline std::ostream& operator<<(std::ostream& os, const Finding& f) {
  return os << f.screen << ": \"" << f.text << "\" (size " << f.size << ") contrast " << f.ratio << ":1"
            << (f.against_art ? " against the art, partly (a glyph straddles a change of the art)" : "") << ", needs " << f.needed << ":1";
}

// The figures of one text, for a report of every text (Check's `measured`).
struct Measure {
  std::string text;
  int size;
  double with_halo;  // the faintest glyph's figure against the background with the halo
  double art;        // the same against the art alone
  bool straddles;    // some glyph stands partly on art where it reaches 3:1, partly not
  int glyphs;
};

class Recorder : public TextDrawRecorder {
 public:
  bool draw_texts = true;
  bool draw_halos = true;
  bool keep = true;  // false while the art under the screen is drawn
  std::vector<Text> texts;

  bool OnDrawText(const DrawnText& t) override {
    if (!keep) return true;
    if (!draw_texts) return t.decoration && draw_halos;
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

// The figure four fifths of `ratios` reach (sorted in place).
inline double Reached(std::vector<double>& ratios) {
  std::sort(ratios.begin(), ratios.end());
  return ratios[static_cast<size_t>(kShortShare * static_cast<double>(ratios.size()))];
}

// Draws the screen with `draw` (which must draw the same frame when called twice) over
// `under` (a mode behind a popup: drawn whole, its texts not checked) and returns the
// texts that fail, named after `screen`. `drawn` receives every text checked,
// `measured` the figures of each; without `straddle_gate` only the figure with the halo
// decides.
inline std::vector<Finding> Check(const std::string& screen, const std::function<void()>& draw,
                                  std::vector<Text>* drawn = nullptr, texrender::Frame* whole = nullptr,
                                  const std::function<void()>& under = {}, std::vector<Measure>* measured = nullptr,
                                  bool straddle_gate = true) {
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
  recorder.draw_halos = false;
  frame();
  const texrender::Frame art = texrender::Read();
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
    // The letters' cores; a text that changes nothing is measured over its box.
    auto letter = [&](int x, int y) { return most < 8 || diff(x, y) * 2 >= most; };
    const double a = t.alpha > 1.0f ? 1.0 : t.alpha;
    const double text_rgb[3] = {255.0 * t.colour[0], 255.0 * t.colour[1], 255.0 * t.colour[2]};
    auto ratio_over = [&](const uint8_t* b) {
      const double fr = a * text_rgb[0] + (1 - a) * b[0], fg = a * text_rgb[1] + (1 - a) * b[1],
                   fb = a * text_rgb[2] + (1 - a) * b[2];
      return Ratio(Luminance(fr, fg, fb), Luminance(b[0], b[1], b[2]));
    };
    // The glyphs: runs of columns holding letter pixels; a run too small to read on its
    // own joins the run before it.
    struct Glyph {
      std::vector<double> with_halo, over_art;
    };
    std::vector<Glyph> glyphs;
    bool in_run = false;
    for (int x = x0; x < x1; ++x) {
      Glyph column;
      for (int y = y0; y < y1; ++y) {
        if (!letter(x, y)) continue;
        column.with_halo.push_back(ratio_over(bare.At(x, y)));
        column.over_art.push_back(ratio_over(art.At(x, y)));
      }
      if (column.with_halo.empty()) {
        in_run = false;
        continue;
      }
      const bool joins = !glyphs.empty() && (in_run || static_cast<int>(glyphs.back().with_halo.size()) < kMinGlyphPixels);
      if (!joins) glyphs.emplace_back();
      Glyph& g = glyphs.back();
      g.with_halo.insert(g.with_halo.end(), column.with_halo.begin(), column.with_halo.end());
      g.over_art.insert(g.over_art.end(), column.over_art.begin(), column.over_art.end());
      in_run = true;
    }
    if (glyphs.size() > 1 && static_cast<int>(glyphs.back().with_halo.size()) < kMinGlyphPixels) {
      Glyph last = std::move(glyphs.back());
      glyphs.pop_back();
      Glyph& g = glyphs.back();
      g.with_halo.insert(g.with_halo.end(), last.with_halo.begin(), last.with_halo.end());
      g.over_art.insert(g.over_art.end(), last.over_art.begin(), last.over_art.end());
    }
    if (glyphs.empty()) continue;
    double with_halo = 1e9, over_art = 1e9, straddling = 1e9;
    for (Glyph& g : glyphs) {
      with_halo = std::min(with_halo, Reached(g.with_halo));
      const double art = Reached(g.over_art);
      over_art = std::min(over_art, art);
      const auto short_of = static_cast<double>(
          std::lower_bound(g.over_art.begin(), g.over_art.end(), kArtRatio) - g.over_art.begin());
      const double share = short_of / static_cast<double>(g.over_art.size());
      if (share >= kShortShare && share <= 1.0 - kShortShare) straddling = std::min(straddling, art);
    }
    if (measured)
      measured->push_back({t.text, t.size, with_halo, over_art, straddling < kArtRatio, static_cast<int>(glyphs.size())});
    const double needed = t.size >= kLargeBoldSize ? kLargeRatio : kNormalRatio;
    auto round2 = [](double v) { return std::round(v * 100) / 100; };
    if (with_halo < needed)
      failing.push_back({screen, t.text, t.size, round2(with_halo), needed, false});
    else if (straddle_gate && straddling < kArtRatio)
      failing.push_back({screen, t.text, t.size, round2(straddling), kArtRatio, true});
  }
  return failing;
}

}  // namespace legibility
