/*
 * Shows the finished tournaments in a menu list and, for the selected one, its places and the
 * player's own place. Opening sends one list request (170) unless one was sent within kRefreshMs,
 * in which case the lists stay as they were. Its answer fills the menu and selects the first row.
 * Selecting, whether by that or by a menu tap, highlights the row and requests that tournament's
 * ranking (171). The ranking answer refills the places list and the own-place text.
 */
#include "scenes/VXScene_tournament_ranking.h"

#include <cstring>
#include <span>

#include "app/GameSharedData.h"
#include "framework/Clock.h"
#include "framework/Log.h"
#include "framework/StringUtil.h"
#include "gfx/GLFont.h"
#include "net/messages/VXProtocolTable.h"
#include "net/messages/VXTournamentMessages.h"
#include "scenes/SceneColours.h"

namespace {

using S = VXScene_tournament_ranking;
constexpr SceneWidget kLayout[] = {
    Picture("sub_bg.png", 0, 0),
    List(S::kMenu, 40, 120, 420, 690),
    List(S::kPlaces, 463, 173, 1236, 690),
    Close("btn_back.png", 1152, 20),
    Text(S::kTitleText, 640, 60, 40, GLFont::kAlignCentre | GLFont::kAlignVCentre, kWhite),
    Text(S::kPlaceText, 1236, 140, 26, GLFont::kAlignRight | GLFont::kAlignVCentre, kGold),
};

// Own places beyond this rank are shown as 50+ rather than by number.
constexpr int kOwnPlaceShown = 50;

}  // namespace

// Starts with the 50+ text, since no places are known yet.
VXScene_tournament_ranking::VXScene_tournament_ranking()
    : GameScene(kSceneTournamentRanking, kLayout), m_place_text(PlaceTextOf({}, "")) {}

int VXScene_tournament_ranking::BuildWidgets() {
  SetText(kTitleText, "Tournament Ranking");
  SetText(kPlaceText, m_place_text);
  return 1;
}

// The first row with the player's account decides. A rank from 1 to 50 is shown, so rank 7 gives
// "My Ranking 7"; any other rank, no match or an empty account gives the 50+ text. An empty
// account matches nothing, so blank account ids in the rows are never taken for the player.
std::string VXScene_tournament_ranking::PlaceTextOf(const std::vector<VXTournamentPlace>& places,
                                                    const std::string& own_account) {
  for (const VXTournamentPlace& p : places) {
    if (p.account_id != own_account || own_account.empty()) continue;
    if (p.rank >= 1 && p.rank <= kOwnPlaceShown) return FormatString("My Ranking %d", p.rank);
    break;
  }
  return "My Ranking [50+]";
}

void VXScene_tournament_ranking::OnOpened() {
  const uint32_t now = GetTickMs();
  // Unsigned subtraction keeps the age right across a wrap of the tick counter. m_asked_once stops
  // the first opening from comparing against an unset time.
  if (m_asked_once && now - m_asked <= kRefreshMs) {
    Log(LOG_TRACE, "VXScene_tournament_ranking::OnInit_Process| asked %u ms ago: list kept", now - m_asked);
    return;
  }
  // Everything is cleared before asking, so an earlier selection's places do not stay beside the
  // new list.
  m_finished.clear();
  m_places.clear();
  m_selected = -1;
  if (SceneList* menu = ListOf(kMenu)) menu->Clear();
  if (SceneList* places = ListOf(kPlaces)) places->Clear();
  Packet request(VX_PROTOCOL_TOURNAMENT_LIST);
  request.WriteInt32(0);
  request.WriteInt32(0);
  request.WriteInt32(999);
  request.WriteInt32(10);
  RequestOptions options;
  options.needs_login = false;
  options.offline_message = kNetworkInactive;
  // The time is recorded only when the request went out, so a failed send is retried at the next
  // opening.
  if (Send(Route::kService, request, &S::OnFinished, options)) {
    m_asked = now;
    m_asked_once = true;
    Log(LOG_TRACE, "VXScene_tournament_ranking::OnInit_Process| 170 sent");
  }
}

void VXScene_tournament_ranking::OnFinished(Packet& reply) {
  std::vector<VXType_tournament_info> records;
  if (!VXTournamentMessages::ReadFinishedList(reply, &records)) return;
  m_finished = std::move(records);
  if (SceneList* menu = ListOf(kMenu)) menu->Fill<VXSItem_tm_rank_menu>(std::span<const VXType_tournament_info>(m_finished));
  Log(LOG_TRACE, "VXScene_tournament_ranking::OnFinished| %zu finished tournaments", m_finished.size());
  // An empty answer leaves no selection and the places list empty.
  if (!m_finished.empty()) Select(0);
}

void VXScene_tournament_ranking::Select(int index) {
  // Indexes outside the finished list are ignored.
  if (index < 0 || index >= static_cast<int>(m_finished.size())) return;
  m_selected = index;
  if (SceneList* menu = ListOf(kMenu)) {
    for (int i = 0; i < menu->RowCount(); ++i)
      if (auto* row = menu->RowAs<VXSItem_tm_rank_menu>(i)) row->m_selected_row = i == index;
  }
  const GameSharedData* d = GameSharedData::Instance();
  Packet request(VX_PROTOCOL_TOURNAMENT_RANKING);
  // The account id goes as a fixed 30-byte field, followed by the user number.
  request.WriteBytes(d->AccountId(), 30);
  request.WriteInt32(d->UserNumber());
  request.WriteInt32(0);
  request.WriteInt32(0);
  request.WriteInt32(m_finished[static_cast<size_t>(index)].TournamentId());
  RequestOptions options;
  options.needs_login = false;
  if (Send(Route::kService, request, &S::OnRanking, options))
    Log(LOG_TRACE, "VXScene_tournament_ranking::Select| 171 sent for tournament %d",
        m_finished[static_cast<size_t>(index)].TournamentId());
}

void VXScene_tournament_ranking::OnRanking(Packet& reply) {
  std::vector<VXType_tournament_result> rows;
  if (!VXTournamentMessages::ReadRanking(reply, &rows)) return;
  // The places are replaced only after a readable answer, so a failed read keeps the previous
  // ranking.
  m_places.clear();
  for (const VXType_tournament_result& r : rows) m_places.push_back(VXTournamentPlace::From(r));
  m_place_text = PlaceTextOf(m_places, GameSharedData::Instance()->OwnAccountId());
  SetText(kPlaceText, m_place_text);
  if (SceneList* list = ListOf(kPlaces)) {
    list->Fill<VXSItem_tm_rank>(std::span<const VXTournamentPlace>(m_places));
    list->AddSpacer(20);
  }
  Log(LOG_TRACE, "VXScene_tournament_ranking::OnRanking| %zu places, %s", m_places.size(), m_place_text.c_str());
}

void VXScene_tournament_ranking::OnRowClick(int list, int index) {
  // Only the menu list selects; taps on the places list do nothing.
  if (list == kMenu) Select(index);
}

