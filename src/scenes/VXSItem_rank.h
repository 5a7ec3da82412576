#pragma once
// One row of a ranking board: the medal of places 1 to 3, the player's picture, the
// nickname, "Lv. %d" and the board's value with thousands separators, on a row plate.
//
// Main thread only, like the list that owns it.
#include <string>

#include "scenes/VXRankingBoard.h"
#include "ui/GLScrollBoxItem.h"

// What a ranked player's row shows left of its value: the picture `medals` (frames 0 to
// 2) for places 1 to 3 or the place, the player's picture, the nickname and the level
// line in `level_colour`, around the row's middle line `mid` from its left edge `left`.
// The ranking board's and the tournament ranking's rows both draw it.
struct VXRankedPlayer {
  int rank = 0;
  const std::string* account_id = nullptr;
  int32_t picture_mark = 0;
  const std::string* nickname = nullptr;
  const std::string* rank_text = nullptr;   // FormatNumber (rank)
  const std::string* level_text = nullptr;  // "Lv. %d"
};
void DrawRankedPlayer(const VXRankedPlayer& player, const char* medals, float left, float mid,
                      const float level_colour[4]);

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
