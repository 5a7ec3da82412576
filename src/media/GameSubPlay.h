#pragma once
#include <cstdint>

#include "framework/ZBObject.h"
#include "framework/ZBSingleton.h"
#include "gfx/GLTexture.h"
#include "net/Packet.h"
#include "net/messages/VXType_shoot_round.h"
#include "ui/EventCtrlGroup.h"
#include "ui/GLAnimation.h"
#include "ui/GLAnimationSet.h"
#include "ui/GLButtonImage.h"
#include "ui/ZBEventCtrl.h"

// The penalty-shoot mini-game of the lobby and the table: an entry tab at the right edge
// opens a panel over the right half of the screen (a 250 ms slide) where the player
// shoots penalties against a goalkeeping cat. Each attempt costs one shoot coupon (item
// 4 of the inventory); the player picks left or right (or the game picks after 11
// seconds), the server judges every shot, goals go on for up to five rounds and a miss,
// a stop or the fifth goal ends the attempt with the reward the server paid.
//
// Requests 161 (start, continue, stop, finish) and 162 (a shot) carry the round state
// (VXType_shoot_round) and leave on the current game session with SendAsync; each reply
// comes back to this object's own handler, never through the global dispatch. A reply
// of a request this object no longer waits for (the panel was reset meanwhile) is
// dropped.
//
// Main thread only, like every widget.
class GameSubPlay : public ZBObject,
                    public ZBSingleton<GameSubPlay>,
                    public ZBEventReceiver,
                    public ZBEventCtrl {
 public:
  enum Phase {
    kPhaseEntry = 0,    // tickets and the start button
    kPhaseIntro = 1,    // the intro animation, 2000 ms
    kPhaseAim = 2,      // the shoot buttons; a random shot after 11000 ms
    kPhaseResult = 3,   // the shot's goal or save
    kPhaseBetween = 4,  // continue or stop
    kPhaseFinal = 5,    // the reward, OK
    kPhaseCount = 6,
  };
  static constexpr uint32_t kSlideMs = 250;
  static constexpr uint32_t kCloseSlideMs = 230;
  static constexpr uint32_t kPhaseGapMs = 249;  // a requested phase starts after this
  static constexpr uint32_t kIntroMs = 2000;
  static constexpr uint32_t kAutoShotMs = 11000;
  static constexpr uint32_t kOutsideTapAfterMs = 250;
  // The panel's own area: its picture, 646 x 705, fully on the 1280 x 720 screen.
  static constexpr int kPanelLeft = 625;
  static constexpr int kPanelTop = 15;
  static constexpr int kPanelWidth = 646;
  static constexpr int kPanelHeight = 705;
  static constexpr int kEntryX = 1223, kEntryY = 420;
  // Sound slots: the button click, the kick, the crowd's groan, the goal, the whistle.
  static constexpr int kSoundClick = 2, kSoundKick = 42, kSoundBoo = 43, kSoundGoal = 44, kSoundWhistle = 45;
  // The inventory slot of the shoot coupons (account block byte 224 + 4 x slot).
  static constexpr int kCouponSlot = 4;

  enum Texture {
    kTexAction, kTexAttendBonusBg, kTexBall, kTexButton, kTexCat, kTexCheer, kTexCount, kTexGray,
    kTexHome, kTexIcon, kTexImgGoal, kTexNoticeBg, kTexPopupBg, kTexResult, kTexTextGoal,
    kTexTextNoGoal, kTexViewRound, kTexViewRoundBg, kTexViewRoundLight, kTextureCount,
  };

  GameSubPlay();
  ~GameSubPlay() override;

  // Loads the pictures (0 on the first failure), then builds the controls and the
  // animations and starts the cheering crowd.
  int Initialize();
  // The buttons on the loaded pictures (tests mark pictures loaded and call it).
  void BuildControls();
  // Per frame: the entry tab's place, the slide, the requested phase, the intro's end
  // and the automatic shot.
  virtual void Update();
  // ZBEventCtrl: the entry tab, and the panel of the current phase inside its slide.
  int Draw() override;
  int OnTouchDown(int button, int x, int y) override;
  int OnTouchUp(int button, int x, int y) override;
  int OnTouchMove(int button, int x, int y) override;
  int OnWheel(int delta, int x, int y) override;
  // ZBEventReceiver: the seven buttons.
  void OnEvent(ZBEventCtrl* sender) override;

  // Open, or closed less than 250 ms ago (its input is still taken).
  bool IsOpen() const;
  bool IsShown() const { return m_open != 0; }
  // Open or sliding in or out: its picture changes by itself.
  bool Moving() const { return m_open != 0 || m_sliding != 0; }
  void Open();
  // Hides the panel with its slide.
  void Close();
  // Back to the entry screen with a cleared round (a new login).
  void Reset();
  // True when (x, y) lies on the panel's picture.
  static bool InPanel(int x, int y);

  // The shoot coupons the account block holds.
  static int32_t Tickets();

  int Phase() const { return m_phase; }
  int RequestedPhase() const { return m_requested_phase; }
  const VXType_shoot_round& Round() const { return m_round; }
  // The reply handlers (public for the session's callbacks and for tests).
  void OnRoundReply(int32_t step, Packet& reply);
  void OnShotReply(Packet& reply);
  // The result animation's end: the next round, or the finish request.
  void OnResultEnded();
  // Shoots to `direction` (-1 left, 1 right, 0 at random); at most once per phase.
  int Shoot(int direction);

  EventCtrlGroup m_main_group;                 // the entry tab
  EventCtrlGroup m_phase_groups[kPhaseCount];  // the buttons of each phase
  // The buttons by id: the layout (GameSubPlay.cpp) has one row per id, in this order,
  // and a click reaches OnClick with the id.
  enum Control : int { kEntry, kStart, kContinue, kStop, kShootLeft, kShootRight, kOk, kControlCount };
  void OnClick(int id);
  GLButtonImage m_entry_button;
  GLButtonImage m_left_button;
  GLButtonImage m_right_button;
  GLButtonImage m_start_button;
  GLButtonImage m_continue_button;
  GLButtonImage m_stop_button;
  GLButtonImage m_ok_button;
  GLTexture m_textures[kTextureCount];
  // Sheets of the shared images the buttons use (not owned).
  GLTexture* m_shoot_sheet = nullptr;
  GLTexture* m_green_sheet = nullptr;
  GLTexture* m_yellow_sheet = nullptr;

 private:
  void SwitchPhase(int phase);
  void RequestPhase(int phase);
  void SetEnabled(GLButtonImage& button, bool enabled);
  // Sends request 161 with `step` (0 when there is no connected session, or a request
  // is on its way already).
  int SendRound(int32_t step);
  int SendShot();
  void PlayEffect(int index);
  void BuildAnimations();
  void BuildResultSet();
  // The panel's left edge now, with the slide.
  float PanelX() const;
  void DrawPanel(float px, float py);
  void DrawText(const char* text, float left, float top, float right, float bottom, int size, float r, float g,
                float b);

  int m_open = 0;
  uint32_t m_slide_time = 0;   // set while the panel slides
  bool m_sliding = false;
  bool m_slide_closing = false;
  uint32_t m_opened_at = 0;
  uint32_t m_closed_at = 0;
  bool m_ever_closed = false;
  VXType_shoot_round m_round;
  int m_phase = kPhaseEntry;
  int m_requested_phase = kPhaseEntry;
  uint32_t m_phase_time = 0;
  bool m_shot_taken = false;     // this phase's shot has left
  uint32_t m_request_serial = 0; // the request waited for (0: none)
  static uint32_t s_next_serial;

  GLAnimationSet m_intro_set;
  GLAnimationSet m_wait_set;
  GLAnimationSet m_result_set;
  // The pre-built pieces of the result set (owned here; the set only borrows them):
  // the kick, ball flights and cat dives for the four cases [goal][right], the two texts.
  GLAnimation* m_ball_flight[2][2] = {};
  GLAnimation* m_cat_dive[2][2] = {};
  GLAnimation* m_kick = nullptr;
  GLAnimation* m_text_goal = nullptr;
  GLAnimation* m_text_nogoal = nullptr;
  bool m_initialized = false;  // the controls and animations are built
};
