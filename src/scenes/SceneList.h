#pragma once
// A scene's scroll list: one of the scene's widgets, so presses, drags, flings and the
// wheel reach it through the scene's own routing. A tap on a row comes back to the
// scene as OnRowClick (list id, row index). The scene fills it from its records with a
// row class; Fill empties the list first (freeing the old rows).
//
//   list->Fill<VXSItem_rank>(rows);   // one `new VXSItem_rank(record)` per record
//
// Main thread only, like the scene that owns it.
#include <span>
#include <typeinfo>
#include <string>
#include <vector>

#include "ui/GLScrollBox.h"
#include "ui/GLScrollBoxItem.h"

// One line of text in the interface font (slot 0) at `size`, placed by GLFont's alignment
// flags; nothing without a drawing surface or for an empty text. Scenes, their list rows
// and their buttons all draw their texts with it.
void DrawSceneText(const char* text, float x, float y, int size, int flags, const float colour[4]);
inline void DrawSceneText(const std::string& text, float x, float y, int size, int flags, const float colour[4]) {
  DrawSceneText(text.c_str(), x, y, size, flags, colour);
}

// The lines of `text` in the interface font at `size`, none wider than `width` (Thai
// broken between words); one line per character-cell estimate without a drawing surface.
// For texts that are set, not per frame.
std::vector<std::string> WrapSceneText(const std::string& text, int size, int width);
// `text` as one line no wider than `width`: as it is when it fits, else cut between
// words (or characters) with "..." after it.
std::string FitSceneText(const std::string& text, int size, int width);

class SceneList : public GLScrollBox {
 public:
  SceneList(int id, int l, int t, int r, int b, bool vertical);

  int Id() const { return m_id; }
  // Rows the scene added (a trailing spacer is not one).
  int RowCount() const { return m_rows; }
  GLScrollBoxItem* Row(int index) { return index >= 0 && index < m_rows ? GetItem(index) : nullptr; }
  // The row index of `item`, -1 when it is not one of the rows.
  int RowIndex(const GLScrollBoxItem* item);

  // Empties the list and scrolls back to its start.
  void Clear() override;
  // Appends a row the list then owns.
  void AddRow(GLScrollBoxItem* row);
  // Space after the last row that takes no taps (so the last row ends inside the view).
  void AddSpacer(int extent);
  template <class Row, class Record>
  void Fill(std::span<const Record> records) {
    Clear();
    for (const Record& r : records) AddRow(new Row(r));
    m_row_type = &typeid(Row);
  }
  // Row `index` as the row class the list was filled with (Fill<Row>); null for an
  // index out of range, or when the list was not filled with `Row` alone.
  template <class R>
  R* RowAs(int index) {
    return m_row_type && *m_row_type == typeid(R) ? static_cast<R*>(this->Row(index)) : nullptr;
  }

  // The wheel over the list scrolls it at once, without a press first.
  int OnWheel(int delta, int x, int y) override;

 private:
  int m_id;
  int m_rows = 0;
  const std::type_info* m_row_type = nullptr;  // the class of every row (Fill), or null
};
