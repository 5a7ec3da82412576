#pragma once
// One row of the prize table: "rank %d" (message 159), the chips and, for a sit-and-go's
// winners, the extra units.
//
// Main thread only, like the list that owns it.
#include <cstdint>
#include <string>

#include "ui/GLScrollBoxItem.h"

// A prize as the rows show it: the chips with thousands separators and, when there are
// any, " + <rubies> Ruby".
std::string PrizeText(int64_t chips, int64_t rubies);

struct VXPrizeRow {
  int rank = 0;
  int64_t chips = 0;
  int32_t units = 0;
};

class VXSItem_prize : public GLScrollBoxItem {
 public:
  static constexpr int kHeight = 70;
  explicit VXSItem_prize(const VXPrizeRow& row);

  int Draw() override;

 private:
  VXPrizeRow m_row;
  std::string m_rank_text, m_prize_text;
};
