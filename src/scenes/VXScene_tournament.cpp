/*
 * The tournament lobby: two card lists, scheduled (slot 0) and sit-and-go (slot 1), drawn from
 * m_board, which marks registrations through IsRegistered. OnOpened starts the trophy animation
 * and requests the full list. OnList replaces the board and refills both lists. Single records
 * that arrive through OnInvalidate or OnSubject go through ApplyRecord, which refills only the
 * affected list and keeps its scroll position. SelectTab shows one list and hides the other, and a
 * row tap opens the details popup with a copy of that record.
 */
#include "scenes/SceneTopBar.h"
#include "scenes/VXScene_tournament.h"

#include <span>
#include <vector>

#include "app/GameLogic.h"
#include "app/GameSharedData.h"
#include "app/LanguageMessages.h"
#include "framework/Log.h"
#include "framework/StringUtil.h"
#include "gfx/GLFont.h"
#include "net/messages/VXProtocolTable.h"
#include "net/messages/VXTournamentMessages.h"
#include "scenes/VXButton_tm.h"
#include "ui/GLAnimation.h"
#include "ui/GLButtonImage.h"
#include "scenes/SceneColours.h"

namespace {

using S = VXScene_tournament;
// The lists fill the band from y 282 to 590, up to the right edge.
constexpr int kListT = 282, kListR = 1280, kListB = 590;
// Three cards show without scrolling.
constexpr int kVisibleCards = 3;

constexpr SceneTopBar kTopBar{S::kBuyChips, S::kBuyRubies, S::kRules};
constexpr auto kLayout = Join(std::array{Picture("sub_bg.png", 0, 0), Picture("tm_list_bg.png", 0, 282)},
                              Lists<2>(S::kList0, S::kCardStartX, kListT, kListR, kListB, false),
                              std::array{
                                  Button(S::kTabMtt, "lb_btn_mtt.png", 32, 145),
                                  Button(S::kTabSng, "lb_btn_sng.png", 287, 145),
                              },
                              kTopBar.Buttons(),
                              std::array{
                                  Text(S::kTitleText, 640, 110, 34, GLFont::kAlignCentre | GLFont::kAlignVCentre, kWhite),
                                  Button(S::kMissions, "btn_mission_01.png", 14, 659),
                                  Button(S::kRanking, "btn_rank.png", 644, 628),
                                  Close("btn_close_b.png", 1167, 2),
                              });

// The board asks this for each record to mark the ones the player is registered in.
bool IsRegistered(int32_t id) { return GameSharedData::Instance()->FindRegistration(id) != nullptr; }

// The missions of the tournament games (sit-and-go and scheduled games played), right of
// the tabs as the room list shows its own.
const std::vector<int> kTournamentMissions = {2, 4};
constexpr VXMissionBars::Layout kMissionLayout = {580, 160, 320, 1, 345, 60};

}  // namespace

VXScene_tournament::VXScene_tournament()
    : GameScene(kSceneTournament, kLayout), m_board(&IsRegistered), m_missions(kTournamentMissions, kMissionLayout) {}

int VXScene_tournament::BuildWidgets() {
  SetText(kTitleText, "Tournament");
  for (int i = 0; i < 2; ++i)
    if (SceneList* list = ListOf(kList0 + i)) list->m_page_extent = kVisibleCards * VXButton_tm::kWidth;
  // The decoration: the shining trophy's four frames, one every 10 ticks.
  m_decoration.Clear(1);
  if (GLTexture* trophy = BindImage("lb_ani_tm.png")) {
    auto* a = new GLAnimation();
    a->SetTexture(trophy);
    // Five keys cover four frames: i from 0 to 4 gives frames 0, 1, 2, 3, 0 at times 0, 10, 20,
    // 30, 40, so the last key returns to the first frame.
    for (int i = 0; i <= 4; ++i) {
      auto* key = new AnimationKey();
      key->frame = i % 4;
      key->time = static_cast<uint32_t>(i * 10);
      key->x = 1050.0f;
      key->y = 100.0f;
      key->scale_x = key->scale_y = 0.6f;
      a->AddKey(key);
    }
    m_decoration.Add(a);
  }
  // The stored tab is reapplied to the freshly built buttons and lists.
  SelectTab(m_tab);
  return 1;
}

// A show parameter of 1 opens the sit-and-go tab; any other value opens the scheduled tab.
void VXScene_tournament::OnShown() { SelectTab(show_param == 1 ? 1 : 0); }

// The animation stops on hide; OnOpened starts it again.
void VXScene_tournament::OnHidden() { m_decoration.Stop(1); }

void VXScene_tournament::OnOpened() {
  m_decoration.SetSpeed(0.06);
  m_decoration.SetLoopCount(-1);
  m_decoration.Start();
  Packet request(VX_PROTOCOL_TOURNAMENT_LIST);
  request.WriteInt32(0);
  RequestOptions options;
  // Without a connection, language message kNetworkInactive is the one used.
  options.offline_message = kNetworkInactive;
  // The lists are filled when the answer comes, even after the scene closed.
  options.survives_hide = true;
  if (Send(Route::kAsync, request, &VXScene_tournament::OnList, options))
    Log(LOG_TRACE, "VXScene_tournament::OnInit_Process| 170 sent");
}

void VXScene_tournament::SelectTab(int tab) {
  m_tab = tab == 1 ? 1 : 0;
  show_param = m_tab;
  for (int i = 0; i < 2; ++i) {
    // The current tab shows its selected frame (the third) and takes no click.
    if (GLButtonImage* b = ButtonOf(kTabMtt + i)) b->SetState(i == m_tab ? GLButton::kDisabled : GLButton::kNormal);
    if (SceneList* list = ListOf(kList0 + i)) {
      // Only the current tab's list is visible and takes input, and it starts scrolled to the top.
      list->m_hidden = i == m_tab ? 0 : 1;
      list->m_enabled = i == m_tab ? 1 : 0;
      if (i == m_tab) list->m_scroller.m_offset = 0;
    }
  }
}

void VXScene_tournament::OnList(Packet& reply) {
  std::vector<VXType_tournament_info> records;
  if (!VXTournamentMessages::ReadList(reply, &records)) return;
  m_board.Replace(records);
  // A full list replaces the board, so both lists are refilled without keeping their offsets.
  FillList(0, false);
  FillList(1, false);
  Log(LOG_TRACE, "VXScene_tournament::OnList| %zu scheduled, %zu sit-and-go", m_board.List(0).size(),
      m_board.List(1).size());
}

void VXScene_tournament::FillList(int slot, bool keep_offset) {
  SceneList* list = ListOf(kList0 + slot);
  if (!list) return;
  // The offset is saved before Fill, which may reset it.
  const int offset = list->m_scroller.m_offset;
  list->Fill<VXButton_tm>(std::span<const VXTournamentEntry>(m_board.List(slot)));
  list->Relayout();
  if (keep_offset) {
    const int range = list->Range();
    // Offsets run from 0 down to -Range. A saved offset past the new end is clamped; for example,
    // -900 with a range of 600 becomes -600 after cards were removed.
    list->m_scroller.m_offset = offset < -range ? -range : offset;
  }
}

void VXScene_tournament::ApplyRecord(const VXType_tournament_info& record) {
  const VXTournamentBoard::Change change = m_board.Apply(record);
  // An unchanged record refills nothing, but the details popup is still told about it.
  if (change != VXTournamentBoard::kNone) {
    // The record's kind picks the list it belongs to.
    const int slot = VXTournamentBoard::ListOf(record.Kind());
    FillList(slot, true);
    Log(LOG_TRACE, "VXScene_tournament::ApplyRecord| tournament %d status %d: %s", record.TournamentId(),
        record.Status(),
        change == VXTournamentBoard::kRemoved ? "removed" : change == VXTournamentBoard::kAdded ? "added" : "updated");
  }
  // The details popup follows when it shows this tournament.
  Tell<kSceneTournamentInfo>(record);
}

void VXScene_tournament::RefreshRegistered() {
  // Registration marks are recomputed, and both lists are refilled at their current offsets.
  m_board.RefreshRegistered();
  FillList(0, true);
  FillList(1, true);
}

bool VXScene_tournament::OnSubject(bool showing) {
  (void)showing;
  // The details popup's register or cancel changed this record and the registrations.
  if (const VXType_tournament_info* record = Subject<kSceneTournament>()) {
    // Registrations are refreshed before the record is applied, so the refilled row shows the new
    // registration state.
    RefreshRegistered();
    ApplyRecord(*record);
  }
  return true;
}

void VXScene_tournament::OnInvalidate(int reason) {
  // The changed record is read from the shared data.
  if (reason == kChangeTournamentRecord) ApplyRecord(GameSharedData::Instance()->m_tournament_update);
  if (reason == kChangeModel) RefreshRegistered();
}

void VXScene_tournament::OnClick(int id) {
  // A top-bar shop button opens the shop at its page; for any other id ShopPage is negative.
  if (const int page = kTopBar.ShopPage(id); page >= 0) return ShowScene(kSceneShop, page);
  switch (id) {
    case kTabMtt:
    case kTabSng:
      SelectTab(id - kTabMtt);
      // The lobby reopens the list on this tab.
      GameSharedData::Instance()->m_tournament_tab = m_tab;
      break;
    case kRules: OpenWebPage("exp.htm"); break;
    case kMissions: ShowScene(kSceneMission, 0); break;
    case kRanking: ShowScene(kSceneTournamentRanking, 0); break;
    default: break;
  }
}

void VXScene_tournament::OnRowClick(int list, int index) {
  const int slot = list - kList0;
  // Only the two tournament lists answer row taps.
  if (slot < 0 || slot > 1) return;
  const auto& entries = m_board.List(slot);
  // Out-of-range indexes are ignored.
  if (index < 0 || index >= static_cast<int>(entries.size())) return;
  // Copied: showing the popup may change the lists.
  const VXType_tournament_info record = entries[static_cast<size_t>(index)].record;
  Log(LOG_TRACE, "VXScene_tournament::OnRowClick| tournament %d", record.TournamentId());
  ShowWith<kSceneTournamentInfo>(record);
}

void VXScene_tournament::DrawScene() {
  const GameSharedData* d = GameSharedData::Instance();
  // The trace is written only when Update reports a change.
  if (m_balances.Update(d->ShownChips(), d->ShownRubies()))
    Log(LOG_TRACE, "VXScene_tournament::DrawScene| balance %lld", static_cast<long long>(m_balances.ChipsValue()));
  m_decoration.DrawByKey(-1);
  DrawText(m_balances.Chips().c_str(), 640.0f, 30.0f, 26, GLFont::kAlignRight | GLFont::kAlignVCentre, kGoldSoft);
  DrawText(m_balances.Rubies().c_str(), 846.0f, 30.0f, 26, GLFont::kAlignRight | GLFont::kAlignVCentre, kWhite);
  if (m_missions.Draw()) Log(LOG_TRACE, "VXScene_tournament::DrawScene| missions %s", m_missions.Summary().c_str());
}
