#include "scenes/SceneList.h"

#include "gfx/GLFont.h"
#include "gfx/GLSurface.h"
#include "gfx/TextWrapper.h"

void DrawSceneText(const char* text, float x, float y, int size, int flags, const float colour[4]) {
  if (!text || !*text) return;
  GLSurface* surface = GLSurface::InstanceIfAny();
  GLFont* font = surface ? surface->Font(0) : nullptr;
  if (!font) return;
  font->SetFaceSize(size);
  font->DrawTextAt(x, y, text, flags, colour);
}

namespace {
// A character cell of the interface font, for wrapping without a drawing surface.
int CellWidth(int size) { return size * 3 / 5 > 0 ? size * 3 / 5 : 1; }
}  // namespace

std::vector<std::string> WrapSceneText(const std::string& text, int size, int width) {
  GLSurface* surface = GLSurface::InstanceIfAny();
  GLFont* font = surface ? surface->Font(0) : nullptr;
  if (!font) {
    const int cells = width / CellWidth(size);
    return TextWrapper::Wrap(text, cells > 0 ? cells : 1, &TextWrapper::CountCells);
  }
  const int saved = font->FaceSize();
  font->SetFaceSize(size);
  std::vector<std::string> lines = TextWrapper::Wrap(text, width, TextWrapper::FontWidth(font));
  font->SetFaceSize(saved);
  return lines;
}

std::string FitSceneText(const std::string& text, int size, int width) {
  std::vector<std::string> lines = WrapSceneText(text, size, width);
  if (lines.size() <= 1) return text;
  // Room for the dots: the first line of the text wrapped a little narrower.
  lines = WrapSceneText(text, size, width - 2 * CellWidth(size));
  return lines.empty() ? std::string() : lines[0] + "...";
}

SceneList::SceneList(int id, int l, int t, int r, int b, bool vertical) : m_id(id) {
  Setup(l, t, r, b);
  SetVertical(vertical ? 1 : 0);
}

int SceneList::RowIndex(const GLScrollBoxItem* item) {
  if (!item) return -1;
  for (int i = 0; i < m_rows; ++i)
    if (GetItem(i) == item) return i;
  return -1;
}

void SceneList::Clear() {
  GLScrollBox::Clear();
  m_rows = 0;
  m_row_type = nullptr;
  m_scroller.m_offset = 0;
}

void SceneList::AddRow(GLScrollBoxItem* row) {
  if (!row) return;
  m_row_type = nullptr;  // a row added by hand may be of any class
  // Rows come before the spacer, if any. A full box drops its oldest item, so the count
  // never exceeds what the box holds.
  if (AddItem(row)) m_rows = GetCount() < m_rows + 1 ? GetCount() : m_rows + 1;
}

void SceneList::AddSpacer(int extent) {
  auto* spacer = new GLScrollBoxItem(extent);
  spacer->m_state = GLScrollBoxItem::kDisabled;
  AddItem(spacer);
}

int SceneList::OnWheel(int delta, int x, int y) {
  if (!HitTest(x, y)) return 0;
  ZBScrollMoving& s = m_scroller;
  if (!s.m_has_anchor) {
    s.m_last_x = x;
    s.m_last_y = y;
    s.m_has_anchor = 1;
  }
  return GLScrollBox::OnWheel(delta, x, y);
}
