/*
 * Builds and runs the room list scene: rooms come from the current game session through a
 * replaceable room source, are laid out as one VXButton_room plate per room for the selected tab,
 * and a tap starts an entry. OnRoomTapped checks the entry state, the stake and the balance,
 * stores the request in m_request and calls StartEntry, which sends it with a timeout and a
 * before_send lobby check. The answer arrives in OnEntered or OnNoAnswer. A refused entry only
 * sets m_return_to_master, and the next Update performs the return. A looping chip animation, the
 * balances and the mission bars are drawn over the list each frame.
 */
#include "scenes/SceneTopBar.h"
#include "scenes/VXScene_game.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "app/GameLogic.h"
#include "app/GameSharedData.h"
#include "app/LanguageMessages.h"
#include "framework/Clock.h"
#include "framework/Log.h"
#include "framework/StringUtil.h"
#include "gfx/GLFont.h"
#include "gfx/GLSurface.h"
#include "gfx/GLTexture.h"
#include "modes/play/EnterTable.h"
#include "net/IGameSession.h"
#include "net/messages/VXTableMessages.h"
#include "ui/GLButtonImage.h"
#include "scenes/SceneColours.h"

namespace {

// The rooms the game server announced in its login reply, kept on the session.
bool RoomsOfSession(IGameSession* session, VXRoomListData* out) {
  // No session gives no rooms. The count is clamped to 0..12, so a negative or oversized count
  // from the server never indexes past the fixed array.
  if (!session) return false;
  const VXType_channel_rooms& kept = session->Rooms();
  const int n = std::clamp<int>(kept.count, 0, VXRoomListData::kMaxRooms);
  out->count = n;
  out->point_target = kept.point_target;
  for (int i = 0; i < n; ++i) {
    const VXType_channel_room& r = kept.rooms[static_cast<size_t>(i)];
    VXRoomEntry& e = out->rooms[i];
    e.stake = r.stake;
    e.min_chips = r.min_balance;
    e.badge = r.badge;
    std::memcpy(e.players, r.players, sizeof e.players);
  }
  // Only a non-empty room list counts as success; Layout leaves the list empty otherwise.
  return n > 0;
}

// The default source reads the session; SetRoomSource replaces it for every scene, and a null
// source also leaves the list empty.
VXRoomSource g_room_source = &RoomsOfSession;

using S = VXScene_game;
// The three top-bar buttons carry the scene's buy and rules ids, so OnClick can map them back
// through ShopPage.
constexpr SceneTopBar kTopBar{S::kBuyChips, S::kBuyRubies, S::kRules};
// Widgets are listed in drawing and hit-testing order.
constexpr SceneWidget kLayout[] = {
    Picture("sub_bg.png", 0, 0),
    Picture("tm_list_bg.png", 0, S::kListTop),
    // First, so it sees a drag's release before the buttons do.
    List(S::kRooms, 0, S::kListTop, 1280, S::kListBottom, false),
    Close("btn_back.png", 1167, 2),
    kTopBar.Buttons()[0], kTopBar.Buttons()[1], kTopBar.Buttons()[2],
    Button(S::kRanking, "btn_mission_02.png", 644, 659),
    Button(S::kMissions, "btn_mission_01.png", 14, 659),
    Button(S::kNormalTab, "lb_btn_normal.png", 32, 145),
    Button(S::kPointTab, "lb_btn_ptn.png", 287, 145),
};

// Both flags centre vertically on the given y; only the horizontal anchor differs.
constexpr int kCentred = GLFont::kAlignCentre | GLFont::kAlignVCentre;
constexpr int kRightAligned = GLFont::kAlignRight | GLFont::kAlignVCentre;
// Pale enough to read on the lit plates of both tabs.
constexpr float kDimText[4] = {0.86f, 0.88f, 0.93f, 1.0f};
// The colour is given as bytes 36, 30, 24 over 255.
constexpr float kDarkText[4] = {36 / 255.0f, 30 / 255.0f, 24 / 255.0f, 1.0f};

// Plate colours per tab (normal blue, point orange), lit when affordable.
struct PlateColours {
  // fill is used for rooms the balance does not reach, lit for highlighted ones.
  float fill[4], lit[4];
};
// Indexed by tab, which ClampTab keeps at 0 or 1.
constexpr PlateColours kPlates[2] = {
    {{0.10f, 0.25f, 0.50f, 1.0f}, {0.16f, 0.42f, 0.82f, 1.0f}},
    // The lit orange is deep enough for the white and gold texts on it.
    {{0.50f, 0.26f, 0.08f, 1.0f}, {0.72f, 0.33f, 0.05f, 1.0f}},
};
constexpr float kPlateBorder[4] = {0.64f, 0.93f, 0.93f, 1.0f};

// Badge artwork by value: 200, 300, 400.
struct Badge {
  // Matched exactly against a room's badge field; a value with no entry draws no badge.
  int32_t value;
  const char* text;
  float colour[4];
  bool dark_text;  // the badge is light: its text is dark
};
constexpr Badge kBadges[] = {
    {200, "NEW", {0.15f, 0.65f, 0.25f, 1.0f}, false},
    {300, "HOT", {0.85f, 0.15f, 0.15f, 1.0f}, false},
    {400, "VIP", {0.80f, 0.62f, 0.05f, 1.0f}, true},
};

// The missions the room list shows: play, win, dark knocks, wins in a row, two a row
// right of the tabs.
const std::vector<int> kListMissions = {0, 1, 3, 5};
constexpr VXMissionBars::Layout kMissionLayout = {580, 160, 320, 2, 345, 60};

// Null when there is no surface; every caller then skips its text.
GLFont* SurfaceFont() {
  GLSurface* surface = GLSurface::InstanceIfAny();
  return surface ? surface->Font(0) : nullptr;
}

// The face size is set before each line because one font is shared by every size used here.
void DrawLine(GLFont* font, int size, float x, float y, const std::string& text, int flags, const float colour[4]) {
  font->SetFaceSize(size);
  font->DrawTextAt(x, y, text.c_str(), flags, colour);
}

// Any tab other than 1, negative ones included, becomes 0.
int ClampTab(int tab) { return tab == 1 ? 1 : 0; }

// Returns 64 bits, so summing two int32 counts cannot overflow.
int64_t NonNegative(int32_t v) { return v > 0 ? v : 0; }

}  // namespace

// ---------------------------------------------------------------- VXButton_room

VXButton_room::VXButton_room(int tab_in, int32_t target, const VXRoomEntry& room, bool can_afford)
    : GLScrollBoxItem(kStep),
      tab(ClampTab(tab_in)),
      point_target(target),
      players(NonNegative(room.players[ClampTab(tab_in)][0]) + NonNegative(room.players[ClampTab(tab_in)][1])),
      badge(room.badge),
      stake(room.stake),
      min_chips(room.min_chips),
      affordable(can_afford) {}

// The slot's right and bottom are ignored: the plate has a fixed size from its left and top. For a
// slot at (0, 282) the hit area is (32, 292) to (284, 580).
void VXButton_room::SetRect(int l, int t, int r, int b) {
  (void)r, (void)b;
  ZBEventCtrl::SetRect(l + kInset, t + kPlateTop, l + kInset + kPlateWidth, t + kPlateTop + kPlateHeight);
}

// Returns 0 only without a surface; once the plate is drawn it returns 1 even when text cannot be
// drawn.
int VXButton_room::Draw() {
  GLSurface* surface = GLSurface::InstanceIfAny();
  if (!surface) return 0;
  const PlateColours& c = kPlates[tab];
  const float* fill = affordable ? c.lit : c.fill;
  // A pressed plate darkens its fill colour to 70%; the border keeps its colour.
  const float shade = m_state == kPressed ? 0.7f : 1.0f;
  // Highlighted plates get the amber border at width 4, others the pale border at width 2.
  const float* border = affordable ? kAmber : kPlateBorder;
  surface->DrawRoundRect(m_left, m_top, m_right, m_bottom, 18, 16, affordable ? 4.0f : 2.0f, fill[0] * shade,
                         fill[1] * shade, fill[2] * shade, 1.0f, border[0], border[1], border[2], 1.0f);
  for (const Badge& b : kBadges) {
    if (b.value != badge) continue;
    // The badge box spans m_right-80 to m_right-12 and m_top+12 to m_top+44, so its text is
    // centred at m_right-46, m_top+28.
    surface->DrawRoundRect(m_right - 80, m_top + 12, m_right - 12, m_top + 44, 8, 8, 0.0f, b.colour[0], b.colour[1],
                           b.colour[2], 1.0f, 0, 0, 0, 0);
    if (GLFont* font = SurfaceFont()) DrawLine(font, 18, m_right - 46.0f, m_top + 28.0f, b.text, kCentred, b.dark_text ? kDarkText : kWhite);
  }
  GLFont* font = SurfaceFont();
  // Without a font only the plate and badge box are shown.
  if (!font) return 1;
  const float cx = (m_left + m_right) / 2.0f;
  // The heading message depends on the tab: 181 for the point tab, 180 for the normal tab.
  DrawLine(font, 22, cx, m_top + 70.0f, LangMessage(tab ? 181 : 180), kCentred, kWhite);
  // Long stakes in a smaller size, so that they stay inside the plate.
  const std::string stake_text = FormatNumber(stake);
  // A text of eight or more characters switches from size 40 to size 30.
  DrawLine(font, stake_text.size() > 7 ? 30 : 40, cx, m_top + 130.0f, stake_text, kCentred,
           affordable ? kAmber : kWhite);
  // The point tab shows message 209 with the channel's point target; the normal tab shows message
  // 207 with the turn seconds, 40 by default.
  const std::string first = tab ? FormatString(LangMessage(209), FormatNumber(point_target).c_str())
                                : FormatString(LangMessage(207), turn_seconds);
  DrawLine(font, 22, cx, m_top + 195.0f, first, kCentred, kWhite);
  DrawLine(font, 18, cx, m_top + 235.0f, LangMessage(201), kCentred, kDimText);
  // players already holds the sum of the tab's two non-negative counts.
  DrawLine(font, 24, cx, m_top + 262.0f, FormatNumber(players), kCentred, kWhite);
  return 1;
}

// ---------------------------------------------------------------- VXScene_game

VXScene_game::VXScene_game() : GameScene(kSceneGame, kLayout), m_missions(kListMissions, kMissionLayout) {}

// Takes effect at the next Layout; rows already built keep their data.
void VXScene_game::SetRoomSource(VXRoomSource source) { g_room_source = source; }

// A non-positive stake or balance is never affordable. With stake 10: 199 chips give 199 / 20 = 9,
// which is below 10, so false; 200 give 10, so true.
bool VXScene_game::CanAfford(int64_t chips, int64_t stake) {
  if (stake <= 0 || chips <= 0) return false;
  // chips >= 20 * stake, without forming 20 * stake (it could overflow).
  return chips / kStakeFactor >= stake;
}

bool VXScene_game::IsHighlighted(int64_t chips, int32_t min_chips) {
  // Separate from CanAfford: it only decides the plate's look. A minimum of 0, or one of
  // 2000000000 or more, never highlights.
  return min_chips >= 1 && min_chips < 2000000000 && chips >= min_chips;
}

// Any tab other than 1 requests game type 0; seats are always 4 and the turn time is the plate's
// default of 40.
VXType_room_info VXScene_game::BuildRoomRequest(int tab, int32_t point_target, int64_t stake) {
  VXType_room_info r;
  r.Put(0, -1);
  r.Put(4, -1);
  r.Put(8, -1);
  r.SetGameType(ClampTab(tab));
  r.SetTurnSeconds(VXButton_room::kTurnSeconds);
  r.SetSeats(4);
  r.SetPointTarget(point_target);
  r.SetStake(stake);
  return r;
}

VXScene_game::EntryState VXScene_game::Entry() const {
  // The server phase is checked first, so an entry still switching servers reports kEnteringServer
  // even if its request is already queued.
  if (RequestWaitsForServer(VX_PROTOCOL_ROOM_ENTER)) return kEnteringServer;
  return Pending(VX_PROTOCOL_ROOM_ENTER) ? kAwaitingReply : kIdle;
}

VXButton_room* VXScene_game::Room(int index) {
  // Bounded by m_room_count rather than the list's rows, so the trailing spacer row yields null.
  if (index < 0 || index >= m_room_count) return nullptr;
  return static_cast<VXButton_room*>(RoomList().Row(index));
}

void VXScene_game::OnShown() {
  // The scene's show parameter selects the tab, clamped like every other tab value.
  m_tab = ClampTab(show_param);
  Layout();
}

void VXScene_game::SelectTab(int tab) {
  m_tab = ClampTab(tab);
  Log(LOG_TRACE, "VXScene_game::SelectTab| tab %d", m_tab);
  GameSharedData::Instance()->m_room_tab = m_tab;
  // Rows are rebuilt because the colours, heading and player counts all depend on the tab.
  Layout();
}

void VXScene_game::Layout() {
  // The selected tab shows its third frame and takes no taps.
  if (GLButtonImage* b = ButtonOf(kNormalTab)) b->SetState(m_tab == 0 ? GLButton::kDisabled : GLButton::kNormal);
  // Exactly one tab button is disabled at a time.
  if (GLButtonImage* b = ButtonOf(kPointTab)) b->SetState(m_tab == 1 ? GLButton::kDisabled : GLButton::kNormal);
  SceneList* list = ListOf(kRooms);
  if (!list) return;
  // The list and count are reset before any early return, so a missing session or source leaves an
  // empty list rather than stale rooms.
  list->Clear();
  m_room_count = 0;
  IGameSession* session = GameLogic::Instance()->CurrentSession();
  if (!session || !session->IsConnected()) return;
  VXRoomListData rooms;
  if (!g_room_source || !g_room_source(session, &rooms)) return;
  // At most min(12, 30) = 12 rooms are added.
  const int count = std::clamp<int>(rooms.count, 0, std::min(VXRoomListData::kMaxRooms, kMaxRoomButtons));
  const int64_t chips = GameSharedData::Instance()->Chips();
  for (int i = 0; i < count; ++i) {
    const VXRoomEntry& r = rooms.rooms[i];
    // The plate's highlight uses the room's minimum balance; the 20-times-stake check happens only
    // on tap.
    list->AddRow(new VXButton_room(m_tab, rooms.point_target, r, IsHighlighted(chips, r.min_chips)));
  }
  m_room_count = count;
  // The spacer follows only real rows, so an empty list has no scrollable gap.
  if (count > 0) list->AddSpacer(kEndSpace);
}

int VXScene_game::BuildWidgets() {
  // Earlier animations are cleared so a rebuild does not stack a second chip stack.
  m_decoration.Clear(1);
  GLTexture* chips = BindImage("lb_ani_game.png");
  // Without the texture no animation is built and 0 is returned.
  if (!chips) return 0;
  // The chip stack's four frames in turn, a small hop on every second one; time units
  // are 1/60 s at the set's speed of 0.06.
  auto* hop = new GLAnimation();
  hop->SetTexture(chips);
  const struct {
    uint32_t time;
    int frame;
    float lift;
  } keys[] = {{0, 0, 0}, {12, 1, 8}, {24, 2, 0}, {36, 3, 8}, {48, 0, 0}};
  for (const auto& k : keys) {
    auto* key = new AnimationKey();
    key->time = k.time;
    key->frame = k.frame;
    key->x = kDecorationX;
    // The y offset is subtracted, so frames 1 and 3 are drawn 8 units higher: at 580 instead of
    // 588.
    key->y = kDecorationY - k.lift;
    key->scale_x = key->scale_y = kDecorationScale;
    hop->AddKey(key);
  }
  m_decoration.Add(hop);
  return 1;
}

void VXScene_game::OnOpened() {
  // Rooms are laid out again on every open, picking up the current session and balance.
  Layout();
  m_decoration.SetSpeed(0.06);
  // The chip stack's hop is a decoration: 20 frames a second, none out of focus.
  m_decoration.SetFramePeriod(50);
  // A loop count of -1 repeats without end until OnHidden stops the set.
  m_decoration.SetLoopCount(-1);
  m_decoration.Start();
}

void VXScene_game::DrawScene() {
  // The decoration is drawn first, so the balances and mission bars lie on top of it.
  m_decoration.DrawByKey(-1);
  DrawBalances();
  m_missions.Draw();
}

void VXScene_game::DrawBalances() {
  GLFont* font = SurfaceFont();
  if (!font) return;
  // As the lobby's money row: a day-bonus reward still to be shown is left out.
  m_balances.Update(GameSharedData::Instance()->ShownChips(), GameSharedData::Instance()->ShownRubies());
  // Both balances are right-aligned, ending at x 645 and 858 on the top bar at y 35.
  DrawLine(font, 22, 645.0f, 35.0f, m_balances.Chips(), kRightAligned, kWhite);
  DrawLine(font, 22, 858.0f, 35.0f, m_balances.Rubies(), kRightAligned, kWhite);
}

void VXScene_game::OnRowClick(int list, int index) {
  // Taps on other lists, and on the spacer row, do nothing.
  if (list == kRooms) {
    if (VXButton_room* room = Room(index)) OnRoomTapped(room);
  }
}

void VXScene_game::OnClick(int id) {
  // The top-bar buy buttons resolve to a shop page and open the shop there; other ids give a
  // negative page and fall through.
  if (const int page = kTopBar.ShopPage(id); page >= 0) return ShowScene(kSceneShop, page);
  switch (id) {
    case kRules:
      OpenWebPage("exp.htm");
      break;
    case kRanking:
      ShowScene(kSceneRanking, 1);
      break;
    case kMissions:
      ShowScene(kSceneMission, 0);
      break;
    case kNormalTab:
      SelectTab(0);
      break;
    case kPointTab:
      SelectTab(1);
      break;
  }
}

void VXScene_game::OnRoomTapped(VXButton_room* room) {
  // The checks run in order: an entry already under way, then a room with no positive stake, then
  // the balance against 20 times the stake.
  if (Entry() != kIdle) {
    Log(LOG_TRACE, "VXScene_game::OnRoomTapped| an entry is under way: tap ignored");
    return;
  }
  if (!room->Enterable()) {
    Log(LOG_WARNING, "[WARNING]: VXScene_game::OnRoomTapped| room with stake %lld cannot be entered",
        static_cast<long long>(room->stake));
    return;
  }
  const int64_t chips = GameSharedData::Instance()->Chips();
  if (!CanAfford(chips, room->stake)) {
    // Message 86 is shown with the not-enough-chips box.
    Notice(86, kNotEnoughChipsBox);
    return;
  }
  // m_request must be set before StartEntry, which reads it; -1 means no particular table.
  m_request = BuildRoomRequest(room->tab, room->point_target, room->stake);
  StartEntry(-1);
}

void VXScene_game::OnInvalidate(int reason) {
  // Every other invalidation reason is ignored.
  if (reason != kChangeRejoinTable) return;
  const VXType_room_info& request = GameSharedData::Instance()->m_rejoin_room;
  if (Entry() != kIdle) {
    Log(LOG_WARNING, "[WARNING]: VXScene_game::RequestRoom| an entry is under way: table %d not rejoined",
        request.TableNumber());
    return;
  }
  m_request = request;
  // The rejoin's table number goes to the server switch as its parameter.
  StartEntry(request.TableNumber());
}

void VXScene_game::StartEntry(int param) {
  Log(LOG_TRACE, "VXScene_game::StartEntry| type %d stake %lld table %d", m_request.GameType(),
      static_cast<long long>(m_request.Stake()), param);
  VXMsg_room_enter_request msg;
  msg.room = m_request;
  Packet packet(VXMsg_room_enter_request::kId);
  msg.Write(packet);
  RequestOptions options;
  // The game server first (a rejoin names its table), then the request: each within
  // 15 s, the failure notice either way.
  options.server_kind = kGameServerKind;
  options.server_param = param;
  options.timeout_ms = kEntryTimeoutMs;
  // Runs once the game server is reached; false cancels the send, and InLobby has already logged
  // and shown the failure.
  options.before_send = [this] {
    if (!InLobby()) return false;
    LogSent();
    return true;
  };
  // A seat is a seat even when the list was closed meanwhile: the answer still counts.
  options.survives_hide = true;
  // Only a failure to queue the request is handled here; later outcomes come through OnEntered or
  // OnNoAnswer.
  if (!Send(Route::kAsync, packet, &VXScene_game::OnEntered, &VXScene_game::OnNoAnswer, options)) {
    FailEntry("the request could not be sent");
    return;
  }
}

void VXScene_game::LogSent() {
  Log(LOG_TRACE, "VXScene_game::SendRequest| 204 sent: type %d stake %lld", m_request.GameType(),
      static_cast<long long>(m_request.Stake()));
}

bool VXScene_game::InLobby() {
  GameLogic* logic = GameLogic::Instance();
  // The lobby, or about to be (a rejoin right after the login asked for it).
  GameMode* lobby = logic->LobbyMode();
  // A null lobby mode counts as not in the lobby, even if both modes are also null.
  const bool in_lobby = logic->CurrentMode() == lobby || logic->NextMode() == lobby;
  if (!lobby || !in_lobby) {
    FailEntry("not in the lobby");
    return false;
  }
  return true;
}

void VXScene_game::FailEntry(const char* why) {
  Log(LOG_WARNING, "[WARNING]: VXScene_game::Enter| table entry dropped: %s", why);
  // Every failure shows the same notice 217; the reason appears only in the log.
  Notice(217);
}

int VXScene_game::Update() {
  GameScene::Update();
  if (m_return_to_master) {
    // Outside the dispatch that carried the refusal: the return closes that session.
    m_return_to_master = false;
    Log(LOG_TRACE, "VXScene_game::Update| back to the master server");
    GameLogic::Instance()->EnterServer(0, -1);
  }
  return 1;
}

void VXScene_game::OnEntered(Packet& packet) {
  VXType_room_info room;
  int32_t value = 0;
  // A reply that cannot be read as a seat counts as a refusal: notice 142, then back to the master
  // server on the next Update.
  if (!TakeRoomEntry(packet, &room, &value)) {
    Notice(142);
    m_return_to_master = true;
    return;
  }
  // The room is stored before EnterTable, so it stays available even if no table mode follows.
  m_entered_room = room;
  Log(LOG_TRACE, "VXScene_game::HandleReply| table %d entered (value %d): on to table play", room.TableNumber(), value);
  if (!EnterTable(room, value)) Log(LOG_WARNING, "[WARNING]: VXScene_game::HandleReply| no table play mode to go on to");
}
