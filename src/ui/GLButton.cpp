/*
 * Implements a push button with a wide-character label. The touch handlers move m_state between
 * normal, hover, pressed and disabled, stamping m_state_times with the tick clock. A release
 * inside after a press notifies the receiver, rate-limited by m_click_interval. Setup, SetupW and
 * SetLabel copy the label into a fixed buffer and record the whitespace positions that DrawLabel
 * uses to split an over-wide label into two lines. Draw fills the background for the state (plain,
 * rounded or gradient) and then draws the label with a font looked up on the surface at every
 * draw.
 */
#include "ui/GLButton.h"

#include <cstring>
#include <cwchar>
#include <cwctype>

#include "framework/Clock.h"
#include "gfx/GLFont.h"
#include "gfx/GLSurface.h"

namespace {

// Process-wide hook shared by all buttons; it plays just before each click the receiver is
// notified of.
GLButton::ClickSoundFn g_click_sound = nullptr;

void SetColour(float* c, int r, int g, int b, int a) {
  c[0] = r / 255.0f;
  c[1] = g / 255.0f;
  c[2] = b / 255.0f;
  c[3] = a / 255.0f;
}

}  // namespace

void GLButton::SetClickSoundHook(ClickSoundFn fn) { g_click_sound = fn; }

uint32_t GLButton::NowMs() { return GetTickMs(); }

// Hover gets a slightly darker grey than the other three states. The disabled label colour has
// alpha 50 of 255, so it is drawn faint.
GLButton::GLButton() {
  for (int s = 0; s < 4; ++s) {
    if (s == kHover) {
      SetColour(m_fill[s], 210, 210, 210, 255);
      SetColour(m_border[s], 210, 210, 210, 255);
    } else {
      SetColour(m_fill[s], 223, 223, 223, 255);
      SetColour(m_border[s], 223, 223, 223, 255);
    }
  }
  SetColour(m_label_colour[kNormal], 70, 70, 70, 255);
  SetColour(m_label_colour[kPressed], 70, 70, 70, 255);
  SetColour(m_label_colour[kHover], 50, 50, 50, 255);
  SetColour(m_label_colour[kDisabled], 125, 50, 50, 50);
}

int GLButton::OnTouchDown(int button, int x, int y) {
  // Only button 0 presses. Other buttons, and hidden, disabled or outside touches, return 0 so the
  // event can go to other controls.
  if (m_hidden || !m_enabled || m_state == kDisabled || button != 0) return 0;
  if (!HitTest(x, y)) return 0;
  // A second down while already pressed keeps kPressed and only restamps its time.
  if (m_state == kNormal || m_state == kHover) m_state = kPressed;
  m_state_times[m_state] = NowMs();
  return 1;
}

int GLButton::OnTouchUp(int button, int x, int y) {
  if (m_hidden || !m_enabled || m_state == kDisabled || button != 0) return 0;
  // Releasing outside cancels the press without notifying anyone.
  if (!HitTest(x, y)) {
    m_state = kNormal;
    m_state_times[m_state] = NowMs();
    return 0;
  }
  // m_click_guard is set while the receiver runs, so a release that re-enters from inside OnEvent
  // is swallowed instead of clicking twice.
  if (m_click_guard) return 1;
  if (m_state == kPressed) {
    // The press ends here whether or not anybody listens.
    m_state = kNormal;
    if (m_receiver) {
      m_click_guard = 1;
      const uint32_t now = NowMs();
      // Unsigned subtraction keeps the check right across a tick wraparound. Worked: with an
      // interval of 300, releases at 1000 and 1200 give 200, which is not above 300, so only the
      // first notifies.
      if (now - m_last_click_time > m_click_interval) {
        m_last_click_time = now;
        if (g_click_sound) g_click_sound();
        m_receiver->OnEvent(this);
      }
      m_click_guard = 0;
    }
  }
  m_state_times[m_state] = NowMs();
  return 1;
}

int GLButton::OnTouchMove(int button, int x, int y) {
  (void)button;
  if (m_hidden || !m_enabled || m_state == kDisabled) return 0;
  if (HitTest(x, y)) {
    if (m_state == kNormal) m_state = kHover;
    return 1;
  }
  // Leaving the rect cancels a press as well as a hover. Moving back in only gives hover, so a
  // later release inside returns 1 without a click.
  if (m_state == kPressed || m_state == kHover) m_state = kNormal;
  m_state_times[m_state] = NowMs();
  return 0;
}

void GLButton::SetRects(int l, int t, int r, int b) {
  ZBEventCtrl::SetRect(l, t, r, b);
  m_frame_rect = {l, t, r, b};
  m_label_rect = {l, t, r, b};
}

// Records up to kMaxBreaks whitespace positions. It starts at index 1, so a leading space never
// produces an empty first line.
void GLButton::ComputeBreaks() {
  m_break_count = 0;
  for (int i = 1; m_label[i] && i < kMaxLabel && m_break_count < kMaxBreaks; ++i)
    if (std::iswspace(static_cast<wint_t>(m_label[i]))) m_breaks[m_break_count++] = i;
}

void GLButton::SetupW(int l, int t, int r, int b, const wchar_t* label, int font_size, int flags) {
  SetRects(l, t, r, b);
  if (!label) return;
  m_label[0] = 0;
  m_break_count = 0;
  const size_t n = std::wcslen(label);
  // An over-long label leaves the new rects in place but an empty label, since the buffer was
  // cleared just before. Font size and flags keep their old values.
  if (n > kMaxLabel - 1) return;
  std::wmemcpy(m_label, label, n);
  m_label[n] = 0;
  m_font_size = font_size;
  m_label_flags = flags;
  ComputeBreaks();
}

void GLButton::Setup(int l, int t, int r, int b, const char* label, int font_size, int flags) {
  if (!label) {
    SetRects(l, t, r, b);
    return;
  }
  // The UTF-8 label is converted into a stack buffer sized by GLFont::kMaxChars first, and then
  // goes through the same length check as a wide label.
  wchar_t wide[GLFont::kMaxChars + 1];
  Utf8ToWideFixed(label, wide);
  SetupW(l, t, r, b, wide, font_size, flags);
}

void GLButton::SetLabel(const char* label, int font_size, int flags) {
  if (!label) return;
  wchar_t wide[GLFont::kMaxChars + 1];
  Utf8ToWideFixed(label, wide);
  m_label[0] = 0;
  m_break_count = 0;
  const size_t n = std::wcslen(wide);
  if (n > kMaxLabel - 1) return;
  // n + 1 copies the terminator too.
  std::wmemcpy(m_label, wide, n + 1);
  m_font_size = font_size;
  m_label_flags = flags;
  ComputeBreaks();
}

void GLButton::MoveBy(int dx, int dy) {
  // Frame and label rects move by the same delta as the hit rect, so a label rect set apart from
  // the frame keeps its offset. OnMoved lets subclasses move what they draw.
  ZBEventCtrl::SetRect(m_left + dx, m_top + dy, m_right + dx, m_bottom + dy);
  m_frame_rect = {m_frame_rect.left + dx, m_frame_rect.top + dy, m_frame_rect.right + dx, m_frame_rect.bottom + dy};
  m_label_rect = {m_label_rect.left + dx, m_label_rect.top + dy, m_label_rect.right + dx, m_label_rect.bottom + dy};
  OnMoved(dx, dy);
}

// Moves so the frame rect's top-left lands at (x, y). For example, a frame at (10,20) with
// MoveTo(50,20) moves everything by (40,0).
void GLButton::MoveTo(int x, int y) { MoveBy(x - m_frame_rect.left, y - m_frame_rect.top); }

GLFont* GLButton::LabelFont() const {
  GLSurface* surface = GLSurface::InstanceIfAny();
  return surface ? surface->Font(m_font_slot) : nullptr;
}

int GLButton::Draw() {
  if (m_hidden) return 1;
  GLSurface* surface = GLSurface::Instance();
  // Line width is surface-wide state: it is forced to 1 for the background and restored after the
  // label, so later drawing keeps its width.
  const float saved_width = surface->m_line_width;
  surface->m_line_width = 1.0f;
  // & 3 keeps the index inside the four colour slots whatever value m_state holds.
  const int s = m_state & 3;
  const Rect& f = m_frame_rect;
  const float* fill = m_fill[s];
  const float* border = m_border[s];
  if (m_background_mode == 0) {
    if (fill[3] > 0.0f) {
      // Rounded corners need both a radius and at least one segment. Otherwise a plain rect is
      // drawn, outlined only when the border has alpha. A fully transparent fill draws no
      // background, border included.
      if (m_corner_radius >= 1 && m_corner_segments >= 1) {
        surface->DrawRoundRect(f.left, f.top, f.right, f.bottom, m_corner_radius, m_corner_segments, m_line_width,
                               fill[0], fill[1], fill[2], fill[3], border[0], border[1], border[2], border[3]);
      } else {
        surface->FillRect(border[3] > 0.0f ? 1 : 0, f.left, f.top, f.right, f.bottom, fill[0], fill[1], fill[2],
                          fill[3], border[0], border[1], border[2], border[3]);
      }
    }
  } else {
    // Any nonzero background mode draws a gradient between per-state colours, ignoring the fill
    // alpha and the corner settings.
    const float* a = m_gradient_a[s];
    const float* b = m_gradient_b[s];
    surface->FillGradientRect(m_background_mode, border[3] > 0.0f ? 1 : 0, f.left, f.top, f.right, f.bottom, a[0],
                              a[1], a[2], a[3], b[0], b[1], b[2], b[3], border[0], border[1], border[2], border[3]);
  }
  DrawLabel();
  surface->m_line_width = saved_width;
  return 1;
}

void GLButton::DrawLabel() {
  if (!m_label[0]) return;
  GLFont* font = LabelFont();
  if (!font) return;
  // The font is shared between users, so its face size is saved here and put back after drawing.
  const int stored = font->FaceSize();
  font->SetFaceSize(m_font_size);
  const GLTextBox measured = font->MeasureTextW(m_label);
  const int w = measured.right;
  const int h = measured.bottom;
  const Rect& r = m_label_rect;
  const float* colour = m_label_colour[m_state & 3];
  // Disabled labels are marked inactive for the font; the mark is reset to false after drawing.
  GLFont::MarkInactive(m_state == kDisabled);
  // Splits only when the label is wider than its rect, has a whitespace break, and two lines fit
  // in the rect's height. Worked: h 20 in a 50-high rect gives line_h 22 and a top offset of (50 -
  // 44) / 2 = 3.
  if (w > r.right - r.left && m_break_count > 0 && 2 * h <= r.bottom - r.top) {
    // Two lines split after the first whitespace, centred vertically as a pair.
    wchar_t first[kMaxLabel];
    // The first line keeps the whitespace character, and the second starts just after it.
    const int cut = m_breaks[0] + 1;
    std::wmemcpy(first, m_label, cut);
    first[cut] = 0;
    const int line_h = h + 2;
    const int top = r.top + (r.bottom - r.top - 2 * line_h) / 2;
    font->DrawTextW(m_label_flags, GLTextBox{r.left, top, r.right, top + line_h}, first, colour);
    font->DrawTextW(m_label_flags, GLTextBox{r.left, top + line_h, r.right, top + 2 * line_h}, m_label + cut,
                    colour);
  } else {
    font->DrawTextW(m_label_flags, GLTextBox{r.left, r.top, r.right, r.bottom}, m_label, colour);
  }
  GLFont::MarkInactive(false);
  font->SetFaceSize(stored);
}
