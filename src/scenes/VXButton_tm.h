#pragma once
// One tournament card of the tournament lists (370 units wide, a row of a sideways scene
// list): the record, its registered flag, and the texts made when the record is stored:
// the name ("MTT%07d" / "SNG%07d"), the start time "%02d:%02d" and date "%02d/%02d" in
// local time (scheduled events) or the fee (sit-and-go), the entrants "%d / %d", the pool
// with thousands separators and the state label.
//
// State label: registered and seating -> message 161 (entering), registered -> 160;
// not registered and full -> 162 (closed); seating -> 161; none otherwise. A closed or
// full card is drawn dimmed.
//
// Main thread only.
#include <string>

#include "scenes/VXTournamentBoard.h"
#include "ui/GLScrollBoxItem.h"

class VXButton_tm : public GLScrollBoxItem {
 public:
  static constexpr int kWidth = 370;

  explicit VXButton_tm(const VXTournamentEntry& entry);

  void Store(const VXTournamentEntry& entry);
  const VXType_tournament_info& Record() const { return m_record; }
  bool Registered() const { return m_registered; }
  bool Full() const { return m_record.Capacity() > 0 && m_record.Entrants() >= m_record.Capacity(); }
  bool Dimmed() const { return m_record.Status() >= 6 || Full(); }
  // The state label's language message, -1 for none.
  int StateMessage() const;

  const std::string& Name() const { return m_name; }
  const std::string& TimeText() const { return m_time; }
  const std::string& DateText() const { return m_date; }
  const std::string& EntrantsText() const { return m_entrants; }
  const std::string& PoolText() const { return m_pool; }
  const std::string& FeeText() const { return m_fee; }

  int Draw() override;

 private:
  VXType_tournament_info m_record;
  bool m_registered = false;
  std::string m_name, m_time, m_date, m_entrants, m_pool, m_fee;
};
