#pragma once
#include <cstdint>

#include "app/AppChanges.h"
#include "app/GameMode.h"
#include "app/Requests.h"
#include "modes/play/GameModePlay_virtual.h"
#include "modes/play/RoundRecorder.h"
#include "modes/play/TableModel.h"
#include "modes/play/TableView.h"
#include "net/Packet.h"
#include "net/messages/GameVXCardDeck.h"
#include "net/messages/GameVXPlayer.h"
#include "net/messages/VXTableRecords.h"
#include "modes/GameSceneLayer.h"
#include "ui/EventCtrlGroup.h"
#include "ui/GLAnimation.h"
#include "ui/GLAnimationSet.h"
#include "ui/GLButtonImage.h"

class IGameSession;

// The table screen. It hands the server's table events to its TableModel (the client's
// copy of the table: seats, pile, room, turn and tournament records) and passes the
// changes the model reports to its TableView (the picture and the animations); it
// decides which buttons the player sees, plays the sounds and turns the player's input
// into requests.
//
// Seat indexes are the server's (0 to 3); for drawing a seat becomes a relative position,
// 0 for the own seat (TableView::Relative).
//
// The table is split by concern over several source files in modes/play/:
//   GameModePlay.cpp            life cycle, Update, Reset, panels, start buttons, leaving
//   TableModel.h/.cpp           the table's state and the packets that change it
//   GameModePlayEvents.cpp      the table events from the server (OnPacket): the model's
//                               changes turned into sounds, view changes and buttons
//   TableView.h/.cpp            drawing the table and storing each card's rectangle
//   TablePlacement.h            where the view puts things, per layout and seat
//   TableViewAnimations.h/.cpp  the table animations (card flights, seat effects)
//   TableViewArt.h              the table's picture slots
//   GameModePlayMoves.cpp       the player's input, moves and their checks
//   TableModelStaged.cpp        the knock mode's staged copy of the table (in the model)
//   GameModePlay_virtual.h/.cpp the knock-mode sequencer: drives the staged copy, sends
//                               its queue
//   VXAniCard.h/.cpp            a drawn card's flight from the stock to a seat
//   VXStartAni.h/.cpp           the deal's flight to one seat
//   VXAniMissionCard.h/.cpp     the flash over a special or mission card
//   VXAniMissionCardFinal.h/.cpp  the mission value's rising badge
//   VXPlayerAttack.h/.cpp       an item thrown from one seat's avatar to another
//
// Threads: main thread only, like every mode. Packets reach OnPacket from the session's
// dispatch on the main thread; the animations' end callbacks run inside Update.
class GameModePlay : public GameMode,
                     public RequestOwner,
                     private ITableCardsOwner,
                     private ITableViewSource,
                     private IAppChangeListener {
 public:
  static constexpr int kSeats = GameVXPlayer::kSeats;

  // The process-wide instance, created on first use.
  static GameModePlay* Instance();
  // The instance when there is one, else null.
  static GameModePlay* InstanceIfAny() { return s_instance; }
  // Deletes the instance (tests and shutdown).
  static void DestroyInstance();

  GameModePlay();
  ~GameModePlay() override;
  GameModePlay(const GameModePlay&) = delete;
  GameModePlay& operator=(const GameModePlay&) = delete;

  int LoadResources() override;
  int ReleaseResources() override;
  int Create(int param1, int param2) override;
  void Cleanup() override;
  void OnInit_Process() override;
  int Update() override;
  void Close() override;
  int CanClose(int a, int b) override;
  void OnEnterKey() override;
  // Keys go to the topmost shown scene (the round history's replay steps by arrows).
  int OnKeyDown(int key) override;
  int OnPacket(Packet* packet) override;
  int Draw() override;
  int OnTouchDown(int button, int x, int y) override;
  int OnTouchUp(int button, int x, int y) override;
  int OnTouchMove(int button, int x, int y) override;
  int OnWheel(int delta, int x, int y) override;
  void OnEvent(ZBEventCtrl* sender) override;
  // RequestOwner: the moves' log lines.
  const char* RequestOwnerName() const override { return "GameModePlay"; }
  GameLogic* RequestLogic() const override { return Logic(); }

  // The player on `seat`, null for an empty seat or an index outside 0..3.
  GameVXPlayer* Player(int seat) const { return model.Player(seat); }
  GameVXPlayer* MyPlayer() const { return model.MyPlayer(); }
  // The table as the client knows it (read-only for other code).
  const TableModel& Model() const { return model; }

  // Reset flags: bit 0 the room and own seat, bit 1 the seats; 3 (or bit 3) everything.
  void Reset(int flags);
  void Show_Scene(int index);
  void Hide_Tournament_Scene();
  void Show_Panel(int i) { view.ShowPanel(i); }
  void Hide_Panels();
  void Close_Panel(int i) { view.ClosePanel(i); }
  void Update_Start_Buttons();
  // Refreshes which move buttons are shown and enabled; `clear` empties the selection.
  void Update_Action_Buttons(bool clear);
  void Return_To_Lobby(int flag);
  // Shows an alert line over the table (message text id), for 2000 ms.
  void Alert(int text_id);

  // ---- the table ------------------------------------------------------------------
  // The client's copy of the table, its picture; the screen's own state follows.
  TableModel model;
  TableView view{model, *this};
  // Writes each round the player took part in to the account's round history.
  RoundRecorder recorder;
  GameVXCardDeck selection;  // not owning: the cards gathered for the move being checked
  using AttachTarget = TableAttachTarget;
  AttachTarget attach_targets[3];
  int32_t attach_target_count = 0;
  GameModePlay_virtual sequencer{this};

  // ---- buttons ----------------------------------------------------------------------
  // The table's controls by id: the layout (GameModePlay.cpp) has one row per id, in
  // this order, and a click reaches OnClick with the id.
  // (Prefixed: a member name would hide the art slots' names in the drawing code.)
  enum Control : int {
    kControlEmoticon, kControlSettings, kControlCardOrder0, kControlCardOrder1, kControlChange,
    kControlTableShop, kControlStart, kControlReady, kControlChangeRoom, kControlExit,
    kControlDownFirst, kControlDownMore, kControlAttach, kControlThrow, kControlThrowLast,
    kControlKnockDark, kControlConfirm, kControlCancel, kControlEnd,
    kControlAttachTarget0, kControlAttachTarget1, kControlAttachTarget2, kControlCloseChoice,
    kControlHistory, kControlCount
  };
  void OnClick(int id);
  GLButtonImage btn_emoticon, btn_settings, btn_card_order[2], btn_change;
  GLButtonImage btn_start, btn_ready, btn_change_room, btn_exit, btn_close_choice, btn_table_shop;
  GLButtonImage btn_down_first, btn_down_more, btn_attach, btn_throw, btn_throw_last;
  GLButtonImage btn_knock_dark, btn_confirm, btn_cancel, btn_end;
  GLButtonImage btn_attach_target[3];
  GLButtonImage btn_history;  // the round history: a shared plate with a caption

  // ---- table flow (GameModePlay.cpp, GameModePlayEvents.cpp) -------------------------
  static constexpr int64_t kTurnWarningMs = 11000;    // the own turn's last seconds
  static constexpr uint32_t kAccountRefreshAfterMs = 60000;

  uint32_t room_change_time = 0;
  // The buttons besides the table's own widget list (emoticon, settings, card order,
  // change, table shop), grouped by where they are drawn and when they take input:
  //   waiting_buttons  start, ready, change room, exit: drawn and offered input only
  //                    while the table state is below 2 (Waiting())
  //   action_buttons   the action panel (down, attach, throw, knock mode): drawn inside
  //                    the panel's transition, offered input while panel 0 is shown
  //   choice_buttons   the attach-target choice and its close button, while it is open
  // A button's hidden flag says whether it is part of the current picture.
  EventCtrlGroup waiting_buttons, action_buttons, choice_buttons;
  EventCtrlGroup& Table_Buttons() { return m_screen; }
  bool Waiting() const { return model.Waiting(); }
  bool In_Tournament() const { return model.In_Tournament(); }

  // The table the room list entered (its 204 answer): the room record, no tournament.
  // Called before the mode becomes current; the table is requested when it starts.
  // The table the room list's entry seated us at, with the value its answer carries.
  void Enter_Room(const VXType_room_info& entered, int32_t value = 0);
  int32_t TableValue() const { return model.table_value; }
  // The same for a tournament table.
  void Enter_Tournament_Table(const VXType_room_info& entered, const VXType_tournament_info& info,
                              const VXType_tournament_progress& progress_record);
  // Places the start, ready, change-room and exit buttons for `layout`.
  void Place_Waiting_Buttons();
  // The exit button: asks the server to leave the room (the 205 answer returns to the
  // lobby); without a connection the client goes back to the lobby at once.
  void Leave_Room();
  // The session the table talks to: the current one, when it is connected to a game
  // server (kind 1 or 2); null otherwise.
  IGameSession* Table_Session() const;
  // Sends a table request on the table session without waiting (the answer arrives as
  // an event); 0 when there is no table session or the send failed.
  int Send_Table_Request(Packet& packet);
  // Plays the effect stored from `file` (a "./snd/" name) when effects are on.
  void Play_Sound(const char* file);
  // Milliseconds left of the own turn (0 when none, never negative; a limit of 0 leaves
  // nothing), and the per-frame turn-time warning: returns 1 when it started the
  // warning, -1 when it stopped it, 0 when it left it as it was.
  int64_t Own_Turn_Remaining(uint32_t now) const;
  int Update_Turn_Warning(uint32_t now);
  // After a throw of `thrown`: 0 when it opens a way to a special card (0 or 49), 1 when
  // it does so for the mission card, -1 for neither.
  int Special_Warning_Kind(int32_t thrown) const;
  // Whether a card of that code lies in any meld on the table.
  bool In_Any_Meld(int32_t code) const;
  // Marks the usable cards of the own hand.
  void Mark_Usable();
  // The own seat's profile again from the account block of the shared data (after the
  // server changed the account: money, items).
  void Refresh_Own_Profile();
  // Hands seat `seat`'s account block, the seat, the host flag and what the profile's
  // checks need of the table to the other-player profile, and shows it.
  void Open_Seat_Profile(int seat);
  // The events, one handler each (OnPacket has checked the filter).
  void On_Tournament_Table(Packet& packet);
  void On_Room_Leave(Packet& packet);
  void On_Table_Info(Packet& packet);
  void On_Table_Player(Packet& packet);
  void On_Table_Chat(Packet& packet);
  void On_Table_Emoticon(Packet& packet);
  void On_Item_Attack(Packet& packet);
  void On_Table_Report(Packet& packet);
  void On_Table_Items(Packet& packet);
  void On_Card_Change(Packet& packet);
  void On_Game_Ready(Packet& packet);
  void On_Game_Turn(Packet& packet);
  void On_Player_Action(Packet& packet);
  void On_Game_Start(Packet& packet);
  void On_Game_Result(Packet& packet);
  void On_Game_Ranking(Packet& packet);
  void On_Result_Close(Packet& packet);
  void On_Tournament_End(Packet& packet);

  int32_t pointer_x = -1, pointer_y = -1;  // last touch, for hover tints

  // ---- moves and input (GameModePlayMoves.cpp) ---------------------------------------
  // A move result (216). Called by the events file for every 216, refused or not, with
  // the read position at the start of the payload (action, ok, ...): it releases the
  // outstanding request, drops a running knock sequence on a refusal, and applies an
  // accepted draw (0), down (1), attach (2) or throw (3) to the model. The common part
  // (change button, attach choice, the reset after a throw or end) stays with the events.
  void On_Move_Result(Packet& packet);
  void Send_Bare_Action(int32_t action);
  // Clicks of the move buttons (every control OnClick does not handle itself).
  void On_Move_Click(int id);
  // Knock mode on the sequencer: variant 0 knock dark, 1 the forced knock of a turn.
  void Enter_Knock_Mode(int variant);
  VXType_card* drag_card = nullptr;
  int32_t drag_x = 0, drag_y = 0;  // the touch-down point; pointer_x/y is the last position
  int32_t drag_distance = 0;       // the pointer's travel since the touch down
  // A hand card is moved only once the pointer travelled this far (a click is no drag).
  static constexpr int32_t kDragThreshold = 12;
  // A move request (216) is one of a kind in the request registry: it waits this long
  // for its answer before another one may leave.
  static constexpr uint32_t kMoveAnswerMs = 30000;

  // The player and the pile the moves work on: the knock-mode copies while knock mode is
  // on, else the table's own.
  GameVXPlayer* Move_Player() const;
  GameVXCardDeck* Move_Pile();
  GameVXPlayer* const* Move_Players() const;
  bool Is_My_Turn() const { return model.my_seat >= 0 && model.turn.TurnSeat() == model.my_seat; }
  static bool Has_Drawn(const GameVXPlayer* p);
  static bool Has_Taken(const GameVXPlayer* p);
  bool Can_Draw() const;
  bool Can_Pick_Pile() const;
  // The own turn, a round in progress, no knock sequence being sent and (outside knock
  // mode) no move request waiting for its answer.
  bool Move_Allowed() const;
  // Sends a move request on the current game-server session; 0 when it may not leave.
  // A move (216) goes through the request registry: its answer (the own seat's 216, or
  // a refusal) reaches OnPacket through the central dispatch like any table event.
  int Send_Move(Packet& packet);
  void Play_Effect(int index);
  // Fills `selection` with the selected cards of the own hand and pick-up list.
  void Gather_Selection(bool pickup_first);
  void Close_Attach_Choice();
  // The moves behind the buttons and touches.
  void Draw_From_Stock();
  void Down();
  void Attach_Choose();
  void Attach(int i);
  void Throw();
  void Card_Change();
  void Card_Order();
  void Change_Room();
  void End_Move();
  // Knock mode: sends the staged moves, or drops them.
  void Confirm();
  void Knock_Cancel();
  int Dispatch_Buttons(int (EventCtrlGroup::*dispatch)(int, int, int), int a, int x, int y);
  // A touch on the pile, the picked-up cards or the hand (on touch down).
  int Touch_Cards(int x, int y);
  // The avatar whose tap area holds the point, -1 for none.
  int Avatar_At(int x, int y) const;
  // Handed back to the main thread by the change of room.
  void Room_Left(const uint8_t* profile);
  void Room_Entered(const VXType_room_info& room_in, const uint8_t* profile);

 private:
  static GameModePlay* s_instance;

  // The model is about to free card records: animations, the dragged card and the
  // selection let go of them.
  void BeforeCardsFreed() override;
  // Knock mode's copy is about to go: the dragged card and the selection may be its.
  void BeforeStagedCardsFreed() override;
  // What the view shows besides the model (ITableViewSource).
  void Pointer(int32_t* x, int32_t* y) const override;
  const VXType_card* Dragged(int32_t* from_x, int32_t* from_y) const override;
  GameVXPlayer* StagedPlayer(int seat) const override;
  const GameVXCardDeck* StagedPile() const override;
  int AttachTargets(const TableAttachTarget** targets) const override;
  void DrawOverlays() override;
  // A like given to a seated player, a new login, the table look (IAppChangeListener).
  void OnAppChange(const AppChange& change) override;
  // One more like for the seated player whose account id is `account_id`.
  void Add_Like(const char* account_id);
  // The table appearance of the settings (layout and colour) at once.
  void Apply_Table_Look();
  // The view's picture of the buttons.
  TableControls Controls();
  // A 216 the model did not apply: asks for the table again in the mode it names.
  void Ask_Table_Again(int32_t mode);
  void Create_Buttons();
  void Label_Buttons();
  // Asks for the whole table (206 mode 0); 0 when there is no table session.
  int Send_Table_Request_Mode0();

  EventCtrlGroup m_screen;
  GameSceneLayer m_scenes;
  int32_t m_loaded = 0;
  int32_t m_lost_reported = 0;  // the lost connection was logged
  int32_t m_start_logged = -1;  // the start button's last logged state and count (-1 none yet)
  // When Escape last closed the mini-game (the same key must not also ask to quit).
  uint32_t m_mini_game_closed = 0;
};
