#pragma once
// One row of a ranking board: the medal of places 1 to 3, the player's picture, the
// nickname, "Lv. %d" and the board's value with thousands separators, on a row plate.
//
// Main thread only, like the list that owns it.
#include <string>

#include "scenes/VXRankingBoard.h"
#include "ui/GLScrollBoxItem.h"

class VXSItem_rank : public GLScrollBoxItem {
 public:
  static constexpr int kHeight = 114;
  explicit VXSItem_rank(const VXRankRow& row);

  const VXRankRow& Row() const { return m_row; }
  int Draw() override;

 private:
  VXRankRow m_row;
  // The texts drawn, made once.
  std::string m_rank_text, m_level_text, m_value_text;
};
