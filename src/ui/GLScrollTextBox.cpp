/*
 * Turns texts and images into rows of the base scroll box. AddTextW either adds one row for the
 * whole text or wraps it to the box's inner width, measuring with the font at the requested size,
 * and adds one item per wrapped line. AddText converts UTF-8 to wide characters and hands the
 * result to AddTextW. The touch handlers replace the base ones, so touches only drive the scroller
 * and are never offered to the items.
 */
#include "ui/GLScrollTextBox.h"

#include <cwchar>
#include <string>
#include <vector>

#include "framework/StringUtil.h"
#include "gfx/GLFont.h"
#include "gfx/GLSurface.h"
#include "gfx/TextWrapper.h"
#include "ui/GLScrollTextItem.h"

int GLScrollTextBox::AddTextW(const wchar_t* text, int line_height, int font_slot, int font_size, float r, float g,
                              float b, float a, int single, int flags) {
  if (!text) return 0;
  const size_t length = std::wcslen(text);
  // The length is counted in wide characters, so the limit is 2047 characters, not bytes.
  if (length > static_cast<size_t>(kMaxText)) return 0;
  const float colour[4] = {r, g, b, a};
  if (single) {
    // A single-row text reports 1 without checking AddItem's result.
    AddItem(new GLScrollTextItem(line_height, text, length, font_slot, font_size, colour, flags));
    return 1;
  }
  GLFont* font = GLSurface::Instance()->Font(font_slot);
  if (!font) return 0;
  // The face size belongs to the shared font, so it is set for measuring and restored after the
  // wrap.
  const int saved = font->FaceSize();
  font->SetFaceSize(font_size);
  // The width a line may take: the box width less the margin on both sides.
  const int width = m_box.right - m_box.left - 2 * m_margin;
  // Lines break between words (Thai by its dictionary).
  int rows = 0;
  for (const std::wstring& line :
       TextWrapper::Wrap(std::wstring(text, length), width, TextWrapper::FontWidth(font))) {
    AddItem(new GLScrollTextItem(line_height, line.c_str(), line.size(), font_slot, font_size, colour, flags));
    ++rows;
  }
  font->SetFaceSize(saved);
  return rows;
}

int GLScrollTextBox::AddText(const char* utf8, int line_height, int font_slot, int font_size, float r, float g,
                             float b, float a, int single, int flags) {
  if (!utf8) return 0;
  std::wstring wide = Utf8ToWide(utf8);
  return AddTextW(wide.c_str(), line_height, font_slot, font_size, r, g, b, a, single, flags);
}

int GLScrollTextBox::AddImage(GLTexture* image, int height, int x_offset, int top_padding, int bottom_padding,
                              int flags) {
  if (!image) return 0;
  return AddItem(new GLScrollTextItem(height, image, x_offset, top_padding, bottom_padding, flags));
}

int GLScrollTextBox::OnTouchDown(int button, int x, int y) {
  if (m_hidden) return 0;
  if (m_scroller.OnTouchDown(button, x, y)) return 1;
  if (!HitTest(x, y)) return 0;
  m_touch_active = 1;
  m_down_x = m_last_x = x;
  m_down_y = m_last_y = y;
  // Unlike the base box, a touch inside is claimed even when there is no receiver.
  return 1;
}

int GLScrollTextBox::OnTouchMove(int button, int x, int y) {
  if (m_hidden) return 0;
  return m_scroller.OnTouchMove(button, x, y);
}

int GLScrollTextBox::OnTouchUp(int button, int x, int y) {
  if (m_hidden) return 0;
  m_touch_active = 0;
  return m_scroller.OnTouchUp(button, x, y);
}
