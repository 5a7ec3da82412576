/*
 * Runs a penalty-shootout mini game in a panel that slides in from x 1280. A phase machine (entry,
 * intro, aim, result, between, final) moves through SwitchPhase. Most moves are requests in
 * m_requested_phase, which Update applies only after a minimum gap in the current phase. Start,
 * continue, stop and finish go to the server as round requests, and the kick goes as a shot
 * request. Only one request is pending at a time, tracked by m_request_serial, and the replies
 * update the round state, the shared user data and the buttons. Each phase owns a control group
 * that receives input and is drawn shifted by the slide offset. The result animation is put
 * together from pieces prebuilt for each goal-and-side case.
 */
#include "media/GameSubPlay.h"

#include <cstdint>
#include <cstring>

#include "app/GameLogic.h"
#include "app/GameSharedData.h"
#include "app/LanguageMessages.h"
#include "app/VXSceneIds.h"
#include "framework/Clock.h"
#include "framework/Log.h"
#include "framework/StringUtil.h"
#include "media/GameSharedImage.h"
#include "ui/ControlIds.h"
#include "net/IGameSession.h"
#include "net/messages/VXProtocolTable.h"
#include "net/messages/VXType_user_info.h"

namespace {

// The pictures under "./raw/shoot/", in the order of GameSubPlay::Texture, with their
// sheets (columns x rows).
struct TextureFile {
  const char* name;
  int columns, rows;
};
// Indexed by GameSubPlay::Texture, so the rows must stay in that enum's order. The sheet size sets
// the frame numbering: shoot_action at 4x2 has frames 0 to 7, with the walk using 0 to 3 and the
// kick 4 to 7.
constexpr TextureFile kTextureFiles[GameSubPlay::kTextureCount] = {
    {"./raw/shoot/shoot_action.png", 4, 2},          {"./raw/shoot/shoot_attend_bonus_bg.png", 1, 1},
    {"./raw/shoot/shoot_ball.png", 1, 1},            {"./raw/shoot/shoot_btn.png", 3, 1},
    {"./raw/shoot/shoot_cat.png", 4, 2},             {"./raw/shoot/shoot_cheer.png", 1, 3},
    {"./raw/shoot/shoot_count.png", 1, 1},           {"./raw/shoot/shoot_gray.png", 1, 1},
    {"./raw/shoot/shoot_home.png", 1, 1},            {"./raw/shoot/shoot_icon.png", 2, 1},
    {"./raw/shoot/shoot_img_goal.png", 1, 1},        {"./raw/shoot/shoot_notice_bg.png", 1, 1},
    {"./raw/shoot/shoot_popup_bg.png", 1, 1},        {"./raw/shoot/shoot_result.png", 5, 1},
    {"./raw/shoot/shoot_text_goal.png", 1, 1},       {"./raw/shoot/shoot_text_nogoal.png", 1, 1},
    {"./raw/shoot/shoot_view_round.png", 5, 2},      {"./raw/shoot/shoot_view_round_bg.png", 1, 1},
    {"./raw/shoot/shoot_view_round_light.png", 1, 1},
};

// Language messages of the panel.
enum : int {
  kMsgOk = 9,
  kMsgTicketsLeft = 25,    // "... %d ..." coupons left, one is used
  kMsgLoseWarning = 26,    // a miss pays only the consolation
  kMsgNoTickets = 27,
  kMsgBuyAtShop = 28,
  kMsgRound = 29,          // "... %d"
  kMsgStopReward = 30,     // "... %s ..." chips
  kMsgContinueTo = 31,     // "... %d ..." the next round
  kMsgPrize = 32,          // "... %s ..." chips
  kMsgMissed = 34,
  kMsgScored = 35,
  kMsgReceive = 36,        // "... %s ..." chips
  kMsgStart = 37,
  kMsgContinue = 38,
  kMsgStop = 39,
  kMsgCoupon = 74,
  kMsgBuyCoupons = 237,
};

// Animation time runs in 1/60 s ticks.
constexpr double kTimeScale = 0.06;

// Places in the panel, relative to its top-left corner.
// The picture's goal line runs at y 317 between the posts at x 128 and 517; the penalty
// spot is at (323, 528).
constexpr float kGoalX = 129, kGoalY = 95;
constexpr float kCatX = 238, kCatY = 117;
constexpr float kSpotX = 289, kSpotY = 494;
constexpr float kKickerX = 120, kKickerY = 420;
constexpr float kRoundsX = 4, kRoundsY = 330;

// Allocates a key on the heap for the caller to pass to AddKey; the one scale applies to both
// axes, and alpha defaults to fully opaque.
AnimationKey* Key(uint32_t time, int frame, float x, float y, float scale = 1.0f, float alpha = 1.0f) {
  auto* k = new AnimationKey();
  k->time = time;
  k->frame = frame;
  k->x = x;
  k->y = y;
  k->scale_x = k->scale_y = scale;
  k->alpha = alpha;
  return k;
}

GLAnimation* NewAnimation(GLTexture* texture) {
  auto* a = new GLAnimation();
  a->SetTexture(texture);
  // Speed 0.06 turns milliseconds into key time, so 2000 ms reach key 120, the intro's last key.
  // By default an animation plays once.
  a->SetSpeed(kTimeScale);
  a->SetLoopCount(1);
  return a;
}

// Where a shot to `direction` ends: in a top corner for a goal, in the keeper's hands for
// a save.
void BallTarget(bool goal, int direction, float* x, float* y) {
  const float left = GameSubPlay::kPanelLeft, top = GameSubPlay::kPanelTop;
  // A negative direction means left and anything else right. With the panel's corner at (L, T), a
  // left goal lands at (L+154, T+160) and a right save at (L+398, T+207).
  if (goal) {
    *x = left + (direction < 0 ? kGoalX + 25 : kGoalX + 325);
    *y = top + kGoalY + 65;
  } else {
    *x = left + (direction < 0 ? kCatX - 30 : kCatX + 160);
    *y = top + kCatY + 90;
  }
}

// Installed as the result set's end hook in the constructor, with this object as the context.
void ResultEnded(void* context) { static_cast<GameSubPlay*>(context)->OnResultEnded(); }

// The session callbacks carry the serial of the request in their user data.
int RoundReplyThunk(void* user_data, Packet* reply) {
  // The step is the low byte of the packed data (see SendRound). The serial above it is not read
  // here, because the handler only checks whether a request is still pending. The thunk returns 1
  // even when there is no reply or no instance.
  const auto packed = reinterpret_cast<uintptr_t>(user_data);
  GameSubPlay* g = GameSubPlay::InstanceIfAny();
  if (g && reply) g->OnRoundReply(static_cast<int32_t>(packed & 0xFF), *reply);
  return 1;
}

int ShotReplyThunk(void* user_data, Packet* reply) {
  (void)user_data;
  GameSubPlay* g = GameSubPlay::InstanceIfAny();
  if (g && reply) g->OnShotReply(*reply);
  return 1;
}

// A linear search over every shared slot name for an exact match; it returns null when the shared
// images do not exist or no name matches.
GLTexture* SharedSheet(const char* name) {
  GameSharedImage* images = GameSharedImage::InstanceIfAny();
  if (!images) return nullptr;
  for (int i = 0; i < GameSharedImage::kSlotCount; ++i) {
    const char* n = GameSharedImage::SlotName(i);
    if (n && std::strcmp(n, name) == 0) return images->Image(i);
  }
  return nullptr;
}

// The buttons by id (GameSubPlay::Control), in id order.
using G = GameSubPlay;
// Maps each control id to its button member; OnEvent uses it to turn a sender back into an id.
constexpr ControlRow<GameSubPlay, GLButtonImage> kButtons[] = {
    {G::kEntry, &G::m_entry_button}, {G::kStart, &G::m_start_button},         {G::kContinue, &G::m_continue_button},
    {G::kStop, &G::m_stop_button},   {G::kShootLeft, &G::m_left_button},      {G::kShootRight, &G::m_right_button},
    {G::kOk, &G::m_ok_button},
};
static_assert(ControlIdsInOrder(kButtons, G::kControlCount), "one row per button, in id order");

}  // namespace

// Starts at 1 because a serial of 0 means that no request is pending.
uint32_t GameSubPlay::s_next_serial = 1;

GameSubPlay::GameSubPlay() {
  m_main_group.Init();
  for (EventCtrlGroup& g : m_phase_groups) g.Init();
  // The result set reports its end through ResultEnded, which is what moves the game on from the
  // result phase.
  m_result_set.m_end_a = &ResultEnded;
  m_result_set.m_context = this;
}

GameSubPlay::~GameSubPlay() {
  // The result set borrows its pieces; they are deleted here, once.
  m_result_set.Clear(0);
  // Each goal-and-side piece is deleted once, after the result set has let go of them.
  for (auto& row : m_ball_flight)
    for (GLAnimation*& a : row) delete a, a = nullptr;
  for (auto& row : m_cat_dive)
    for (GLAnimation*& a : row) delete a, a = nullptr;
  delete m_text_goal;
  delete m_text_nogoal;
  delete m_kick;
}

int GameSubPlay::Initialize() {
  // Repeated calls are free once the panel is built. After a failure m_initialized stays false, so
  // the next call runs Create again from the first texture.
  if (m_initialized) return 1;
  GameLogic* logic = GameLogic::InstanceIfAny();
  void* package = logic ? logic->m_package : nullptr;
  for (int i = 0; i < kTextureCount; ++i) {
    const TextureFile& f = kTextureFiles[i];
    if (!m_textures[i].Create(f.name, package, f.columns, f.rows)) {
      Log(LOG_WARNING, "[WARNING]: GameSubPlay::Initialize| %s not loaded", f.name);
      return 0;
    }
  }
  // The crowd sheet starts animating here, once, because DrawPanel draws it with frame -1 rather
  // than a fixed frame.
  m_textures[kTexCheer].StartAnimation(250);
  BuildControls();
  return 1;
}

void GameSubPlay::BuildControls() {
  m_shoot_sheet = SharedSheet("btn_left.png");
  m_green_sheet = SharedSheet("btn_b_g.png");
  m_yellow_sheet = SharedSheet("btn_b_y.png");
  // Emptying the groups first keeps a rebuild from adding each button twice.
  m_main_group.ReleaseAll();
  for (EventCtrlGroup& g : m_phase_groups) g.ReleaseAll();

  m_entry_button.SetImage(&m_textures[kTexButton], kEntryX, kEntryY);
  m_main_group.Add(&m_entry_button);
  struct Place {
    GLButtonImage* button;
    GLTexture* sheet;
    int x, y, phase, label, size;
  } places[] = {
      {&m_start_button, m_green_sheet, 825, 423, kPhaseEntry, kMsgStart, 30},
      {&m_left_button, m_shoot_sheet, 765, 470, kPhaseAim, -1, 0},
      {&m_right_button, m_shoot_sheet, 1000, 470, kPhaseAim, -1, 0},
      {&m_continue_button, m_green_sheet, 679, 533, kPhaseBetween, kMsgContinue, 28},
      {&m_stop_button, m_yellow_sheet, 969, 533, kPhaseBetween, kMsgStop, 28},
      {&m_ok_button, m_green_sheet, 825, 533, kPhaseFinal, kMsgOk, 30},
  };
  for (const Place& p : places) {
    // The shared sheets may be null when the shared images are missing; that button then keeps
    // whatever image it had. The coordinates are the panel's resting screen positions.
    if (p.sheet) p.button->SetImage(p.sheet, p.x, p.y);
    if (p.label >= 0) p.button->SetLabel(LangMessage(p.label), p.size, 5);
    // Each button belongs to exactly one phase group, so only the current phase's buttons get
    // input and are drawn.
    m_phase_groups[p.phase].Add(p.button);
  }
  // Every button reports to this object, whose OnEvent maps the sender back to its id.
  for (const auto& row : kButtons) ControlOf(*this, row).m_receiver = this;
  BuildAnimations();
  m_initialized = true;
  // m_initialized is set before the first phase switch, so the input and draw handlers work from
  // entry onwards.
  SwitchPhase(kPhaseEntry);
}

void GameSubPlay::BuildAnimations() {
  const float px = kPanelLeft, py = kPanelTop;
  // Intro, 2 s: the kicker walks up to the ball, the keeper comes into the goal.
  m_intro_set.Clear(1);
  GLAnimation* walk = NewAnimation(&m_textures[kTexAction]);
  // The kicker starts 60 px left of the panel edge, invisible, fades in by key 30 and walks on
  // frames 0 to 3.
  walk->AddKey(Key(0, 0, px - 60, py + kKickerY, 0.8f, 0.0f));
  walk->AddKey(Key(30, 1, px + 10, py + kKickerY, 0.8f));
  walk->AddKey(Key(60, 2, px + 60, py + kKickerY, 0.8f));
  walk->AddKey(Key(90, 3, px + kKickerX, py + kKickerY, 0.8f));
  walk->AddKey(Key(120, 0, px + kKickerX, py + kKickerY, 0.8f));
  m_intro_set.Add(walk);
  GLAnimation* keeper = NewAnimation(&m_textures[kTexCat]);
  // The keeper drops 40 px into the goal while fading in over the first second.
  keeper->AddKey(Key(0, 0, px + kCatX, py + kCatY - 40, 1.0f, 0.0f));
  keeper->AddKey(Key(60, 1, px + kCatX, py + kCatY, 1.0f, 1.0f));
  keeper->AddKey(Key(120, 0, px + kCatX, py + kCatY));
  m_intro_set.Add(keeper);
  GLAnimation* ball = NewAnimation(&m_textures[kTexBall]);
  ball->AddKey(Key(0, 0, px + kSpotX, py + kSpotY, 1.0f, 0.0f));
  // The ball is hidden until key 90 (1.5 s) and then fades in on the spot.
  ball->AddKey(Key(90, 0, px + kSpotX, py + kSpotY, 1.0f, 1.0f));
  ball->AddKey(Key(120, 0, px + kSpotX, py + kSpotY));
  m_intro_set.Add(ball);
  m_intro_set.SetLoopCount(1);

  // Waiting: the keeper sways, the kicker and the ball stand.
  m_wait_set.Clear(1);
  GLAnimation* sway = NewAnimation(&m_textures[kTexCat]);
  sway->AddKey(Key(0, 0, px + kCatX, py + kCatY));
  sway->AddKey(Key(20, 1, px + kCatX - 12, py + kCatY));
  sway->AddKey(Key(40, 0, px + kCatX, py + kCatY));
  sway->AddKey(Key(60, 1, px + kCatX + 12, py + kCatY));
  sway->AddKey(Key(80, 0, px + kCatX, py + kCatY));
  m_wait_set.Add(sway);
  GLAnimation* stand = NewAnimation(&m_textures[kTexAction]);
  stand->AddKey(Key(0, 0, px + kKickerX, py + kKickerY, 0.8f));
  stand->AddKey(Key(80, 0, px + kKickerX, py + kKickerY, 0.8f));
  m_wait_set.Add(stand);
  GLAnimation* rest = NewAnimation(&m_textures[kTexBall]);
  rest->AddKey(Key(0, 0, px + kSpotX, py + kSpotY));
  rest->AddKey(Key(80, 0, px + kSpotX, py + kSpotY));
  m_wait_set.Add(rest);
  // Loops without end: one sway of 80 keys lasts about 1.33 s.
  m_wait_set.SetLoopCount(-1);

  // The result's pieces, one per case: [goal][right].
  m_result_set.Clear(0);
  for (int goal = 0; goal < 2; ++goal) {
    for (int right = 0; right < 2; ++right) {
      const int direction = right ? 1 : -1;
      float tx, ty;
      BallTarget(goal != 0, direction, &tx, &ty);
      // The old piece is deleted before the rebuild, so building again does not leak.
      delete m_ball_flight[goal][right];
      GLAnimation* flight = m_ball_flight[goal][right] = NewAnimation(&m_textures[kTexBall]);
      flight->AddKey(Key(0, 0, px + kSpotX, py + kSpotY));
      flight->AddKey(Key(8, 0, px + kSpotX, py + kSpotY));
      // The ball leaves at key 8, after the kicker's run-up frames, reaches its target at key 32
      // and shrinks to 0.55 there, then holds until key 100.
      flight->AddKey(Key(32, 0, tx, ty, 0.55f));
      flight->AddKey(Key(100, 0, tx, ty, 0.55f));
      // The keeper dives to the ball on a save and the other way on a goal: frames 4
      // and 5 dive left, 6 and 7 right.
      const int dive = goal ? -direction : direction;
      // For a goal to the right (direction 1), dive is -1, so frames 4 and 5 play and the keeper
      // ends at kCatX - 120 = 118. For a save on the right he ends at 358, near the ball's 398.
      const int first = dive < 0 ? 4 : 6;
      delete m_cat_dive[goal][right];
      GLAnimation* cat = m_cat_dive[goal][right] = NewAnimation(&m_textures[kTexCat]);
      cat->AddKey(Key(0, 0, px + kCatX, py + kCatY));
      cat->AddKey(Key(10, first, px + kCatX + 40.0f * dive, py + kCatY));
      cat->AddKey(Key(20, first + 1, px + kCatX + 100.0f * dive, py + kCatY + 20));
      cat->AddKey(Key(32, first + 1, px + kCatX + 120.0f * dive, py + kCatY + 40));
      cat->AddKey(Key(100, first + 1, px + kCatX + 120.0f * dive, py + kCatY + 40));
    }
  }
  // The kick: the run-up frames 4 to 7 of the kicker's sheet, then the follow-through.
  delete m_kick;
  m_kick = NewAnimation(&m_textures[kTexAction]);
  m_kick->AddKey(Key(0, 4, px + kKickerX, py + kKickerY, 0.8f));
  m_kick->AddKey(Key(4, 5, px + kKickerX + 10, py + kKickerY, 0.8f));
  m_kick->AddKey(Key(8, 6, px + kKickerX + 20, py + kKickerY, 0.8f));
  m_kick->AddKey(Key(14, 7, px + kKickerX + 20, py + kKickerY, 0.8f));
  m_kick->AddKey(Key(100, 7, px + kKickerX + 20, py + kKickerY, 0.8f));
  delete m_text_goal;
  delete m_text_nogoal;
  m_text_goal = NewAnimation(&m_textures[kTexTextGoal]);
  m_text_nogoal = NewAnimation(&m_textures[kTexTextNoGoal]);
  // Both texts get the same timing, each with its own new keys. The text is invisible until key
  // 34, just after the ball arrives, pops to 1.1 by key 46, settles at 1.0 by key 54 and is
  // centred on the panel at y 300.
  for (GLAnimation* text : {m_text_goal, m_text_nogoal}) {
    const float cx = px + kPanelWidth / 2.0f, cy = py + 300;
    for (auto* k : {Key(0, 0, cx, cy, 0.2f, 0.0f), Key(34, 0, cx, cy, 0.2f, 0.0f), Key(46, 0, cx, cy, 1.1f),
                    Key(54, 0, cx, cy, 1.0f), Key(100, 0, cx, cy, 1.0f)}) {
      k->draw_centred = 1;
      text->AddKey(k);
    }
  }
}

void GameSubPlay::BuildResultSet() {
  // Stopping first ends any run still in progress before its pieces are swapped.
  m_result_set.Stop(1);
  m_result_set.Clear(0);
  const int goal = m_round.Goal() ? 1 : 0;
  // Picks the piece built for the round's goal flag and side; any direction above 0 counts as
  // right.
  const int right = m_round.Direction() > 0 ? 1 : 0;
  if (m_kick) m_result_set.Add(m_kick);
  if (m_cat_dive[goal][right]) m_result_set.Add(m_cat_dive[goal][right]);
  if (m_ball_flight[goal][right]) m_result_set.Add(m_ball_flight[goal][right]);
  if (GLAnimation* text = goal ? m_text_goal : m_text_nogoal) m_result_set.Add(text);
  // Speed and the single pass are set again each time, since Stop and Clear come first.
  m_result_set.SetSpeed(kTimeScale);
  m_result_set.SetLoopCount(1);
}

// ---------------------------------------------------------------- state

int32_t GameSubPlay::Tickets() {
  // The coupon count is a 32-bit value in the shared user block at kUserInventory plus 4 bytes per
  // slot; it is 0 when no shared data exists.
  GameSharedData* d = GameSharedData::InstanceIfAny();
  return d ? d->GetUser32(kUserInventory + 4 * kCouponSlot) : 0;
}

bool GameSubPlay::InPanel(int x, int y) {
  // The ranges are half-open: x = kPanelLeft + kPanelWidth already falls outside.
  return x >= kPanelLeft && x < kPanelLeft + kPanelWidth && y >= kPanelTop && y < kPanelTop + kPanelHeight;
}

bool GameSubPlay::IsOpen() const {
  if (m_open) return true;
  // The panel still counts as open for kSlideMs after a close, so touches during the slide-out are
  // still swallowed. m_ever_closed keeps a never-closed panel from testing the unset m_closed_at.
  return m_ever_closed && GetTickMs() - m_closed_at < kSlideMs;
}

void GameSubPlay::Open() {
  if (m_open) return;
  m_open = 1;
  m_sliding = true;
  m_slide_closing = false;
  // Reset waits until Update sees the slide-in finish.
  m_slide_time = m_opened_at = GetTickMs();
  Log(LOG_TRACE, "GameSubPlay::Open| tickets %d", Tickets());
}

void GameSubPlay::Close() {
  if (!m_open) return;
  m_open = 0;
  m_sliding = true;
  m_slide_closing = true;
  m_slide_time = m_closed_at = GetTickMs();
  m_ever_closed = true;
  Log(LOG_TRACE, "GameSubPlay::Close| phase %d", m_phase);
}

void GameSubPlay::Reset() {
  // Clearing the serial makes any reply still on its way return early in OnRoundReply or
  // OnShotReply.
  m_request_serial = 0;
  m_requested_phase = kPhaseEntry;
  SwitchPhase(kPhaseEntry);
}

void GameSubPlay::SetEnabled(GLButtonImage& button, bool enabled) {
  button.SetState(enabled ? GLButton::kNormal : GLButton::kDisabled);
}

void GameSubPlay::RequestPhase(int phase) { m_requested_phase = phase; }

// Every switch restarts the phase clock, allows a new shot and stops the intro and wait sets, so
// only the new phase animates.
void GameSubPlay::SwitchPhase(int phase) {
  m_phase = phase;
  m_requested_phase = phase;
  m_phase_time = GetTickMs();
  m_shot_taken = false;
  m_intro_set.Stop(1);
  m_wait_set.Stop(1);
  switch (phase) {
    case kPhaseEntry: {
      m_round.Clear();
      m_result_set.Stop(1);
      const bool has = Tickets() > 0;
      // With no coupons the start button offers to buy them; OnClick then opens the shop instead
      // of sending a request.
      m_start_button.SetLabel(LangMessage(has ? kMsgStart : kMsgBuyCoupons), 30, 5);
      SetEnabled(m_start_button, true);
      break;
    }
    case kPhaseIntro:
      m_intro_set.SetSpeed(kTimeScale);
      m_intro_set.SetLoopCount(1);
      m_intro_set.Start();
      break;
    case kPhaseAim:
      m_wait_set.SetSpeed(kTimeScale);
      m_wait_set.SetLoopCount(-1);
      m_wait_set.Start();
      SetEnabled(m_left_button, true);
      SetEnabled(m_right_button, true);
      PlayEffect(kSoundWhistle);
      break;
    case kPhaseResult:
      BuildResultSet();
      m_result_set.Start();
      // The sound follows the goal flag as the shot reply left it in m_round.
      PlayEffect(m_round.Goal() ? kSoundGoal : kSoundBoo);
      break;
    case kPhaseBetween:
      SetEnabled(m_continue_button, true);
      SetEnabled(m_stop_button, true);
      break;
    case kPhaseFinal:
      SetEnabled(m_ok_button, true);
      break;
    default:
      break;
  }
  Log(LOG_TRACE, "GameSubPlay::SwitchPhase| %d, round %d, goals %d", phase, m_round.Round(), m_round.Goals());
}

void GameSubPlay::Update() {
  m_entry_button.MoveTo(kEntryX, kEntryY);
  const uint32_t now = GetTickMs();
  if (m_sliding) {
    // Closing and opening use different spans; Reset runs only when an opening slide ends.
    const uint32_t span = m_slide_closing ? kCloseSlideMs : kSlideMs;
    if (now - m_slide_time >= span) {
      m_sliding = false;
      // A panel that has just opened starts on its entry screen.
      if (!m_slide_closing) Reset();
    }
  }
  if (!m_open) return;
  // A requested phase waits until the current phase has lasted kPhaseGapMs, so a reply that
  // arrives just after a switch shows its phase a little later.
  if (m_requested_phase != m_phase && now - m_phase_time > kPhaseGapMs) SwitchPhase(m_requested_phase);
  // The intro ends on its own clock, unless a different phase has already been requested.
  if (m_phase == kPhaseIntro && m_requested_phase == kPhaseIntro && now - m_phase_time >= kIntroMs)
    RequestPhase(kPhaseAim);
  // Shoot(0) picks a side at random. Shoot sets m_shot_taken only when the send works, and a
  // refusal restarts the phase clock, so this does not fire every frame.
  if (m_phase == kPhaseAim && !m_shot_taken && now - m_phase_time >= kAutoShotMs) {
    Log(LOG_TRACE, "GameSubPlay::Update| no choice in %u ms: a shot at random", kAutoShotMs);
    Shoot(0);
  }
  // The result animation ends by its own clock, drawn or not.
  if (m_phase == kPhaseResult) m_result_set.Tick();
}

// ---------------------------------------------------------------- requests

int GameSubPlay::SendRound(int32_t step) {
  GameLogic* logic = GameLogic::InstanceIfAny();
  IGameSession* s = logic ? logic->CurrentSession() : nullptr;
  // Returns 0 without a connected session or while another request is pending; nothing changes in
  // that case.
  if (!s || !s->IsConnected() || m_request_serial != 0) return 0;
  // Only a copy carries the step, so m_round stays as it is until a reply replaces it.
  VXType_shoot_round state = m_round;
  state.SetStep(step);
  Packet p(VX_PROTOCOL_MINI_GAME_ROUND);
  p.WriteBytes(state.raw, state.kSize);
  const uint32_t serial = s_next_serial++;
  // The step rides in the low byte of the callback data, the serial above it.
  const uintptr_t data = (static_cast<uintptr_t>(serial) << 8) | static_cast<uintptr_t>(step & 0xFF);
  // On a failed send the serial number is used up, but m_request_serial stays 0, so a later click
  // can try again.
  if (!s->SendAsync(p, reinterpret_cast<void*>(data), &RoundReplyThunk)) return 0;
  m_request_serial = serial;
  Log(LOG_TRACE, "GameSubPlay::SendRound| 161 sent: step %d, round %d", step, m_round.Round());
  return 1;
}

int GameSubPlay::SendShot() {
  GameLogic* logic = GameLogic::InstanceIfAny();
  IGameSession* s = logic ? logic->CurrentSession() : nullptr;
  if (!s || !s->IsConnected() || m_request_serial != 0) return 0;
  Packet p(VX_PROTOCOL_MINI_GAME_SHOT);
  p.WriteBytes(m_round.raw, m_round.kSize);
  const uint32_t serial = s_next_serial++;
  // The shot request packs only the serial; its low byte, the step, is 0.
  if (!s->SendAsync(p, reinterpret_cast<void*>(static_cast<uintptr_t>(serial) << 8), &ShotReplyThunk)) return 0;
  m_request_serial = serial;
  Log(LOG_TRACE, "GameSubPlay::SendShot| 162 sent: direction %d, round %d", m_round.Direction(), m_round.Round());
  return 1;
}

int GameSubPlay::Shoot(int direction) {
  if (m_phase != kPhaseAim || m_shot_taken) return 0;
  // Values below 51 of the 0..99 draw choose right and the rest choose left.
  if (direction == 0) direction = RandomInt(0, 99) < 51 ? 1 : -1;
  VXType_shoot_round before = m_round;
  m_round.SetDirection(direction);
  if (!SendShot()) {
    // The direction is undone when the send fails, so m_round never holds a shot that was not
    // sent.
    m_round = before;
    return 0;
  }
  m_shot_taken = true;
  PlayEffect(kSoundKick);
  return 1;
}

void GameSubPlay::OnRoundReply(int32_t step, Packet& reply) {
  if (m_request_serial == 0) return;  // reset meanwhile: nobody waits for it
  m_request_serial = 0;
  int32_t result = 0;
  // A reply without its result code clears the pending request and changes nothing else.
  if (!reply.ReadInt32(&result)) return;
  VXType_shoot_round state;
  // The round state is replaced only when the whole block is there.
  if (reply.ReadBytes(state.raw, state.kSize)) m_round = state;
  uint8_t block[kUserInfoSize];
  // The user block replaces the shared user info; in play mode the local player is refreshed so
  // the new coupon and chip counts show.
  if (reply.ReadBytes(block, sizeof(block))) {
    if (GameSharedData* d = GameSharedData::InstanceIfAny()) std::memcpy(d->m_user_info, block, sizeof(block));
    GameLogic* logic = GameLogic::InstanceIfAny();
    GameMode* mode = logic ? logic->CurrentMode() : nullptr;
    if (mode && mode->mode_id == GameMode::kModePlay) logic->Hooks().services->RefreshLocalPlayer();
  }
  Log(LOG_TRACE, "GameSubPlay::OnRoundReply| 161 step %d: result %d, round %d, goals %d, reward %d, tickets %d",
      step, result, m_round.Round(), m_round.Goals(), m_round.Reward(), Tickets());
  switch (step) {
    case kShootStepStart:
      // A refused start or continue leaves the buttons enabled for another try. Accepted requests
      // switch phase through RequestPhase, whose SwitchPhase enables the next phase's buttons.
      if (result) {
        SetEnabled(m_start_button, false);
        RequestPhase(kPhaseIntro);
      }
      break;
    case kShootStepContinue:
      if (result) {
        SetEnabled(m_continue_button, false);
        SetEnabled(m_stop_button, false);
        RequestPhase(kPhaseIntro);
      }
      break;
    case kShootStepStop:
      if (result) {
        SetEnabled(m_continue_button, false);
        SetEnabled(m_stop_button, false);
        RequestPhase(kPhaseFinal);
      } else {
        // A refused stop drops the run and goes straight back to the entry screen.
        Reset();
      }
      break;
    case kShootStepFinish:
      if (result) RequestPhase(kPhaseFinal);
      break;
    default:
      break;
  }
}

void GameSubPlay::OnShotReply(Packet& reply) {
  if (m_request_serial == 0) return;
  m_request_serial = 0;
  int32_t result = 0;
  if (!reply.ReadInt32(&result)) return;
  VXType_shoot_round state;
  const bool whole = reply.ReadBytes(state.raw, state.kSize) != 0;
  Log(LOG_TRACE, "GameSubPlay::OnShotReply| 162: result %d, %s, round %d, goals %d", result,
      whole && state.Goal() ? "goal" : "saved", state.Round(), state.Goals());
  if (!result) {
    // Refused: the phase stays, the player may shoot again, and the automatic shot
    // waits its whole time again (not one shot every frame).
    m_shot_taken = false;
    m_phase_time = GetTickMs();
    return;
  }
  // An accepted reply without a whole state keeps the direction Shoot set and the earlier goal
  // flag.
  if (whole) m_round = state;
  SetEnabled(m_left_button, false);
  SetEnabled(m_right_button, false);
  RequestPhase(kPhaseResult);
}

void GameSubPlay::OnResultEnded() {
  // Ignores an end that arrives once the phase has moved on.
  if (m_phase != kPhaseResult) return;
  Log(LOG_TRACE, "GameSubPlay::OnResultEnded| %s in round %d", m_round.Goal() ? "goal" : "saved", m_round.Round());
  // A goal with rounds still left offers continue or stop. A miss or the last round asks the
  // server to finish, and its reply leads to the final phase.
  if (m_round.Goal() && m_round.Round() < kShootRounds)
    RequestPhase(kPhaseBetween);
  else
    SendRound(kShootStepFinish);
}

// ---------------------------------------------------------------- input

void GameSubPlay::OnEvent(ZBEventCtrl* sender) { OnClick(ControlIdOf(*this, kButtons, sender)); }

void GameSubPlay::OnClick(int id) {
  // The click sound comes with every reported click (GLButton's hook).
  switch (id) {
    case kEntry:
      Open();
      break;
    case kStart:
      if (m_phase != kPhaseEntry) return;
      // Without coupons the panel closes and the shop opens on its items page; no request is sent.
      if (Tickets() < 1) {
        Log(LOG_TRACE, "GameSubPlay::OnEvent| no coupons: the shop's items");
        Close();
        if (GameLogic* logic = GameLogic::InstanceIfAny()) logic->Hooks().scenes->ShowScene(kSceneShop, kShopPageItems);
        return;
      }
      SendRound(kShootStepStart);
      break;
    case kContinue:
      // Continue and stop are ignored outside the between phase, as are start and ok outside
      // theirs.
      if (m_phase == kPhaseBetween) SendRound(kShootStepContinue);
      break;
    case kStop:
      if (m_phase == kPhaseBetween) SendRound(kShootStepStop);
      break;
    case kShootLeft:
      Shoot(-1);
      break;
    case kShootRight:
      Shoot(1);
      break;
    case kOk:
      if (m_phase != kPhaseFinal) return;
      SetEnabled(m_ok_button, false);
      // Goes back to entry through a request, so the minimum phase gap applies.
      RequestPhase(kPhaseEntry);
      break;
    default:
      break;
  }
}

int GameSubPlay::OnTouchDown(int button, int x, int y) {
  if (!m_initialized) return 0;
  const bool open = IsOpen();
  // The main group (the entry button) is served first, and the phase group only while the panel is
  // open. While the panel is open or sliding out, the call returns 1, so touches never reach what
  // lies below.
  int taken = m_main_group.DispatchTouchDown(button, x, y);
  if (m_open && !taken) taken = m_phase_groups[m_phase].DispatchTouchDown(button, x, y);
  return open || taken ? 1 : 0;
}

int GameSubPlay::OnTouchUp(int button, int x, int y) {
  if (!m_initialized) return 0;
  const bool open = IsOpen();
  // Read before dispatch, so the touch-up that opens the panel through the entry button is not
  // then taken for a tap outside it.
  const bool was_shown = m_open != 0;
  int taken = m_main_group.DispatchTouchUp(button, x, y);
  if (m_open && !taken) taken = m_phase_groups[m_phase].DispatchTouchUp(button, x, y);
  // A tap outside the panel closes it (not while it is still sliding in).
  if (was_shown && m_open && !taken && !InPanel(x, y) && GetTickMs() - m_opened_at > kOutsideTapAfterMs) Close();
  return open || taken ? 1 : 0;
}

int GameSubPlay::OnTouchMove(int button, int x, int y) {
  if (!m_initialized) return 0;
  const bool open = IsOpen();
  int taken = m_main_group.DispatchTouchMove(button, x, y);
  // Moves and wheel turns go to both groups, unlike presses and releases, which stop at the first
  // group that takes them.
  if (m_open) taken |= m_phase_groups[m_phase].DispatchTouchMove(button, x, y);
  return open || taken ? 1 : 0;
}

int GameSubPlay::OnWheel(int delta, int x, int y) {
  if (!m_initialized) return 0;
  const bool open = IsOpen();
  int taken = m_main_group.DispatchWheel(delta, x, y);
  if (m_open) taken |= m_phase_groups[m_phase].DispatchWheel(delta, x, y);
  return open || taken ? 1 : 0;
}

void GameSubPlay::PlayEffect(int index) {
  GameLogic* logic = GameLogic::InstanceIfAny();
  GameSharedData* d = GameSharedData::InstanceIfAny();
  // Plays only when the shared data has sound switched on.
  if (logic && d && d->m_sound_on) logic->Hooks().sound->PlayEffect(index);
}

// ---------------------------------------------------------------- drawing

float GameSubPlay::PanelX() const {
  // The panel moves linearly between x 1280 and kPanelLeft; halfway through the span it is midway
  // between the two.
  const float hidden = 1280.0f, shown = kPanelLeft;
  if (!m_sliding) return m_open ? shown : hidden;
  const uint32_t span = m_slide_closing ? kCloseSlideMs : kSlideMs;
  float t = static_cast<float>(GetTickMs() - m_slide_time) / static_cast<float>(span);
  // Clamped because sliding ends only on Update's next pass, which can come after the span has run
  // out.
  if (t > 1.0f) t = 1.0f;
  return m_slide_closing ? shown + (hidden - shown) * t : hidden + (shown - hidden) * t;
}

void GameSubPlay::DrawText(const char* text, float left, float top, float right, float bottom, int size, float r,
                           float g, float b) {
  GameLogic* logic = GameLogic::InstanceIfAny();
  if (logic) logic->Hooks().screen->DrawTextCentered(text, left, top, right, bottom, size, HookColor{r, g, b, 1.0f});
}

int GameSubPlay::Draw() {
  if (!m_initialized) return 0;
  // The entry button is always drawn; the panel only while it is open or sliding.
  if (!m_open && !m_sliding) {
    m_main_group.DrawAll();
    return 1;
  }
  m_main_group.DrawAll();
  DrawPanel(PanelX(), kPanelTop);
  return 1;
}

void GameSubPlay::DrawPanel(float px, float py) {
  // dx is the panel's offset from its resting place. Animations and buttons are laid out at rest,
  // so they are shifted by dx.
  const float dx = px - kPanelLeft;
  GLTexture* t = m_textures;
  t[kTexPopupBg].Draw(0, px, py, 0);
  // The crowd and the goal stand behind the shots; the entry screen shows its own picture.
  if (m_phase != kPhaseEntry) {
    t[kTexCheer].Draw(-1, px + 63, py + 12, 0);
    t[kTexImgGoal].Draw(0, px + kGoalX, py + kGoalY, 0);
  }

  // The round column: the rounds played lit, the current one under its light.
  if (m_phase != kPhaseEntry) {
    t[kTexViewRoundBg].Draw(0, px + kRoundsX, py + kRoundsY, 0);
    const int round = m_round.Round();
    for (int i = 0; i < kShootRounds; ++i) {
      // Rows are 61 px apart. Played rounds use the lit frames 5 + i, the others frame i: in round
      // 3, rows 0 to 2 show frames 5 to 7, with the light on row 2, and rows 3 and 4 show frames 3
      // and 4.
      const float y = py + kRoundsY + 3 + 61.0f * static_cast<float>(i);
      if (i + 1 == round) t[kTexViewRoundLight].Draw(0, px + kRoundsX + 5, y, 0);
      t[kTexViewRound].Draw(i + 1 <= round ? 5 + i : i, px + kRoundsX + 5, y, 0);
    }
  }

  // Room for a language message plus the numbers formatted into it.
  char line[kLanguageMessageBytes + 64];
  switch (m_phase) {
    case kPhaseEntry: {
      t[kTexHome].Draw(0, px + 211, py + 36, 0);
      t[kTexIcon].Draw(0, px + 24, py + 24, 0);
      t[kTexCount].Draw(0, px + 96, py + 70, 0);
      const int32_t tickets = Tickets();
      DrawText(FormatNumber(tickets).c_str(), px + 96, py + 70, px + 174, py + 148, 30, 1, 1, 1);
      DrawText(LangMessage(kMsgCoupon), px + 10, py + 150, px + 200, py + 190, 24, 1, 1, 1);
      t[kTexNoticeBg].Draw(0, px + 36, py + 505, 0);
      if (tickets > 0) {
        // The language message is the format string and takes the count as its %d.
        std::snprintf(line, sizeof line, LangMessage(kMsgTicketsLeft), tickets);
        DrawText(line, px + 46, py + 560, px + 600, py + 610, 26, 0.25f, 0.2f, 0.1f);
      } else {
        DrawText(LangMessage(kMsgNoTickets), px + 46, py + 535, px + 600, py + 580, 26, 0.7f, 0.1f, 0.1f);
        DrawText(LangMessage(kMsgBuyAtShop), px + 46, py + 585, px + 600, py + 630, 24, 0.25f, 0.2f, 0.1f);
      }
      break;
    }
    case kPhaseIntro:
      m_intro_set.SetOffset(dx, 0);
      m_intro_set.DrawByKey(-1);
      break;
    case kPhaseAim: {
      m_wait_set.SetOffset(dx, 0);
      m_wait_set.DrawByKey(-1);
      // The seconds left before the game shoots by itself.
      const uint32_t gone = GetTickMs() - m_phase_time;
      // Whole seconds rounded up: 5800 ms left shows 6, 1 ms shows 1, and none shows 0.
      const int left = gone >= kAutoShotMs ? 0 : static_cast<int>((kAutoShotMs - gone + 999) / 1000);
      t[kTexCount].Draw(0, px + 550, py + 30, 0);
      DrawText(FormatNumber(left).c_str(), px + 550, py + 30, px + 628, py + 108, 30, 1, 1, 1);
      break;
    }
    case kPhaseResult:
      m_result_set.SetOffset(dx, 0);
      m_result_set.DrawByKey(-1);
      break;
    case kPhaseBetween:
    case kPhaseFinal:
      // The last picture of the shot stays behind the plate.
      t[kTexCat].Draw(0, px + kCatX, py + kCatY, 0);
      t[kTexGray].Draw(0, px + 11, py + 14, 0);
      break;
    default:
      break;
  }
  if (m_phase == kPhaseIntro || m_phase == kPhaseAim) {
    std::snprintf(line, sizeof line, LangMessage(kMsgRound), m_round.Round());
    DrawText(line, px + 140, py + 30, px + 540, py + 90, 34, 1, 1, 1);
  }
  if (m_phase == kPhaseBetween) {
    t[kTexNoticeBg].Draw(0, px + 36, py + 300, 0);
    std::snprintf(line, sizeof line, LangMessage(kMsgContinueTo), m_round.Round() + 1);
    DrawText(line, px + 46, py + 315, px + 600, py + 360, 30, 0.25f, 0.2f, 0.1f);
    std::snprintf(line, sizeof line, LangMessage(kMsgStopReward), FormatNumber(m_round.Reward()).c_str());
    DrawText(line, px + 46, py + 365, px + 600, py + 405, 26, 0.1f, 0.45f, 0.1f);
    DrawText(LangMessage(kMsgLoseWarning), px + 46, py + 410, px + 600, py + 450, 22, 0.7f, 0.1f, 0.1f);
  }
  if (m_phase == kPhaseFinal) {
    t[kTexAttendBonusBg].Draw(0, px + 35, py + 10, 0);
    const bool scored = m_round.Goal() != 0;
    DrawText(LangMessage(scored ? kMsgScored : kMsgMissed), px + 45, py + 110, px + 601, py + 170, 36, 1, 1, 1);
    if (m_round.Goals() > 0) {
      // Maps the goal count to a frame of the result sheet, with 1 and 2 goals sharing frame 0 up
      // to a full row; counts above kShootRounds are clamped first, so 3 goals give frame 2.
      static const int kBadge[kShootRounds + 1] = {0, 0, 1, 2, 3, 4};
      t[kTexResult].Draw(kBadge[m_round.Goals() > kShootRounds ? kShootRounds : m_round.Goals()], px + 238,
                         py + 190, 0);
    }
    std::snprintf(line, sizeof line, LangMessage(kMsgPrize), FormatNumber(m_round.Reward()).c_str());
    DrawText(line, px + 45, py + 400, px + 601, py + 450, 32, 1.0f, 0.9f, 0.3f);
  }
  // The buttons of the phase, moved with the panel.
  EventCtrlGroup& g = m_phase_groups[m_phase];
  // The buttons are shifted before drawing and shifted back after it, so their resting positions,
  // which hit testing uses, stay unchanged.
  if (dx != 0.0f) {
    for (GLButtonImage* b : {&m_start_button, &m_left_button, &m_right_button, &m_continue_button, &m_stop_button,
                             &m_ok_button})
      b->MoveBy(static_cast<int>(dx), 0);
  }
  if (m_phase == kPhaseAim && m_shoot_sheet) {
    // One arrow sheet: the right button draws it mirrored.
    m_left_button.Draw();
    // The flag is set only for the right button and cleared at once, so everything else that draws
    // this shared sheet draws it unflipped.
    m_shoot_sheet->m_flip_x = 1;
    m_right_button.Draw();
    m_shoot_sheet->m_flip_x = 0;
  } else {
    g.DrawAll();
  }
  if (dx != 0.0f) {
    for (GLButtonImage* b : {&m_start_button, &m_left_button, &m_right_button, &m_continue_button, &m_stop_button,
                             &m_ok_button})
      b->MoveBy(-static_cast<int>(dx), 0);
  }
}
