/*
 * The missions list: Fill makes one row record per mission type in kOrder, takes its state from
 * the shared data at the given time, gives each record the same two textures and refills the list.
 * Rows are rebuilt on show, and on a model invalidation, an account update or a bonus packet only
 * while the scene is shown.
 */
#include "scenes/VXScene_mission.h"

#include <ctime>
#include <vector>

#include "app/GameSharedData.h"
#include "framework/Log.h"
#include "gfx/GLFont.h"
#include "net/messages/VXProtocolTable.h"
#include "scenes/VXSItem_mission.h"
#include "scenes/SceneColours.h"

namespace {

using S = VXScene_mission;
constexpr int kCentred = GLFont::kAlignCentre | GLFont::kAlignVCentre;
constexpr SceneWidget kLayout[] = {
    Picture("sub_bg.png", 0, 0),
    List(S::kRows, 253, 100, 1026, 700),
    Close("btn_back.png", 1152, 20),
    Text(S::kTitleText, 640, 55, 40, kCentred, kWhite),
};

int64_t Now() { return static_cast<int64_t>(std::time(nullptr)); }

}  // namespace

VXScene_mission::VXScene_mission() : GameScene(kSceneMission, kLayout) {}

int VXScene_mission::BuildWidgets() {
  SetText(kTitleText, "GIFT PACK");
  m_plate = BindImage("mission_list_bar.png");
  m_icons = BindImage("icon_r_s.png");
  // A round's result and a mission's payment come as account blocks.
  Listen(VX_PROTOCOL_ACCOUNT_UPDATE, &VXScene_mission::OnAccountChanged);
  Listen(VX_PROTOCOL_BONUS, &VXScene_mission::OnAccountChanged);
  // The build fails when either image did not bind, since every row draws with both.
  return m_plate && m_icons ? 1 : 0;
}

void VXScene_mission::Fill(int64_t now) {
  SceneList* list = ListOf(kRows);
  // Without the list widget nothing is built.
  if (!list) return;
  const GameSharedData* d = GameSharedData::Instance();
  std::vector<VXSItem_mission::Record> rows;
  for (int type : kOrder) {
    VXSItem_mission::Record r;
    r.type = type;
    r.state = d->Mission(type, now);
    r.plate = m_plate;
    r.icons = m_icons;
    rows.push_back(r);
    Log(LOG_TRACE, "VXScene_mission::Fill| mission %d: %d/%d%s", type, r.state.progress, r.state.goal,
        r.state.Complete() ? " done" : "");
  }
  list->Fill<VXSItem_mission>(std::span<const VXSItem_mission::Record>(rows));
}

void VXScene_mission::OnShown() { Fill(Now()); }

void VXScene_mission::OnInvalidate(int reason) {
  // A hidden scene is not refilled here; its next OnShown rebuilds the rows anyway.
  if (reason == kChangeModel && view_state == kShown) Fill(Now());
}

void VXScene_mission::OnAccountChanged(Packet& packet) {
  (void)packet;  // the global handler stored the account block
  if (view_state == kShown) Fill(Now());
}

