#pragma once
// The prize table of one tournament (scene 21, popup): computed from its record by the
// shared prize table (VXTournamentPrizes), one row per paid rank (VXSItem_prize), under
// a header with the total prize.
//
// Shown with its tournament (ShowWith<kScenePrizeInfo>, from the details popup).
//
// Main thread only.
#include <string>
#include <vector>

#include "net/messages/VXTableRecords.h"
#include "scenes/GameScene.h"
#include "scenes/VXSItem_prize.h"

class VXScene_prize_info : public GameScene {
 public:
  enum Control { kRows = 1 };

  VXScene_prize_info();

  void SetRecord(const VXType_tournament_info& record);
  const std::vector<VXPrizeRow>& Rows() const { return m_rows; }
  // The prize rows of a record (rank, chips, extra units).
  static std::vector<VXPrizeRow> RowsOf(const VXType_tournament_info& record);

 protected:
  int BuildWidgets() override;
  void DrawScene() override;
  bool OnSubject(bool showing) override;

 private:
  void FillRows();

  VXType_tournament_info m_record;
  std::vector<VXPrizeRow> m_rows;
  std::string m_total;
};
