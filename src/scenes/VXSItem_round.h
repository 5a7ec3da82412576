#pragma once
// One row of the round history's list: the date of the deal, the room (or tournament)
// and the player's result, on one line.
//
// Main thread only, like the list that owns it.
#include <string>

#include "ui/GLScrollBoxItem.h"

// What a row shows, made once from a round when the list is filled.
struct VXRoundRow {
  std::string date, room, result;
  int outcome = 0;  // 1 won, -1 lost, 0 even, 2 cut
};

class VXSItem_round : public GLScrollBoxItem {
 public:
  static constexpr int kHeight = 64;
  static constexpr int kWidth = 820;
  explicit VXSItem_round(const VXRoundRow& row);

  const VXRoundRow& Row() const { return m_row; }
  int Draw() override;

 private:
  VXRoundRow m_row;
};
