#pragma once
// The leader boards (scene 9, full screen, lobby): four boards (chips, experience, win
// streak, likes), one list each, a button per board, and the player's own place.
//
// Selecting a board highlights its button and shows only its list; the board is asked
// for (194, a service exchange answered here) only when more than five minutes have
// passed since its last answer, so choosing a board again within that time shows what
// it already holds. A tap on a row opens that player's profile (the own row opens the
// own profile).
//
// The show parameter is the category the scene opens on (0 chips, 1 experience, 3 win
// streak, 4 likes; any other value opens the chips board): the lobby's ranking button
// opens 0, the room list's 1. Each opening selects that board again, whatever board was
// chosen the last time.
//
// Main thread only.
#include <vector>

#include "scenes/GameScene.h"
#include "scenes/VXRankingBoard.h"

class VXScene_ranking : public GameScene {
 public:
  enum Control { kBoard0 = 1, kBoard1, kBoard2, kBoard3, kList0 = 10, kTitleText = 20, kPlaceText };

  VXScene_ranking();

  int Selected() const { return m_selected; }
  const std::vector<VXRankRow>& Rows(int slot) const { return m_rows[slot]; }
  // The header's place text of the selected board.
  std::string PlaceText() const;
  // Selects board `slot` (0 to 3), asking the server when the board is due.
  void Select(int slot);

 protected:
  int BuildWidgets() override;
  void OnClick(int id) override;
  void OnRowClick(int list, int index) override;
  void OnShown() override;
  void OnOpened() override;

 private:
  // Highlights board `slot`'s button and shows only its list.
  void Highlight(int slot);
  void OnBoard(Packet& reply);

  int m_selected = 0;
  std::vector<VXRankRow> m_rows[VXRankingBoard::kCategories];
  uint32_t m_answered[VXRankingBoard::kCategories] = {};  // tick of each board's last answer
  std::string m_place_text[VXRankingBoard::kCategories];
};
