#pragma once
// The running tournament's status at the table (scene 22, popup, table play): the
// winner's prize, the paid ranks, the start, the players still in, the round, the tables
// in play and the advance text (the final when one table is left, else how many places
// go through), on "./raw/tournament_popup.png", with the exit button. The tournament
// table's banners (web content place 9) are drawn over it.
//
// Table play shows it while the tournament seats or waits and hides it when a round
// starts; it calls OnHook (0) when the tournament's record changed. The scene reads the
// table's tournament record and progress from table play.
//
// Exit is enabled only while the tournament has not started (status below 5) and, for a
// sit-and-go, while the table is not full. It asks first (message 204), then cancels the
// registration (201, a runner job): an answer with outcome 0 forgets the tournament and
// goes back to the lobby; any other answer shows message 142.
//
// Its ready test is: shown and more than 250 ms since the fade-in started (it does not
// wait for OnInit_Process).
//
// Main thread only.
#include <string>
#include <vector>

#include "net/messages/VXTableRecords.h"
#include "scenes/GameScene.h"

class VXScene_play_tournament : public GameScene {
 public:
  enum Control { kExit = 1 };

  VXScene_play_tournament();
  ~VXScene_play_tournament() override;

  int Create(int id, int param) override;
  void Cleanup() override;
  int IsReady() override;
  void OnHook(int) override;

  // Whether the exit button may be used for this record.
  static bool ExitAllowed(const VXType_tournament_info& record);
  // The advance text under the round: once the tournament is in play, message 214 (the
  // final) when one table is left, else message 190 with the places that go through to
  // the next round; empty before the start or without those places.
  static std::string AdvanceText(const VXType_tournament_info& record, const VXType_tournament_progress& progress);
  const std::string& RoundText() const { return m_round; }
  const std::string& ShownAdvanceText() const { return m_advance; }
  // Asks to leave (the confirmation's positive answer lands in Leave).
  void Leave();

 protected:
  int BuildWidgets() override;
  void DrawScene() override;
  void OnClick(int id) override;
  void OnShown() override;

 private:
  void UpdateFromTable();
  // The texts drawn, made when the record or the progress changed.
  void BuildTexts();
  void OnLeft(Packet& reply);
  void OnNoAnswer();

  VXType_tournament_info m_record;
  VXType_tournament_progress m_progress;
  struct TextRow {
    std::string label, value;
    bool prize;
  };
  std::vector<TextRow> m_rows;
  std::string m_name, m_round, m_tables, m_advance;
};
