#pragma once
// A scene's layout as data: one constant array of widget rows that the scene base turns
// into widgets when the scene is created, owns, draws and routes. A scene names its
// controls with small ids of its own (an enum) and reacts to them in OnClick (id) and
// OnRowClick (list, index); it draws by hand only what the rows cannot say.
//
//   enum { kRedeem = 1, kCode };
//   constexpr SceneWidget kLayout[] = {
//       Picture("popup_normal_b.png", 283, 134), Title(89, 640, 180),
//       Input(kCode, 340, 300, 940, 360, 12), Button(kRedeem, "btn_b_y.png", 522, 480, 2),
//       Close("btn_close_b.png", 940, 140)};
//
// Coordinates are design units (1280 x 720, y down); images are file names under
// "./raw/" from the shared image set; labels and titles are language message numbers.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

class SceneList;

enum class SceneWidgetKind : uint8_t {
  kPicture,  // an image drawn under the widgets at (x, y), frame `frame`
  kTitle,    // language message `message` centred on (x, y)
  kButton,   // an image button at (x, y) with an optional label
  kClose,    // the button that closes the scene
  kInput,    // a text field over (x, y)-(right, bottom)
  kList,     // a scroll list over (x, y)-(right, bottom)
  kGrid,     // cells a tap picks (GridShape); drawn by the scene
  kText,     // a line the scene sets at run time (SetText), drawn at (x, y)
};

// Equal cells in rows and columns: cell c is column c % cols of row c / cols, covering
// [left, left + cell_w) x [top, top + cell_h) with left = x + step_x * column and
// top = y + step_y * row (design units; a tap's integer point decides).
struct GridShape {
  int x = 0, y = 0;
  int cols = 1, rows = 1;
  int cell_w = 0, cell_h = 0;
  int step_x = 0, step_y = 0;
  int cells = -1;  // below cols * rows: the last row is short; -1: every cell

  constexpr int Count() const { return cells >= 0 && cells < cols * rows ? cells : cols * rows; }
  constexpr int Left(int cell) const { return x + step_x * (cell % cols); }
  constexpr int Top(int cell) const { return y + step_y * (cell / cols); }
  // The cell under (px, py), -1 for none.
  constexpr int CellAt(int px, int py) const {
    for (int c = 0; c < Count(); ++c)
      if (px >= Left(c) && px < Left(c) + cell_w && py >= Top(c) && py < Top(c) + cell_h) return c;
    return -1;
  }
  constexpr int Right() const { return x + step_x * (cols - 1) + cell_w; }
  constexpr int Bottom() const { return y + step_y * (rows - 1) + cell_h; }
};

// How a button's label is coloured: near-black for light and coloured button art
// (the default), or light text over the fonts' dark halo for buttons whose art is dark.
enum class LabelStyle : uint8_t { kDefault, kLight };

struct SceneWidget {
  SceneWidgetKind kind = SceneWidgetKind::kPicture;
  int id = 0;                  // the scene's own id of the control (0 for none)
  const char* image = nullptr;
  int x = 0, y = 0;
  int right = 0, bottom = 0;   // inputs and lists
  int message = -1;            // label or title, -1 for none
  int font_size = 22;
  int limit = 0;               // inputs: characters; lists: 1 vertical, 0 sideways
  int frame = 0;               // pictures
  LabelStyle label = LabelStyle::kDefault;
  // Lists: makes the scene's own list class (null: a plain SceneList).
  SceneList* (*make_list)(int id, int l, int t, int r, int b, bool vertical) = nullptr;
  GridShape grid{};            // grids
  int align = 0;               // texts: GLFont alignment flags
  const float* colour = nullptr;  // texts: RGBA
};

constexpr SceneWidget Picture(const char* image, int x, int y, int frame = 0) {
  SceneWidget w{SceneWidgetKind::kPicture};
  w.image = image, w.x = x, w.y = y, w.frame = frame;
  return w;
}
constexpr SceneWidget Title(int message, int x, int y, int font_size = 34) {
  SceneWidget w{SceneWidgetKind::kTitle};
  w.message = message, w.x = x, w.y = y, w.font_size = font_size;
  return w;
}
constexpr SceneWidget Button(int id, const char* image, int x, int y, int message = -1, int font_size = 22,
                             LabelStyle label = LabelStyle::kDefault) {
  SceneWidget w{SceneWidgetKind::kButton};
  w.id = id, w.image = image, w.x = x, w.y = y, w.message = message, w.font_size = font_size, w.label = label;
  return w;
}
constexpr SceneWidget Close(const char* image, int x, int y) {
  SceneWidget w{SceneWidgetKind::kClose};
  w.image = image, w.x = x, w.y = y;
  return w;
}
// A text field holding at most `max_chars` characters (whole UTF-8 sequences).
constexpr SceneWidget Input(int id, int l, int t, int r, int b, int max_chars, int font_size = 30) {
  SceneWidget w{SceneWidgetKind::kInput};
  w.id = id, w.x = l, w.y = t, w.right = r, w.bottom = b, w.limit = max_chars, w.font_size = font_size;
  return w;
}
constexpr SceneWidget List(int id, int l, int t, int r, int b, bool vertical = true) {
  SceneWidget w{SceneWidgetKind::kList};
  w.id = id, w.x = l, w.y = t, w.right = r, w.bottom = b, w.limit = vertical ? 1 : 0;
  return w;
}

// Cells a tap picks: OnCellClick (id, cell) once the scene has opened (with
// `while_opening`, during its fade-in too). The scene draws the cells and plays the
// click sound when the tap does something.
constexpr SceneWidget Grid(int id, GridShape shape, bool while_opening = false) {
  SceneWidget w{SceneWidgetKind::kGrid};
  w.id = id, w.grid = shape, w.x = shape.x, w.y = shape.y, w.right = shape.Right(), w.bottom = shape.Bottom();
  w.limit = while_opening ? 1 : 0;
  return w;
}

// One line of text the scene sets at run time (SetText (id, text)), drawn with the
// alignment flags `align` (GLFont) at (x, y) in `colour` (four floats: RGBA), after the
// pictures and titles and before DrawScene; an empty text draws nothing.
constexpr SceneWidget Text(int id, int x, int y, int font_size, int align, const float* colour) {
  SceneWidget w{SceneWidgetKind::kText};
  w.id = id, w.x = x, w.y = y, w.font_size = font_size, w.align = align, w.colour = colour;
  return w;
}

// `Count` Text rows one under the other, `step_y` apart, ids from `first_id` (a column
// of lines the scene fills; the lines it leaves empty draw nothing).
template <size_t Count>
constexpr std::array<SceneWidget, Count> Texts(int first_id, int x, int y, int step_y, int font_size, int align,
                                               const float* colour) {
  std::array<SceneWidget, Count> rows{};
  for (size_t i = 0; i < Count; ++i)
    rows[i] = Text(first_id + static_cast<int>(i), x, y + step_y * static_cast<int>(i), font_size, align, colour);
  return rows;
}

// A list of the scene's own class `L`, a SceneList taking the same constructor
// arguments (the class that fills and lays out its rows).
template <class L>
SceneList* MakeSceneList(int id, int l, int t, int r, int b, bool vertical) {
  return new L(id, l, t, r, b, vertical);
}
template <class L>
constexpr SceneWidget CustomList(int id, int l, int t, int r, int b, bool vertical = true) {
  SceneWidget w = List(id, l, t, r, b, vertical);
  w.make_list = &MakeSceneList<L>;
  return w;
}

// `Count` lists over one rectangle (the pages of a scene that shows one at a time), with
// the ids first_id, first_id + 1, ...
template <size_t Count>
constexpr std::array<SceneWidget, Count> Lists(int first_id, int l, int t, int r, int b, bool vertical = true) {
  std::array<SceneWidget, Count> rows{};
  for (size_t i = 0; i < Count; ++i) rows[i] = List(first_id + static_cast<int>(i), l, t, r, b, vertical);
  return rows;
}

// One layout from parts, in order (a shared part and a scene's own rows).
template <size_t... N>
constexpr std::array<SceneWidget, (N + ...)> Join(const std::array<SceneWidget, N>&... parts) {
  std::array<SceneWidget, (N + ...)> rows{};
  size_t at = 0;
  ((std::copy(parts.begin(), parts.end(), rows.begin() + static_cast<std::ptrdiff_t>(at)), at += N), ...);
  return rows;
}
