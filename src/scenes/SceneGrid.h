#pragma once
// A scene's grid of cells (SceneLayout.h, Grid): one of the scene's widgets, so a tap on a
// cell reaches the scene as OnCellClick (grid id, cell) through the scene's own routing.
// It draws nothing: the scene draws the cells from the same shape. A tap outside every
// cell, or while the grid is disabled, is left to the widgets under it.
//
// Main thread only, like the scene that owns it.
#include "scenes/SceneLayout.h"
#include "ui/ZBEventCtrl.h"

class SceneGrid : public ZBEventCtrl {
 public:
  explicit SceneGrid(const GridShape& shape) : m_shape(shape) {
    SetRect(shape.x, shape.y, shape.Right() - 1, shape.Bottom() - 1);
  }
  int OnTouchUp(int button, int x, int y) override {
    (void)button;
    if (!m_enabled || m_hidden) return 0;
    const int cell = m_shape.CellAt(x, y);
    if (cell < 0) return 0;
    m_tapped = cell;
    if (m_receiver) m_receiver->OnEvent(this);
    return 1;
  }
  // The cell of the last tap.
  int Tapped() const { return m_tapped; }
  const GridShape& Shape() const { return m_shape; }

 private:
  GridShape m_shape;
  int m_tapped = -1;
};
