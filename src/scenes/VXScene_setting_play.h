#pragma once
// The table's settings panel (scene 3, right-side popup, table play): the sound-effects,
// music and vibration switches (as in the lobby's panel) and the table appearance, a
// 2 x 2 grid of previews: the column is the layout ("table_index"), the row the colour
// ("table_color_index"). A tap on a cell stores both and the running table shows them at
// once (the table follows the app change notice kTableLook).
//
// The table shows it with its menu button.
//
// Main thread only.
#include "scenes/GameScene.h"
#include "scenes/SoundSwitches.h"

class VXScene_setting_play : public GameScene {
 public:
  enum Control { kSound = 1, kMusic, kVibration, kLookGrid };

  VXScene_setting_play();

  // The grid cell under (x, y) as row * 2 + column, -1 for none.
  static int CellAt(int x, int y);
  // Stores the cell's layout and colour and applies them to the running table.
  void ChooseCell(int cell);
  void RefreshSwitches();
  void OnInvalidate(int) override { RefreshSwitches(); }

 protected:
  int BuildWidgets() override;
  void DrawScene() override;
  void OnClick(int id) override;
  void OnCellClick(int grid, int cell) override;
  void OnShown() override { RefreshSwitches(); }

 private:
  SoundSwitches m_switches;
  GLTexture* m_previews = nullptr;  // the four appearances, one frame each
};
