#pragma once
// The rows of the tournament ranking: a finished tournament in the menu
// (VXSItem_tm_rank_menu: its name and start "%02d/%02d/%04d %02d:%02d") and one place of
// its ranking (VXSItem_tm_rank, 115 high: cups for places 1 to 3, picture, nickname,
// "Lv. %d", chips and rubies won).
//
// Main thread only, like the lists that own them.
#include <string>

#include "net/messages/VXGlobalMessages.h"
#include "net/messages/VXTableRecords.h"
#include "ui/GLScrollBoxItem.h"

// The fields of a 128-byte place row the ranking shows.
struct VXTournamentPlace {
  std::string account_id;  // byte 4, text 30
  std::string nickname;    // byte 34, text 50
  int32_t picture_mark = 0;
  int32_t level = 0;
  int32_t rank = 0;
  int64_t chips = 0;
  int32_t rubies = 0;
  static VXTournamentPlace From(const VXType_tournament_result& row);
};

class VXSItem_tm_rank_menu : public GLScrollBoxItem {
 public:
  static constexpr int kHeight = 90;
  explicit VXSItem_tm_rank_menu(const VXType_tournament_info& record);
  const std::string& DateText() const { return m_date; }
  bool m_selected_row = false;
  int Draw() override;

 private:
  VXType_tournament_info m_record;
  std::string m_name, m_date;
};

class VXSItem_tm_rank : public GLScrollBoxItem {
 public:
  static constexpr int kHeight = 115;
  explicit VXSItem_tm_rank(const VXTournamentPlace& place);
  int Draw() override;

 private:
  VXTournamentPlace m_place;
  std::string m_rank_text, m_level_text, m_prize_text;
};
