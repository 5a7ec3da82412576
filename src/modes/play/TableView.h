#pragma once
#include <cstdint>

#include "gfx/GLStaticLayer.h"
#include "modes/play/TableModel.h"
#include "modes/play/TablePlacement.h"

class EventCtrlGroup;
class GLButtonImage;
class GLProgressTimer;
class GLTexture;
class ZBEventCtrl;

// The attach choice's targets: a seat and one of its melds.
struct TableAttachTarget {
  int32_t seat = -1;
  int32_t meld = -1;
};

// What the view shows of the screen that owns it besides the table itself: the input
// (pointer, dragged card), knock mode's staged copy, the attach choice, and the layers
// drawn between the table's own (the scenes, the mini-game). Asked during a frame and
// when an animation needs a card's place.
class ITableViewSource {
 public:
  virtual ~ITableViewSource() = default;
  // The last pointer position (hover tints), -1 for none.
  virtual void Pointer(int32_t* x, int32_t* y) const = 0;
  // The hand card being dragged (null for none) and where the drag started.
  virtual const VXType_card* Dragged(int32_t* from_x, int32_t* from_y) const = 0;
  // Knock mode's staged seat and pile when knock mode is on, else null (the table's own
  // are shown).
  virtual GameVXPlayer* StagedPlayer(int seat) const = 0;
  virtual const GameVXCardDeck* StagedPile() const = 0;
  // The attach choice's targets (0 when the choice is closed).
  virtual int AttachTargets(const TableAttachTarget** targets) const = 0;
  // The layers over the table and under the knock-mode shade.
  virtual void DrawOverlays() = 0;
};

// The table's buttons, as the view draws them (the screen owns them and their input).
struct TableControls {
  EventCtrlGroup* table = nullptr;  // the table's own widgets, drawn in list order
  GLButtonImage* emoticon = nullptr;
  GLButtonImage* settings = nullptr;
  GLButtonImage* card_order[2] = {};
  GLButtonImage* change = nullptr;
  GLButtonImage* table_shop = nullptr;
  GLButtonImage* start = nullptr;
  GLButtonImage* ready = nullptr;
  GLButtonImage* change_room = nullptr;
  GLButtonImage* exit = nullptr;
  // The action panel's in drawing order: down first, down more, attach, throw, throw
  // last, knock dark, confirm, cancel, end.
  GLButtonImage* action[9] = {};
  GLButtonImage* attach_target[3] = {};
  GLButtonImage* close_choice = nullptr;
};

// The table's picture: draws the client's copy of the table (TableModel) from the
// placement tables (TablePlacement.h), with what the screen adds (ITableViewSource),
// and plays the table's animations. It owns the table art, the animations and what is
// shown for a while beside the model: chat balloons, the alert line, the panels'
// transitions, the seats' character frames and item marks, the winner banner.
//
// The animations start from the model's changes (OnChanges) or, for what a change does
// not carry (a move's events), from the screen's Ani_* calls. An animation only hides
// what it shows (a card's anim_time, the dealing flag) until it ends, so a missing or
// stopped animation never leaves a card invisible.
//
// Threads: main thread only, like the mode that owns it.
class TableView {
 public:
  static constexpr int kSeats = TableModel::kSeats;
  static constexpr int kArtSlots = 112;
  static constexpr int kPanels = 3;  // 0 the action panel, 1 the result, 2 the ranking

  TableView(const TableModel& model, ITableViewSource& source);
  ~TableView();
  TableView(const TableView&) = delete;
  TableView& operator=(const TableView&) = delete;

  void SetControls(const TableControls& controls) { m_controls = controls; }
  const TableModel& Model() const { return m_model; }

  // The table art (and the buttons' pictures); 0 when a picture failed to load.
  int LoadArt();
  void ReleaseArt();
  GLTexture* Art(int id) const { return id >= 0 && id < kArtSlots ? m_art[id] : nullptr; }

  // One frame of the table (the screen's overlays are drawn in their place).
  void Draw();
  // Every frame: the animations advance and run their ends; closing panels close.
  // Returns the panels that finished closing (bit i for panel i).
  int Update(uint32_t now);
  // Cards drawn by the last frame (the frame benchmark reports it).
  int32_t DrawnCards() const { return m_drawn_cards; }

  // ---- the changes of the model: the animations and marks they start ----------------
  void OnChanges(const TableChanges& changes);
  // Clears what is shown beside the model (flags as TableModel::Reset: bit 1 or 3 the
  // seats' extras); the alert, the deal.
  void Reset(int flags);
  // The seat emptied or changed hands: its balloon, frames and mark go.
  void ClearSeat(int seat);

  // ---- layout ------------------------------------------------------------------------
  int Layout() const { return m_layout; }
  // Returns whether it changed.
  bool SetLayout(int layout);
  const TableLayoutPlacement& Placement() const { return kTablePlacement[m_layout]; }
  // Relative position of `seat` for drawing (0 = own seat); -1 outside 0..3.
  int Relative(int seat) const;

  // ---- geometry (the placement tables) --------------------------------------------
  // Anchor groups: 0 avatar (A), 1 melds (B), 2 result rows (C), 3 turn indicator (D);
  // by relative seat 0 to 3. Outside the tables the origin.
  static TablePoint Anchor(int table_layout, int group, int relative);
  TablePoint SeatAnchor(int group, int seat) const;
  static TablePoint StockOrigin(int table_layout);
  static TablePoint PileOrigin(int table_layout);
  // Where a release picks the stock of a layout (the input side's hit area).
  static TableRect StockTapArea(int table_layout);
  // Where the card `code` lies on the table (the pile, then every seat's melds; the
  // staged copies in knock mode); false when it is not there.
  bool CardPosition(int code, float* x, float* y) const;
  // Top-left of meld `meld_index` of a seat laying `meld_count` melds.
  TablePoint MeldOrigin(int seat, int meld_index, int meld_count) const;
  // Left edge step of a pile of `n` cards laid from `origin_x`: 33 units, squeezed so
  // that the top card stays inside the screen.
  static float PileStep(float origin_x, int n);
  // Pitch of the own hand's rows: 70 units, closer for three rows or more.
  static float HandRowPitch(int rows);
  // Offset of card `i` within a meld of `n` cards (own seat in layout 0: `own_wide`).
  static float MeldCardOffset(int i, int n, bool own_wide);
  // The seat timer's fraction (0..1) for `player` at `now`; 0 for a limit of 0.
  float SeatTimerFraction(const GameVXPlayer* player, uint32_t now) const;

  // ---- shown beside the model ------------------------------------------------------
  void ShowChat(int seat, const char* text);
  const char* ChatText(int seat) const { return seat >= 0 && seat < kSeats ? chat_text[seat] : ""; }
  // The alert line, for 2000 ms.
  void ShowAlert(const char* text);
  void ShowPanel(int i);
  void ClosePanel(int i);
  // 0 hidden, 1 shown, 2 closing.
  int PanelState(int i) const { return i >= 0 && i < kPanels ? panel_state[i] : 0; }

  // ---- animations ------------------------------------------------------------------
  void Ani_Update();                       // every frame from Update: advance, run ends
  void Ani_Stop_All();                     // before players are deleted (217, leaving)
  void Ani_Deal();                         // game start: cards fly to each seat
  void Ani_Card_Flight(VXType_card* card, int seat);  // a drawn card, already in the hand
  void Ani_Mission_Card();                 // the mission card taken from the pile
  void Ani_Mission_Hit(int seat, int event, int carried, int seat2, int event2, int card_code);
  // The step after a special-card or mission flash: the mission badge for event 4, then
  // the second seat's penalty animation.
  void Ani_Mission_Final(int event, int carried, int seat2, int event2);
  void Ani_Attack(int attacker, int target, int item);  // target -1: every seat but the own
  void Ani_Crown(int seat);
  void Ani_Winner(int seat);               // banner and star particles
  void Ani_Action(int seat_a, int event_b, int seat_c, int event_d);
  void Ani_Card_Sweat(const VXType_card* card, int times);
  void Ani_Light_Flash(const VXType_card* card);
  void Ani_Own_Throw_Warning(int kind);    // 0 special card, 1 mission card
  void Ani_Emoticon(int seat, int index, int variant);
  void Ani_End();                          // the end move's animation
  void Ani_Gold_Coins(bool on);
  void Ani_Turn_Warning(bool on);
  bool Ani_Turn_Warning_Running() const;
  void Ani_Turn_Indicator();               // restart on a turn start
  void Ani_Wait(int which);                // 0 start indicator, 1 "./raw/game_wait_2.png"

  // The animation objects (TableViewAnimations.h): made by LoadArt, or alone (without
  // pictures) by BuildAnimations.
  struct Animations;
  void BuildAnimations();
  Animations* Anis() const { return m_anis; }

  // ---- what the view shows for a while (set by the changes and the screen; tests set
  // them to draw a given moment) -------------------------------------------------------
  struct SeatFx {
    uint32_t frame_time = 0;
    int32_t frame = 0;
    int32_t advance = 0;  // the character's winning frames
  };
  struct Reaction {
    uint32_t time = 0;
    int32_t item = -1;
  };
  SeatFx seat_fx[kSeats];
  Reaction reaction[kSeats];
  char chat_text[kSeats][255] = {};
  uint32_t chat_time[kSeats] = {};
  char alert_text[255] = {};
  uint32_t alert_time = 0;
  int32_t panel_state[kPanels] = {};
  uint32_t panel_time[kPanels] = {};
  int32_t dealing = 0;
  uint32_t deal_end = 0;  // tick by which every dealt card is shown, whatever the animations do
  uint32_t winner_start = 0;
  int32_t winner_seat = -1;
  int32_t winner_active = 0;

 private:
  // The parts of a frame.
  void DrawBackground();
  void DrawTurnIndicator();
  void DrawWidgets(uint32_t now);
  void DrawSeats(uint32_t now);
  void DrawCentre(uint32_t now);
  void DrawHeaderAndWaiting(uint32_t now);
  void DrawTournamentClock();
  void DrawBalloonsAndBadges(uint32_t now);
  void DrawWinsBadge(int32_t status, float x, float y, float scale);
  void DrawResultPanel(uint32_t now);
  void DrawRankingPanel(uint32_t now);
  void DrawWinnerBanner(uint32_t now);
  void DrawAnimations();
  void DrawAttachChoice();
  void DrawAlert(uint32_t now);
  void FreeArt();
  // The seat shown: knock mode's staged copy when there is one, else the table's.
  GameVXPlayer* Shown(int seat) const;

  const TableModel& m_model;
  ITableViewSource& m_source;
  TableControls m_controls;
  int32_t m_layout = 0;
  GLTexture* m_art[kArtSlots] = {};
  GLProgressTimer* m_ring = nullptr;
  Animations* m_anis = nullptr;
  // The felt and the desk, kept painted between frames.
  GLStaticLayer m_felt;
  uint32_t m_pulse_clock = 0;
  uint32_t m_glow_clock = 0;
  int32_t m_drawn_cards = 0;
};
