/*
 * Runs the table settings popup. The shared switch rows toggle through SoundSwitches and are
 * redrawn from the settings after every click. The 2 x 2 look grid maps a tap to a cell, and
 * ChooseCell splits that cell into a layout index and a colour index, stores both and announces
 * them with a kTableLook change. DrawScene reads the stored indices back on each frame to place
 * the ring.
 */
#include "scenes/VXScene_setting_play.h"

#include "app/AppChanges.h"
#include "app/GameSharedData.h"
#include "framework/Log.h"
#include "gfx/GLSurface.h"
#include "gfx/GLTexture.h"
#include "ui/GLButtonImage.h"

namespace {

using S = VXScene_setting_play;

// The appearance grid: columns are the layouts, rows the colours (both edges of a cell
// inside).
constexpr int kColL[2] = {751, 1004}, kColR[2] = {941, 1194};
constexpr int kRowT[2] = {286, 485}, kRowB[2] = {406, 605};
// Each cell is 191 by 121 units; the second column starts 253 units right of the first, and the
// second row 199 units below the first.
constexpr GridShape kLooks{kColL[0], kRowT[0], 2, 2, kColR[0] - kColL[0] + 1, kRowB[0] - kRowT[0] + 1,
                           kColL[1] - kColL[0], kRowT[1] - kRowT[0]};

// The grid first: a tap on a cell is its before any other control's.
constexpr auto kLayout = Join(std::array{Grid(S::kLookGrid, kLooks)},
                              SoundSwitches::PanelRows(S::kSound, S::kMusic, S::kVibration),
                              std::array{Close("btn_close_b.png", 1177, 10)});

}  // namespace

VXScene_setting_play::VXScene_setting_play() : GameScene(kSceneSettingPlay, kLayout) {}

int VXScene_setting_play::BuildWidgets() {
  m_switches.Bind(*this);
  m_previews = BindImage("game_style.png");
  return 1;
}

void VXScene_setting_play::RefreshSwitches() {
  m_switches.Refresh({ButtonOf(kSound), ButtonOf(kMusic), ButtonOf(kVibration)});
}

void VXScene_setting_play::OnClick(int id) {
  if (id >= kSound && id <= kVibration) SoundSwitches::Toggle(static_cast<SoundSwitches::Switch>(id - kSound), ClassName());
  RefreshSwitches();
}

int VXScene_setting_play::CellAt(int x, int y) { return kLooks.CellAt(x, y); }

void VXScene_setting_play::ChooseCell(int cell) {
  if (cell < 0 || cell > 3) return;
  GameSharedData* d = GameSharedData::Instance();
  // The column is the layout and the row the colour: cell 3 stores table 1, colour 1, and cell 2
  // stores table 0, colour 1.
  d->SetTableIndex(cell % 2);
  d->SetTableColorIndex(cell / 2);
  Log(LOG_TRACE, "VXScene_setting_play::ChooseCell| table %d colour %d", d->m_table_index, d->m_table_color_index);
  AppChanges::Post({AppChangeKind::kTableLook});
}

void VXScene_setting_play::OnCellClick(int grid, int cell) {
  if (grid != kLookGrid) return;
  PlayClickSound();
  ChooseCell(cell);
}

void VXScene_setting_play::DrawScene() {
  GLTexture* previews = m_previews;
  const GameSharedData* d = GameSharedData::Instance();
  // Any non-zero stored index counts as 1 when finding the chosen cell.
  const int chosen = (d->m_table_color_index ? 2 : 0) + (d->m_table_index ? 1 : 0);
  GLSurface* surface = GLSurface::InstanceIfAny();
  for (int cell = 0; cell < 4; ++cell) {
    const int col = cell % 2, row = cell / 2;
    if (previews) previews->Draw(cell, static_cast<float>(kColL[col]), static_cast<float>(kRowT[row]), 0);
    // The ring sits 4 units outside the cell on every side.
    if (surface && cell == chosen)
      surface->DrawRoundRect(kColL[col] - 4, kRowT[row] - 4, kColR[col] + 4, kRowB[row] + 4, 10, 8, 5.0f, 0, 0, 0, 0,
                             1.0f, 0.85f, 0.3f, 1.0f);
  }
}
