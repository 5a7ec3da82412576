/*
 * Shows four ranking boards, one list per category, of which only the selected one is visible and
 * enabled. OnShown highlights the slot named by show_param during the fade-in. OnOpened calls
 * Select, which highlights the slot and asks the server for that board only when
 * VXRankingBoard::Due allows it for the slot's last answer time. OnBoard stores each board's rows
 * and answer tick by slot, recomputes the own-place text and refills that slot's list whether it
 * is selected or not. A row click opens that player's profile.
 */
#include "scenes/VXScene_ranking.h"

#include <cstring>
#include <span>

#include "app/GameSharedData.h"
#include "framework/Clock.h"
#include "framework/Log.h"
#include "gfx/GLFont.h"
#include "net/messages/VXProtocolTable.h"
#include "scenes/VXSItem_rank.h"
#include "scenes/VXScene_profile_player.h"
#include "ui/GLButtonImage.h"
#include "scenes/SceneColours.h"

namespace {

using S = VXScene_ranking;
constexpr int kListL = 463, kListT = 173, kListR = 1236, kListB = 690;
constexpr int kBoardX = 52;
// The y positions of the four category buttons, by slot.
constexpr int kBoardY[VXRankingBoard::kCategories] = {120, 240, 480, 600};

constexpr auto kLayout = Join(std::array{Picture("sub_bg.png", 0, 0)},
                              Lists<4>(S::kList0, kListL, kListT, kListR, kListB),
                              std::array{
                                  Button(S::kBoard0, "btn_submenu.png", kBoardX, kBoardY[0], VXRankingBoard::kCaptions[0], 26, LabelStyle::kLight),
                                  Button(S::kBoard1, "btn_submenu.png", kBoardX, kBoardY[1], VXRankingBoard::kCaptions[1], 26, LabelStyle::kLight),
                                  Button(S::kBoard2, "btn_submenu.png", kBoardX, kBoardY[2], VXRankingBoard::kCaptions[2], 26, LabelStyle::kLight),
                                  Button(S::kBoard3, "btn_submenu.png", kBoardX, kBoardY[3], VXRankingBoard::kCaptions[3], 26, LabelStyle::kLight),
                                  Close("btn_back.png", 1152, 20),
                                  Text(S::kTitleText, 640, 60, 40, GLFont::kAlignCentre | GLFont::kAlignVCentre, kWhite),
                                  Text(S::kPlaceText, 1236, 140, 26, GLFont::kAlignRight | GLFont::kAlignVCentre, kGold),
                              });

}  // namespace

VXScene_ranking::VXScene_ranking() : GameScene(kSceneRanking, kLayout) {
  // Every place text starts as PlaceText(0) until that board's answer comes.
  for (std::string& t : m_place_text) t = VXRankingBoard::PlaceText(0);
}

int VXScene_ranking::BuildWidgets() {
  SetText(kTitleText, "Tol-van Ranking");
  // Only visibility is set here; Highlight also sets which list is enabled.
  SetText(kPlaceText, m_place_text[m_selected]);
  for (int i = 0; i < VXRankingBoard::kCategories; ++i)
    if (SceneList* list = ListOf(kList0 + i)) list->m_hidden = i == m_selected ? 0 : 1;
  return 1;
}

void VXScene_ranking::OnShown() {
  // The board of the category asked for shows during the fade-in already; it is asked
  // for (when due) once the fade-in is over.
  const int slot = VXRankingBoard::SlotOf(show_param);
  // A category that maps to no slot selects slot 0.
  Highlight(slot < 0 ? 0 : slot);
  Log(LOG_TRACE, "VXScene_ranking::Show| category %d", VXRankingBoard::kCategoryIds[m_selected]);
}

void VXScene_ranking::OnOpened() { Select(m_selected); }

void VXScene_ranking::OnClick(int id) {
  // The four board buttons have consecutive ids, so kBoard2 selects slot 2.
  if (id >= kBoard0 && id <= kBoard3) Select(id - kBoard0);
}

void VXScene_ranking::Highlight(int slot) {
  m_selected = slot;
  SetText(kPlaceText, m_place_text[m_selected]);
  for (int i = 0; i < VXRankingBoard::kCategories; ++i) {
    // Only the selected category's button is drawn pressed.
    if (GLButtonImage* b = ButtonOf(kBoard0 + i)) b->SetState(i == slot ? GLButton::kPressed : GLButton::kNormal);
    if (SceneList* list = ListOf(kList0 + i)) {
      list->m_hidden = i == slot ? 0 : 1;
      list->m_enabled = i == slot ? 1 : 0;
    }
  }
}

void VXScene_ranking::Select(int slot) {
  // Slots outside 0 to 3 are ignored.
  if (slot < 0 || slot >= VXRankingBoard::kCategories) return;
  Highlight(slot);
  // While Due returns false, the stored rows stay and nothing is sent.
  if (!VXRankingBoard::Due(m_answered[slot], GetTickMs())) return;
  Packet request(VX_PROTOCOL_LIST_REFRESH);
  request.WriteInt32(VXRankingBoard::kCategoryIds[slot]);
  request.WriteInt32(0);
  request.WriteInt32(0);
  RequestOptions options;
  // The kind combines protocol and category as protocol * 100 + category id, so each board has its
  // own kind.
  options.kind = VX_PROTOCOL_LIST_REFRESH * 100 + VXRankingBoard::kCategoryIds[slot];
  options.needs_login = false;
  options.offline_message = kNetworkInactive;
  if (Send(Route::kService, request, &VXScene_ranking::OnBoard, options))
    Log(LOG_TRACE, "VXScene_ranking::Select| board %d asked for", VXRankingBoard::kCategoryIds[slot]);
}

void VXScene_ranking::OnBoard(Packet& reply) {
  int32_t category = -1;
  std::vector<VXRankRow> rows;
  if (!VXRankingBoard::Parse(reply, &category, &rows)) return;
  const int slot = VXRankingBoard::SlotOf(category);
  // An answer for a category with no slot is dropped.
  if (slot < 0) return;
  m_rows[slot] = std::move(rows);
  m_answered[slot] = GetTickMs();
  // A tick of 0 is stored as 1, so an answered slot never keeps the value 0 that it starts with.
  if (m_answered[slot] == 0) m_answered[slot] = 1;
  const std::string own = GameSharedData::Instance()->OwnAccountId();
  // The own place is found in the new rows by the own account id.
  m_place_text[slot] = VXRankingBoard::PlaceText(VXRankingBoard::OwnPlace(m_rows[slot], own));
  if (slot == m_selected) SetText(kPlaceText, m_place_text[slot]);
  if (SceneList* list = ListOf(kList0 + slot)) {
    list->Fill<VXSItem_rank>(std::span<const VXRankRow>(m_rows[slot]));
    // A 20-pixel spacer follows the last row.
    list->AddSpacer(20);
  }
  Log(LOG_TRACE, "VXScene_ranking::OnBoard| board %d: %zu rows, %s", category, m_rows[slot].size(),
      m_place_text[slot].c_str());
}

std::string VXScene_ranking::PlaceText() const { return m_place_text[m_selected]; }

void VXScene_ranking::OnRowClick(int list, int index) {
  const int slot = list - kList0;
  if (slot < 0 || slot >= VXRankingBoard::kCategories) return;
  // Indices outside the stored rows are ignored.
  if (index < 0 || index >= static_cast<int>(m_rows[slot].size())) return;
  const std::string& id = m_rows[slot][static_cast<size_t>(index)].account_id;
  Log(LOG_TRACE, "VXScene_ranking::OnRowClick| row %d", index + 1);
  // Open shows nothing for an empty id and opens the own profile for the own id.
  VXScene_profile_player::Open(id);
}

