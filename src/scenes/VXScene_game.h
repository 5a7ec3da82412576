#pragma once
// The room list (scene 16, full screen, lobby): the rooms of the game channel the
// player is connected to, in two tabs (0 normal game, 1 point game), scrolled sideways.
// A tap on a room checks that the player's chips are at least 20 times its stake
// (otherwise the not-enough-chips box), fills the room request and enters: the game
// logic makes sure the session is on a game server, then message 204 goes out and its
// answer comes back to OnEntered. A seat hands the room and the table value on to table
// play; a refusal tells the player and returns to the master server from the next
// frame, outside the packet dispatch. The same entry rejoins the table the login reply
// says the player still sits at (OnInvalidate with kChangeRejoinTable).
//
// One entry at a time: while one is under way (server being entered, or 204 sent and
// unanswered) further taps do nothing; after 15 s without an answer the entry is
// dropped with a notice, and a reply that comes later (or that nobody asked for) goes
// to the global dispatch, which seats nobody.
//
// The tab the player picks is kept in the shared data (the lobby reopens the list on
// it). The rooms come from the current game session through a room source
// (SetRoomSource); without one the list is empty.
//
// Main thread only: driven by the lobby's frame and input, the answer by the session pump.
#include <cstdint>

#include "net/messages/VXTableRecords.h"
#include "modes/LobbyTopBar.h"
#include "scenes/GameScene.h"
#include "scenes/VXMissionBars.h"
#include "ui/GLAnimationSet.h"
#include "ui/GLScrollBox.h"
#include "ui/GLScrollBoxItem.h"

class IGameSession;

// One room of the channel as the login to the game server describes it.
struct VXRoomEntry {
  int32_t stake = 0;      // chips per game; 0 or less: the room cannot be entered
  int32_t min_chips = 0;  // the balance from which the room is highlighted
  int32_t badge = 0;      // 200, 300 or 400 select a badge, other values none
  int32_t players[2][2] = {};  // per tab, two player counts (their sum is shown)
};

// The rooms of the channel: at most 12 are shown.
struct VXRoomListData {
  static constexpr int kMaxRooms = 12;
  int32_t count = 0;
  int32_t point_target = 0;  // one value for every room of the channel
  VXRoomEntry rooms[kMaxRooms] = {};
};

// Fills `out` with the rooms the session's game server announced; false when it has none.
using VXRoomSource = bool (*)(IGameSession* session, VXRoomListData* out);

// One room in the list: a plate with its badge, stake and two figures. Its extent
// along the list is one room step; the plate (and the hit area) starts 32 units in.
class VXButton_room : public GLScrollBoxItem {
 public:
  static constexpr int kStep = 266;
  static constexpr int kInset = 32;
  static constexpr int kPlateWidth = 252;
  static constexpr int kPlateTop = 10;
  static constexpr int kPlateHeight = 288;
  static constexpr int kTurnSeconds = 40;

  VXButton_room(int tab, int32_t point_target, const VXRoomEntry& room, bool affordable);

  int Draw() override;
  // The hit rectangle is the plate inside the slot the list gives.
  void SetRect(int l, int t, int r, int b) override;

  int tab;
  int32_t point_target;
  int32_t turn_seconds = kTurnSeconds;
  int64_t players;  // both counts of the tab, negative counts taken as 0
  int32_t badge;
  int64_t stake;
  int32_t min_chips;
  // The player's chips reach the room's minimum balance: drawn highlighted. It is not
  // the item state, so the room still takes taps either way.
  bool affordable;

  bool Enterable() const { return stake > 0; }
};

class VXScene_game : public GameScene {
 public:
  enum Control { kRooms = 1, kBuyChips, kBuyRubies, kRules, kRanking, kMissions, kNormalTab, kPointTab };
  static constexpr int kMaxRoomButtons = 30;
  static constexpr int kListTop = 282, kListBottom = 590;
  static constexpr int64_t kStakeFactor = 20;
  static constexpr uint32_t kEntryTimeoutMs = 15000;
  static constexpr int32_t kGameServerKind = 1;
  static constexpr int kNotEnoughChipsBox = 8;
  // The spare room at the end of the list, so the last plate ends inside the view.
  static constexpr int kEndSpace = 42;

  enum EntryState { kIdle = 0, kEnteringServer = 1, kAwaitingReply = 2 };

  VXScene_game();

  // Chips (64 bits) at least 20 times a positive stake.
  static bool CanAfford(int64_t chips, int64_t stake);
  // The room is highlighted: a minimum from 1 to below 2000000000 that the chips reach.
  static bool IsHighlighted(int64_t chips, int32_t min_chips);
  // The 204 record for a room of `tab`.
  static VXType_room_info BuildRoomRequest(int tab, int32_t point_target, int64_t stake);

  static void SetRoomSource(VXRoomSource source);

  int Tab() const { return m_tab; }
  EntryState Entry() const;
  SceneList& RoomList() { return *ListOf(kRooms); }
  int RoomCount() const { return m_room_count; }
  VXButton_room* Room(int index);
  GLButtonImage* TabButton(int tab) const { return ButtonOf(tab ? kPointTab : kNormalTab); }
  // The last table entered: its room record and value.
  const VXType_room_info& EnteredRoom() const { return m_entered_room; }

  // The decoration animation set: a hopping chip stack in the free space under the
  // rooms between the two bottom buttons (the banners take the right corner), playing
  // while the list is open.
  GLAnimationSet& Decoration() { return m_decoration; }
  const VXMissionBars& Missions() const { return m_missions; }
  static constexpr float kDecorationX = 430.0f, kDecorationY = 588.0f, kDecorationScale = 0.5f;

  // GameScene
  int Update() override;
  void OnInvalidate(int reason) override;

 protected:
  void DrawScene() override;
  void OnClick(int id) override;
  void OnRowClick(int list, int index) override;
  // Lays the rooms out and starts the decoration (speed 0.06, endless).
  void OnOpened() override;
  void OnShown() override;
  void OnHidden() override { m_decoration.Stop(1); }
  int BuildWidgets() override;

 private:
  void SelectTab(int tab);
  void Layout();
  void OnRoomTapped(VXButton_room* room);
  // Starts an entry with `m_request`; `param` is the table number of a rejoin, else -1.
  void StartEntry(int param);
  // Once on the game server: the entry goes on only from the lobby (false: failed, told).
  bool InLobby();
  void LogSent();
  void FailEntry(const char* why);
  void OnEntered(Packet& reply);
  void OnNoAnswer() { FailEntry("no answer within 15 s"); }
  void DrawBalances();
  BalanceTexts m_balances;

  int m_tab = 0;
  int m_room_count = 0;
  GLAnimationSet m_decoration;
  VXMissionBars m_missions;  // the progress of the normal games' missions

  VXType_room_info m_request;
  VXType_room_info m_entered_room;
  bool m_return_to_master = false;
};
