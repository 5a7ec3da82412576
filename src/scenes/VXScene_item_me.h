#pragma once
// The player's items (scene 7, popup, lobby and table play): what is held of each item
// and the character grid, twelve cells in two rows of six. A character is owned while
// its time stamp lies in the future or at most 30 days back (CharacterStampOwned); an
// owned cell shows its days left, the others are dimmed. A release on an owned cell other
// than the current choice makes it the character others see: it is stored and sent as
// 176 (no wait); the server shows it to the tablemates.
//
// Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "scenes/GameScene.h"

class VXScene_item_me : public GameScene {
 public:
  static constexpr int kCells = 12;
  enum Control {
    kCharacterGrid = 1,
    kItemText0 = 10,  // kItemText0 + line: ten lines, two columns of five
  };
  static constexpr size_t kItemLines = 10;

  VXScene_item_me();

  // Whole days left of a character stamped `stamp` at calendar time `now` (seconds),
  // rounded up; 0 when not owned; -1 for a character that never runs out.
  static int32_t DaysLeft(int32_t stamp, int64_t now);
  // The grid cell (character) under (x, y), -1 for none.
  static int CellAt(int x, int y);
  // Chooses character `c` at calendar time `now`: true when it was owned, not the
  // current choice, and 176 went out.
  bool Choose(int c, int64_t now);

  void OnInvalidate(int) override { Refresh(); }

 protected:
  void DrawScene() override;
  void OnShown() override { Refresh(); }
  void OnCellClick(int grid, int cell) override;

 private:
  void Refresh();

  std::vector<std::string> m_items;
  std::string m_cell_text[kCells];
  bool m_owned[kCells] = {};
};
