/*
 * Queues and shows the game's notices: modal boxes in the middle of the screen, banners across the
 * top, and short-lived effects drawn under both. Queueing and the queue counts take m_queue_lock,
 * and the effect list takes m_effect_lock, so records and effects can be added from outside the
 * frame step. Update runs each frame and moves each notice through a cycle of states. A notice
 * starts at kNone, opens from the head of its queue into m_box or m_banner, moves to kClosing
 * after a button, a tap or its auto_close time, and returns to kNone once the transition time has
 * passed, when its callback runs. Each state change stamps a start time, and BoxProgress and
 * BannerProgress use it to drive the slide. Draw paints the effects, then the box, then the
 * banner; input goes to an open box first, which takes every press.
 */
#include "media/GameNotify.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <utility>

#include "app/GameLogic.h"
#include "app/GameSharedData.h"
#include "app/LanguageMessages.h"
#include "app/VXSceneIds.h"
#include "framework/Clock.h"
#include "framework/FrameDemand.h"
#include "framework/Log.h"
#include "framework/StringUtil.h"
#include "gfx/GLFont.h"
#include "gfx/GLSurface.h"
#include "gfx/GLTexture.h"
#include "gfx/GLWindowScreen.h"
#include "media/CelebrationBurst.h"
#include "media/RewardFlight.h"
#include "media/GameSharedImage.h"
#include "ui/ControlIds.h"

namespace {

// Sounds.
constexpr int kSoundClick = 2;
// OpenNextBox plays this for box types 6 and 8, and OpenNextBanner plays it for every banner; the
// other box types play kSoundBox.
constexpr int kSoundNotice = 4;
constexpr int kSoundBox = 25;
constexpr int kPlateCaptionSize = 24;  // fits the body of a box button's plate
// Platform commands.

// Language entries.
constexpr int kMsgTitle = 0;
// Indexes passed to LangMessage; LayOutBox uses kMsgOk and kMsgCancel only when the record names
// no label of its own.
constexpr int kMsgOk = 2;
constexpr int kMsgCancel = 4;
constexpr int kMsgQuit = 5;
constexpr int kMsgShare = 10;
constexpr int kMsgBuyChips = 40;
constexpr int kMsgCongratulations = 41;
constexpr int kMsgLevelUp = 42;
constexpr int kMsgPrizeChips = 43;
constexpr int kMsgPrizeChipsRubies = 44;
constexpr int kMsgErrorCode = 49;

// Shared sheets by file name (their slots follow the load list).
struct Sheets {
  // Field order matches the name order in SheetSlots' initializer; a field is -1 when no shared
  // image slot has that name.
  int plate_green, plate_yellow, close, confirm;
  int bar, bar_invite, guide, icons;
  int frame_small, frame_large, frame_normal, level_up;
  int crown, bonus_prize, coin, star;
};

// Linear search through every shared image slot by exact name; returns -1 when none matches.
int FindSlot(const char* name) {
  for (int i = 0; i < GameSharedImage::kSlotCount; ++i) {
    if (std::strcmp(GameSharedImage::SlotName(i), name) == 0) return i;
  }
  return -1;
}

// A function-local static, so the name searches run only on the first call and later calls reuse
// the same indexes.
const Sheets& SheetSlots() {
  static const Sheets s = {
      FindSlot("btn_b_g.png"),        FindSlot("btn_b_y.png"),          FindSlot("btn_close_b.png"),
      FindSlot("btn_confirm.png"),    FindSlot("top_notice_bg.png"),    FindSlot("top_notice_bg2.png"),
      FindSlot("guide_characters.png"), FindSlot("submenu_icons.png"),  FindSlot("popup_s.png"),
      FindSlot("popup_normal_b.png"), FindSlot("popup_normal_y.png"),   FindSlot("selebration_lavel_up.png"),
      FindSlot("effect_card_light4.png"), FindSlot("day_bonus_prize.png"), FindSlot("particle_coin.png"),
      FindSlot("particle_star_g.png"),
  };
  return s;
}

// One frame of each button sheet, used when a sheet failed to decode so the button
// still takes clicks where it would be.
struct ButtonSize {
  int w, h;
};
// Passed to Place: if a sheet gives no frame size, the button gets this rectangle at its position
// so it can still be hit.
constexpr ButtonSize kPlateSize = {235, 81};
constexpr ButtonSize kCloseSize = {99, 70};
constexpr ButtonSize kConfirmSize = {220, 72};

// RGBA, each channel from 0 to 1.
constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr float kBrown[4] = {104 / 255.0f, 49 / 255.0f, 0.0f, 1.0f};
constexpr float kTitleRed[4] = {0.8f, 0.0f, 0.0f, 1.0f};
constexpr float kBannerText[4] = {82 / 255.0f, 44 / 255.0f, 0.0f, 1.0f};
constexpr float kBannerLabel[4] = {128 / 255.0f, 105 / 255.0f, 0.0f, 1.0f};

// Banner icons (interface icon frames) for kinds 1 to 4.
constexpr int kBannerIcon[GameNotify::kBannerKinds] = {0, 4, 8, 3, 3};
// Friend-scene page opened by a tap on banner kinds 1 to 4 in the lobby: gifts, mail,
// then the friend list for the two friend notices.
constexpr int kBannerScenePage[GameNotify::kBannerKinds] = {0, kFriendPageGifts, kFriendPageMail, 0, 0};

// QueueBanner copies this into a banner's sender when the caller left it empty.
const char* kDefaultSender = "Tolvan";

// Null when no GLSurface exists; DrawText then draws nothing.
GLFont* Font0() {
  GLSurface* s = GLSurface::InstanceIfAny();
  return s ? s->Font(0) : nullptr;
}

// Null when no GameLogic exists; callers skip the platform, sound or scene call in that case.
const GameHooks* LogicHooks() {
  GameLogic* logic = GameLogic::InstanceIfAny();
  return logic ? &logic->Hooks() : nullptr;
}

// Positions the button on its sheet and shows it. When the sheet yields a zero width or height,
// the fallback rectangle is used instead; for example, the close button placed at 881,143 gets
// 881,143 to 980,213.
void Place(GLButtonImage& button, GLTexture* sheet, int x, int y, ButtonSize fallback) {
  button.SetImage(sheet, x, y);
  if (button.Width() <= 0 || button.Height() <= 0) button.SetRects(x, y, x + fallback.w, y + fallback.h);
  button.m_hidden = 0;
}

// The shared font's face size is saved and put back, so other drawing keeps its size; a null font
// or an empty text draws nothing.
void DrawText(GLFont* font, const char* text, float x, float y, int size, int flags, const float colour[4]) {
  if (!font || !text || !*text) return;
  const int saved = font->FaceSize();
  font->SetFaceSize(size);
  font->DrawTextAt(x, y, text, flags, colour);
  font->SetFaceSize(saved);
}

// Answer handler for the quit box: any non-zero result asks the platform to quit, and result 0
// does nothing.
void QuitConfirmed(void* context, int result) {
  (void)context;
  if (result == 0) return;
  if (const GameHooks* hooks = LogicHooks()) hooks->platform->Execute(kPlatformQuit, 0, 0, "", "", 0);
}

// The box's buttons by id (GameNotify::BoxControl), in id order.
using N = GameNotify;
// Maps each box control id to its member. The static_assert below keeps the rows in id order, so
// BoxButtons can index by id and ControlIdOf can map a sender back to its id.
constexpr ControlRow<GameNotify, GLButtonImage> kBoxButtons[] = {
    {N::kBoxClose, &N::m_close_button},     {N::kBoxLeft, &N::m_left_button},   {N::kBoxRight, &N::m_right_button},
    {N::kBoxConfirm, &N::m_confirm_button}, {N::kBoxScene, &N::m_scene_button},
};
static_assert(ControlIdsInOrder(kBoxButtons, N::kBoxControlCount), "one row per box button, in id order");

}  // namespace

// An array indexed by control id and holding the five box buttons. The constructor, Initialize,
// LayOutBox and CompleteBox use it to treat all the buttons alike.
std::array<GLButtonImage*, GameNotify::kBoxControlCount> GameNotify::BoxButtons() {
  std::array<GLButtonImage*, kBoxControlCount> buttons{};
  for (const auto& row : kBoxButtons) buttons[static_cast<size_t>(row.id)] = &ControlOf(*this, row);
  return buttons;
}

// Every box button sends its clicks to OnEvent, starts hidden, has all its label colours set to
// white, and joins m_box_group with the text area. The notice covers 1280 x 720.
GameNotify::GameNotify() {
  for (GLButtonImage* b : BoxButtons()) {
    b->m_receiver = this;
    b->m_hidden = 1;
    for (auto& c : b->m_label_colour) std::copy(kWhite, kWhite + 4, c);
    m_box_group.Add(b);
  }
  m_text.m_hidden = 1;
  m_box_group.Add(&m_text);
  m_right = 1280;
  m_bottom = 720;
}

// Frees the queued records under the queue lock, then the live effects under the effect lock; the
// two locks are never held together.
GameNotify::~GameNotify() {
  {
    CSGuard g(&m_queue_lock);
    FreeQueue(m_box_queue);
    FreeQueue(m_banner_queue);
  }
  CSGuard g(&m_effect_lock);
  for (void* v = m_effects.First(); v; v = m_effects.Next()) delete static_cast<NotifyEffect*>(v);
  m_effects.RemoveAll();
}

// The caller holds m_queue_lock; each record taken from the head is deleted.
void GameNotify::FreeQueue(ZBEntity& queue) {
  while (void* v = queue.RemoveHead()) delete static_cast<NotifyRecord*>(v);
}

// Null when no GameSharedImage exists; every drawing call here checks for that.
GLTexture* GameNotify::Image(int slot) const {
  GameSharedImage* images = GameSharedImage::InstanceIfAny();
  return images ? images->Image(slot) : nullptr;
}

// Runs its body only once; later calls return 1 at once.
int GameNotify::Initialize() {
  if (m_initialized) return 1;
  // The buttons' click guard starts open, whatever the clock reads at start-up.
  const uint32_t now = GetTickMs();
  // Backdates each button's last click by one more than its interval, so the first click passes
  // its guard. Unsigned wrap keeps this right near zero: with now 100 and interval 300, the stored
  // value wraps, and now minus it is 301.
  for (GLButtonImage* b : BoxButtons())
    b->m_last_click_time = now - b->m_click_interval - 1;
  m_initialized = 1;
  return 1;
}

// ---------------------------------------------------------------- queueing

int GameNotify::Enqueue(ZBEntity& queue, NotifyRecord* record) {
  // Returns 0 when the list refuses the record.
  CSGuard g(&m_queue_lock);
  return queue.AddTail(record) ? 1 : 0;
}

// Takes ownership: a record whose type lies outside 0 to kBoxTypes-1 is logged and deleted, and a
// null record returns 0.
int GameNotify::QueueBox(NotifyRecord* record) {
  if (!record) return 0;
  if (record->type < 0 || record->type >= kBoxTypes) {
    Log(LOG_WARNING, "[WARNING]: GameNotify::QueueBox| type %d refused", record->type);
    delete record;
    return 0;
  }
  return Enqueue(m_box_queue, record);
}

// The same ownership and refusal rules as QueueBox, checked against kBannerKinds.
int GameNotify::QueueBanner(NotifyRecord* record) {
  if (!record) return 0;
  if (record->type < 0 || record->type >= kBannerKinds) {
    Log(LOG_WARNING, "[WARNING]: GameNotify::QueueBanner| kind %d refused", record->type);
    delete record;
    return 0;
  }
  if (!record->sender[0]) CopyFixedText(record->sender, sizeof(record->sender), kDefaultSender);
  return Enqueue(m_banner_queue, record);
}

// Null title or message becomes an empty text, and both are copied into the record's fixed
// buffers.
int GameNotify::PushBox(const char* title, int type, const char* message, int dim, int auto_close,
                        NotifyCallback callback, void* context) {
  NotifyRecord* r = new NotifyRecord();
  r->type = type;
  r->dim = dim;
  r->auto_close = auto_close;
  CopyFixedText(r->title, sizeof(r->title), title ? title : "");
  CopyFixedText(r->message, sizeof(r->message), message ? message : "");
  r->callback = callback;
  r->context = context;
  return QueueBox(r);
}

namespace {
// A dimmed box with the two buttons, whichever way its answer is taken.
NotifyRecord* NewConfirmRecord(const char* title, const char* message) {
  // Type 0 with two_buttons makes LayOutBox place the green left plate and the yellow right plate
  // under the message.
  NotifyRecord* r = new NotifyRecord();
  r->two_buttons = 1;
  r->type = 0;
  r->dim = 1;
  CopyFixedText(r->title, sizeof(r->title), title ? title : "");
  CopyFixedText(r->message, sizeof(r->message), message ? message : "");
  return r;
}
}  // namespace

int GameNotify::PushConfirmBox(const char* title, const char* message, NotifyCallback callback, void* context) {
  NotifyRecord* r = NewConfirmRecord(title, message);
  r->callback = callback;
  r->context = context;
  return QueueBox(r);
}

// Wraps the answer so that only result 1 counts as yes and every other result as no; an empty
// answer leaves the record without a handler.
int GameNotify::PushConfirmBox(const char* title, const char* message, std::function<void(bool yes)> answer) {
  NotifyRecord* r = NewConfirmRecord(title, message);
  if (answer) r->answer = [answer = std::move(answer)](int result) { answer(result == 1); };
  return QueueBox(r);
}

// Asks the quit question; QuitConfirmed acts on the result.
int GameNotify::PushConfirm() {
  return PushConfirmBox(LangMessage(kMsgTitle), LangMessage(kMsgQuit), &QuitConfirmed, nullptr);
}

// A null title or sender becomes empty, and QueueBanner then puts in the default sender.
int GameNotify::PushBanner(int kind, const char* title, const char* sender, int auto_close) {
  NotifyRecord* r = new NotifyRecord();
  r->type = kind;
  r->auto_close = auto_close;
  CopyFixedText(r->title, sizeof(r->title), title ? title : "");
  CopyFixedText(r->sender, sizeof(r->sender), sender ? sender : "");
  return QueueBanner(r);
}

// Type 1 is the small frame with the mascot picture; the box is dimmed and has no auto-close.
void GameNotify::ShowErrorCode(int code) {
  PushBox(LangMessage(kMsgTitle), 1, FormatString(LangMessage(kMsgErrorCode), code).c_str(), 1, 0);
}

// The crown box (type 4), which shows the rank on the crown. The message takes the ruby variant
// when rubies is 1 or more; with rubies 0, it takes only the rank and the formatted chips. value
// is not used.
void GameNotify::ShowPrize(int rubies, int value, int rank, int64_t chips) {
  (void)value;
  NotifyRecord* r = new NotifyRecord();
  r->type = 4;
  r->dim = 0;  // the burst is drawn under the box: no dimming over it
  r->number = rank;
  CopyFixedText(r->title, sizeof(r->title), LangMessage(kMsgCongratulations));
  const std::string text =
      rubies >= 1 ? FormatString(LangMessage(kMsgPrizeChipsRubies), rank, FormatNumber(chips).c_str(), rubies)
                  : FormatString(LangMessage(kMsgPrizeChips), rank, FormatNumber(chips).c_str());
  CopyFixedText(r->message, sizeof(r->message), text.c_str());
  r->celebrate = 1;
  QueueBox(r);
}

// Type 7 draws the level-up badge, and OpenNextBox starts its animation; for example, level 4 is
// shown as 5.
void GameNotify::ShowCelebration(int level, int value) {
  // The level is stored from 0 and shown from 1, as on the seat plates.
  NotifyRecord* r = new NotifyRecord();
  r->type = 7;
  r->celebrate = 1;
  CopyFixedText(r->title, sizeof(r->title), LangMessage(kMsgCongratulations));
  CopyFixedText(r->message, sizeof(r->message), FormatString(LangMessage(kMsgLevelUp), level + 1, value).c_str());
  QueueBox(r);
}

// The flight uses the bonus prize sheet and starts delay_ms after now.
void GameNotify::ShowRewardFlight(int icon_frame, uint32_t delay_ms) {
  AddEffect(new RewardFlight(Image(SheetSlots().bonus_prize), icon_frame, GetTickMs() + delay_ms));
}

// The list owns the effect until PurgeEffects or the destructor deletes it; the invalidate makes
// sure a frame is drawn to show it.
void GameNotify::AddEffect(NotifyEffect* effect) {
  if (!effect) return;
  FrameDemand::Invalidate();
  CSGuard g(&m_effect_lock);
  m_effects.AddTail(effect);
}

// Null when the queue is empty.
NotifyRecord* GameNotify::TakeFirst(ZBEntity& queue) {
  CSGuard g(&m_queue_lock);
  return static_cast<NotifyRecord*>(queue.RemoveHead());
}

int GameNotify::QueuedBoxes() {
  CSGuard g(&m_queue_lock);
  return m_box_queue.GetCount();
}

int GameNotify::QueuedBanners() {
  CSGuard g(&m_queue_lock);
  return m_banner_queue.GetCount();
}

uint32_t GameNotify::NextChangeInMs(uint32_t now) {
  // Effects fly and boxes and banners slide in and out at every frame; an open box or
  // banner stands still (its opening, closing and effects mark the picture).
  if (EffectCount() > 0) return 0;
  // An open box whose progress is still under 1 is still sliding in.
  if (m_box_state == kClosing || (m_box_state == kOpen && BoxProgress(now) < 1.0f)) return 0;
  if (m_banner_state == kClosing || (m_banner_state == kOpen && BannerProgress(now) < 1.0f)) return 0;
  return FrameDemand::kNever;
}

int GameNotify::EffectCount() {
  CSGuard g(&m_effect_lock);
  return m_effects.GetCount();
}

// ---------------------------------------------------------------- frame step

void GameNotify::PurgeEffects(uint32_t now) {
  // The next node is read before the current one is removed, so deleting a finished effect does
  // not break the walk.
  CSGuard g(&m_effect_lock);
  ZBENTITYOBJECT* n = m_effects.HeadNode();
  while (n) {
    ZBENTITYOBJECT* next = n->m_next;
    NotifyEffect* e = static_cast<NotifyEffect*>(n->m_value);
    if (e->Finished(now)) {
      m_effects.RemoveNode(n);
      delete e;
    }
    n = next;
  }
}

// For each of the box and the banner, the order is: auto-close, then complete a finished close,
// then open the next one. A notice whose closing ended this frame is replaced in the same frame.
void GameNotify::Update() {
  const uint32_t now = GetTickMs();
  PurgeEffects(now);

  // The auto_close time counts from the end of the slide-in. With auto_close 3000, the box starts
  // closing once more than 3000 ms plus kTransitionMs have passed since it opened; the unsigned
  // subtraction holds across clock wrap.
  if (m_box_state == kOpen && m_box.auto_close > 0 &&
      now - m_box_time > static_cast<uint32_t>(m_box.auto_close) + kTransitionMs)
    StartClosingBox(kResultClosed);
  if (m_box_state == kClosing && now - m_box_time >= kTransitionMs) CompleteBox();
  if (m_box_state == kNone) OpenNextBox(now);

  if (m_banner_state == kOpen && m_banner.auto_close > 0 &&
      now - m_banner_time > static_cast<uint32_t>(m_banner.auto_close) + kTransitionMs)
    StartClosingBanner();
  if (m_banner_state == kClosing && now - m_banner_time >= kTransitionMs) CompleteBanner();
  if (m_banner_state == kNone) OpenNextBanner(now);
}

// Copies the head record into m_box and deletes the queued copy, so m_box owns the callback and
// the answer from now on.
void GameNotify::OpenNextBox(uint32_t now) {
  NotifyRecord* r = TakeFirst(m_box_queue);
  if (!r) return;
  FrameDemand::Invalidate();
  m_box = *r;
  delete r;
  m_box_state = kOpen;
  m_box_type = m_box.type;
  m_box_time = now;
  // A close that no button decides, such as auto-close or a tap outside, reports kResultClosed.
  m_box_result = kResultClosed;
  Log(LOG_TRACE, "GameNotify::Update box open type %d", m_box_type);
  LayOutBox();
  PlaySound(m_box_type == 6 || m_box_type == 8 ? kSoundNotice : kSoundBox);
  if (m_box_type == 7) {
    if (GLTexture* anim = Image(SheetSlots().level_up)) anim->StartAnimation(200);
  }
  // The burst starts with its box (made here, on the main thread, whoever queued it).
  if (m_box.celebrate) {
    const Sheets& s = SheetSlots();
    AddEffect(new CelebrationBurst(Image(s.coin), Image(s.star), 640.0f, 400.0f, now));
  }
}

// Same cycle as OpenNextBox, with no layout: the banner is drawn directly from m_banner.
void GameNotify::OpenNextBanner(uint32_t now) {
  NotifyRecord* r = TakeFirst(m_banner_queue);
  if (!r) return;
  FrameDemand::Invalidate();
  m_banner = *r;
  delete r;
  m_banner_state = kOpen;
  m_banner_time = now;
  // The text too: what the player reads is in the log (a banner never carries secrets).
  Log(LOG_TRACE, "GameNotify::Update banner open kind %d: %s%s%s", m_banner.type, m_banner.title,
      m_banner.message[0] ? " / " : "", m_banner.message);
  PlaySound(kSoundNotice);
}

// Hides every button, then shows only those this type uses. The switch picks the text size, colour
// and flags; the text rectangle comes later from BoxTextRect, which overwrites the zero corners.
void GameNotify::LayOutBox() {
  const Sheets& s = SheetSlots();
  for (GLButtonImage* b : BoxButtons())
    b->m_hidden = 1;
  // The plates' captions sit on the body under the gloss band, at a size it fits.
  m_left_button.SetLabel(LangMessage(m_box.left_label >= 1 ? m_box.left_label : kMsgOk), kPlateCaptionSize, 5);
  m_right_button.SetLabel(LangMessage(m_box.right_label >= 1 ? m_box.right_label : kMsgCancel), kPlateCaptionSize, 5);
  m_confirm_button.SetLabel(LangMessage(kMsgShare), 30, 5);
  m_scene_button.SetLabel(LangMessage(kMsgBuyChips), kPlateCaptionSize, 5);

  struct Area {
    int l, t, r, b, size;
    const float* colour;
    int flags;
  } a{0, 0, 0, 0, 22, kBrown, 5};
  GLTexture* plate = Image(s.plate_green);
  // For example, a type 0 box with two_buttons shows the close button plus plates at x 378 and
  // 674; without two_buttons, it shows the close button alone.
  switch (m_box_type) {
    case 0:
      a = Area{0, 0, 0, 0, 24, kWhite, 5};
      Place(m_close_button, Image(s.close), 881, 143, kCloseSize);
      if (m_box.two_buttons) {
        Place(m_left_button, plate, 378, 489, kPlateSize);
        Place(m_right_button, Image(s.plate_yellow), 674, 489, kPlateSize);
      }
      break;
    case 2:
    case 3:
      a = Area{0, 0, 0, 0, 22, kBrown, 4};
      Place(m_left_button, plate, 532, 431, kPlateSize);
      break;
    case 4:
    case 5: {
      a = Area{0, 0, 0, 0, 22, kBrown, 4};
      Place(m_left_button, plate, 544, 431, kPlateSize);
      // The share button is prepared (its label starts 50 units in) but stays hidden.
      Place(m_confirm_button, Image(s.confirm), 544, 431, kConfirmSize);
      const GLButton::Rect lr = m_confirm_button.GetLabelRect();
      m_confirm_button.SetLabelRect(m_confirm_button.GetFrameRect().left + 50, lr.top, lr.right, lr.bottom);
      break;
    }
    case 6:
      a = Area{0, 0, 0, 0, 22, kBrown, 5};
      Place(m_left_button, plate, 532, 431, kPlateSize);
      break;
    case 8:
      a = Area{0, 0, 0, 0, 22, kBrown, 5};
      Place(m_left_button, plate, 652, 431, kPlateSize);
      Place(m_scene_button, Image(s.plate_yellow), 406, 431, kPlateSize);
      break;
    case 1:
    case 7:
    default:
      // Dark text: the small frame is cream.
      a = Area{0, 0, 0, 0, 20, kBrown, 5};
      break;
  }
  // Moves the caption of each plate button onto its body, whether or not the button is shown.
  for (GLButtonImage* b : {&m_left_button, &m_right_button, &m_scene_button}) b->PutLabelOnBody();
  const FrameRect area = BoxTextRect(m_box_type, m_box.two_buttons != 0);
  a.l = area.left, a.t = area.top, a.r = area.right, a.b = area.bottom;
  // Hidden again after the switch, so every type keeps the share button out of sight.
  m_confirm_button.m_hidden = 1;
  // Types 1 and 7 use the small frame and get tighter lines than the large frames.
  const int line_height = (m_box_type == 1 || m_box_type == 7) ? 24 : 40;
  m_text.Clear();
  m_text.Setup(a.l, a.t, a.r, a.b);
  // Flags with vertical centring centre a short message in the area.
  m_text.m_centre_when_short = (a.flags & GLFont::kAlignVCentre) ? 1 : 0;
  m_text.AddText(m_box.message, line_height, 0, a.size, a.colour[0], a.colour[1], a.colour[2], a.colour[3], 0,
                 a.flags);
  m_text.m_hidden = 0;
}

// Restarts m_box_time, so the closing slide and CompleteBox are timed from this call.
void GameNotify::StartClosingBox(int result) {
  if (m_box_state != kOpen) return;  // a second close (double click) changes nothing
  FrameDemand::Invalidate();
  m_box_result = result;
  m_box_state = kClosing;
  m_box_time = GetTickMs();
}

// Closes the banner if one is open.
void GameNotify::OnOwnTurn() { StartClosingBanner(); }

void GameNotify::StartClosingBanner() {
  if (m_banner_state != kOpen) return;
  FrameDemand::Invalidate();
  m_banner_state = kClosing;
  m_banner_time = GetTickMs();
}

// The answer is moved out before the slot is cleared; the plain callback runs before the answer,
// and both get the same result.
void GameNotify::CompleteBox() {
  FrameDemand::Invalidate();
  // The slot is emptied before the callback runs: the callback may queue the next box
  // or close things, and never sees (or re-runs) this one.
  const NotifyCallback callback = m_box.callback;
  void* const context = m_box.context;
  const std::function<void(int)> answer = std::move(m_box.answer);
  const int result = m_box_result;
  m_box.callback = nullptr;
  m_box.context = nullptr;
  m_box.answer = nullptr;
  m_box_state = kNone;
  m_text.Clear();
  m_text.m_hidden = 1;
  for (GLButtonImage* b : BoxButtons())
    b->m_hidden = 1;
  Log(LOG_TRACE, "GameNotify::Update box closed type %d result %d%s", m_box_type, result,
      callback || answer ? ", callback" : "");
  if (callback) callback(context, result);
  if (answer) answer(result);
}

// A banner has no buttons of its own result, so its callback always gets kResultClosed; the answer
// field is cleared without being called.
void GameNotify::CompleteBanner() {
  FrameDemand::Invalidate();
  const NotifyCallback callback = m_banner.callback;
  void* const context = m_banner.context;
  m_banner.callback = nullptr;
  m_banner.context = nullptr;
  m_banner.answer = nullptr;
  m_banner_state = kNone;
  Log(LOG_TRACE, "GameNotify::Update banner closed kind %d", m_banner.type);
  if (callback) callback(context, kResultClosed);
}

// The box comes first; returns 1 whenever a box or banner is shown, even if it is already closing.
int GameNotify::CloseCurrent() {
  if (m_box_state != kNone) {
    StartClosingBox(kResultClosed);
    return 1;
  }
  if (m_banner_state != kNone) {
    StartClosingBanner();
    return 1;
  }
  return 0;
}

// With no GameLogic, the sound is skipped.
void GameNotify::PlaySound(int index) {
  // Every notice sound follows the effects setting.
  if (!GameSharedData::Instance()->m_sound_on) return;
  if (const GameHooks* hooks = LogicHooks()) hooks->sound->PlayEffect(index);
}

// ---------------------------------------------------------------- drawing

float GameNotify::BoxProgress(uint32_t now) const {
  // The fraction of kTransitionMs elapsed since m_box_time, kept between 0 and 1; for example,
  // half the transition time gives 0.5.
  return std::clamp(static_cast<float>(now - m_box_time) / kTransitionMs, 0.0f, 1.0f);
}

float GameNotify::BannerProgress(uint32_t now) const {
  return std::clamp(static_cast<float>(now - m_banner_time) / kTransitionMs, 0.0f, 1.0f);
}

void GameNotify::DrawEffects(uint32_t now) {
  CSGuard g(&m_effect_lock);
  for (void* v = m_effects.First(); v; v = m_effects.Next()) static_cast<NotifyEffect*>(v)->Draw(now);
}

// Effects are drawn first, so the celebration burst sits under the box and the banner.
int GameNotify::Draw() {
  DrawEffects(GetTickMs());
  DrawBox();
  DrawBanner();
  return 1;
}

// Draws the frame for the box type, then its title and picture; the buttons and the message are
// drawn later by m_box_group.
void GameNotify::DrawBoxFrame(int type) {
  const Sheets& s = SheetSlots();
  GLFont* font = Font0();
  auto draw = [this](int slot, int frame, float x, float y) {
    if (GLTexture* t = Image(slot)) t->Draw(frame, x, y, 0);
  };
  switch (type) {
    case 0:
      draw(s.frame_large, 0, 286.0f, 132.0f);
      DrawText(font, m_box.title, 329.0f, 181.0f, 30, GLFont::kAlignVCentre, kWhite);
      break;
    case 1:
    case 7:
      draw(s.frame_small, 0, 488.0f, 255.5f);
      if (type == 1) draw(s.guide, 2, 397.0f, 270.0f);
      else draw(s.level_up, -1, 392.0f, 265.0f);
      break;
    default:
      draw(s.frame_normal, 0, 322.0f, 60.0f);
      DrawText(font, m_box.title, 536.0f, 173.0f, 30, GLFont::kAlignVCentre, kTitleRed);
      if (type == 2 || type == 3) draw(s.guide, type == 2 ? 3 : 0, 325.0f, 253.0f);
      if (type == 4 || type == 5) {
        // The 135 x 135 picture: a crown for the prize, a present for the other reward.
        GLTexture* pic = Image(type == 4 ? s.crown : s.bonus_prize);
        // Skipped when the sheet has no frames. The sheet is shared, so its scale is put back and
        // OnTransformChanged is called after the 135 x 135 draw.
        if (pic && pic->FrameWidth() > 0.0f) {
          const float sx = pic->m_scale_x, sy = pic->m_scale_y;
          pic->SetFrameSize(135, 135);
          pic->Draw(type == 4 ? 0 : 4, 381.0f, 263.0f, 0);
          pic->m_scale_x = sx;
          pic->m_scale_y = sy;
          pic->OnTransformChanged();
        }
        if (type == 4) {
          char number[16];
          std::snprintf(number, sizeof(number), "%d", m_box.number);
          DrawText(font, number, 448.0f, 317.0f, 30, GLFont::kAlignCentre | GLFont::kAlignVCentre, kBrown);
        }
      }
      break;
  }
}

// Returns at once when the closing slide has ended but Update has not yet completed the box, so no
// full frame shows in that gap.
void GameNotify::DrawBox() {
  if (m_box_state == kNone) return;
  const uint32_t now = GetTickMs();
  const float progress = BoxProgress(now);
  const bool closing = m_box_state == kClosing;
  if (closing && progress >= 1.0f) return;  // finished: the frame step completes it
  if (m_box.dim) {
    if (GameSharedImage* images = GameSharedImage::InstanceIfAny()) images->DrawDim(progress, closing);
  }
  GLWindowScreen* screen = GLWindowScreen::InstanceIfAny();
  if (screen) screen->BeginTransition(progress, 0.0f, 100.0f, closing ? 1 : 0, 0.0f);
  DrawBoxFrame(m_box_type);
  m_box_group.DrawAll();
  if (screen) screen->EndTransition();
}

// Kind 0 draws the plain bar with the title only. Other kinds draw the invite bar, their icon from
// kBannerIcon, the title moved right to make room, and the sender centred at x 952.
void GameNotify::DrawBanner() {
  if (m_banner_state == kNone) return;
  const uint32_t now = GetTickMs();
  const float progress = BannerProgress(now);
  const bool closing = m_banner_state == kClosing;
  if (closing && progress >= 1.0f) return;
  if (m_banner.dim) {
    if (GameSharedImage* images = GameSharedImage::InstanceIfAny()) images->DrawDim(progress, closing);
  }
  GLWindowScreen* screen = GLWindowScreen::InstanceIfAny();
  if (screen) screen->BeginTransition(progress, 0.0f, -90.0f, closing ? 1 : 0, 0.0f);
  const Sheets& s = SheetSlots();
  const int kind = m_banner.type;
  GLFont* font = Font0();
  if (GLTexture* bar = Image(kind == 0 ? s.bar : s.bar_invite)) bar->Draw(0, 140.0f, 0.0f, 0);
  if (kind == 0) {
    DrawText(font, m_banner.title, 175.0f, 39.0f, 26, GLFont::kAlignVCentre, kBannerText);
  } else {
    if (GLTexture* icons = Image(s.icons)) icons->Draw(kBannerIcon[kind], 165.0f, 10.0f, 0);
    DrawText(font, m_banner.title, 231.0f, 39.0f, 26, GLFont::kAlignVCentre, kBannerText);
    DrawText(font, m_banner.sender, 952.0f, 39.0f, 22, GLFont::kAlignCentre | GLFont::kAlignVCentre, kBannerLabel);
  }
  m_banner_group.DrawAll();
  if (screen) screen->EndTransition();
}

// ---------------------------------------------------------------- input

GameNotify::FrameRect GameNotify::BoxFrame(int type) {
  // The frame's screen rectangle for each type; OnTouchUp closes the box on a release outside it,
  // for example outside 286 to 998 and 132 to 589 for type 0.
  if (type == 0) return {286, 132, 998, 589};
  if (type == 1 || type == 7) return {397, 256, 794, 467};
  return {322, 60, 977, 553};
}

// The picture areas that DrawBoxFrame uses; BoxTextRect keeps the small frame's text clear of
// them.
GameNotify::FrameRect GameNotify::BoxPictureRect(int type) {
  switch (type) {
    case 1: return {397, 270, 597, 490};  // the mascot: a 200 x 220 frame of the guide sheet
    case 7: return {392, 265, 592, 475};  // the level-up badge: a 200 x 210 frame
    case 2:
    case 3: return {325, 253, 525, 473};  // the guide sheet again, beside the reward text
    case 4:
    case 5: return {381, 263, 516, 398};  // the 135 x 135 crown or present
    default: return {0, 0, 0, 0};
  }
}

// With two buttons, the type 0 text area ends at 494 so it stays clear of the plates at y 489.
GameNotify::FrameRect GameNotify::BoxTextRect(int type, bool two_buttons) {
  switch (type) {
    case 0: return two_buttons ? FrameRect{308, 225, 974, 494} : FrameRect{308, 225, 974, 556};
    case 2:
    case 3:
    case 4:
    case 5: return {534, 258, 900, 405};
    case 6:
    case 8: return {371, 261, 916, 395};
    default:
      // The small frame (488 to 798 wide): the text starts right of its picture, which
      // stands over the frame's left part.
      return {BoxPictureRect(type == 7 ? 7 : 1).right + 4, 283, 782, 434};
  }
}

// The top band, 19 to 1261 wide and 0 to 100 high, counts as a tap on the banner.
bool GameNotify::BannerAreaHit(int x, int y) { return ZBPointInRect(19, 0, 1261, 100, x, y); }

// Presses, moves and wheel turns: an open (or closing) box takes them all; a banner
// only what its controls take.
int GameNotify::Route(int (EventCtrlGroup::*dispatch)(int, int, int), int a, int x, int y) {
  if (m_box_state != kNone) {
    (m_box_group.*dispatch)(a, x, y);
    return 1;
  }
  if (m_banner_state != kNone) return (m_banner_group.*dispatch)(a, x, y);
  return 0;
}

int GameNotify::OnTouchDown(int button, int x, int y) {
  return Route(&EventCtrlGroup::DispatchTouchDown, button, x, y);
}

int GameNotify::OnTouchMove(int button, int x, int y) {
  return Route(&EventCtrlGroup::DispatchTouchMove, button, x, y);
}

int GameNotify::OnWheel(int delta, int x, int y) { return Route(&EventCtrlGroup::DispatchWheel, delta, x, y); }

// A release no control took, outside the frame, on an open box that has finished sliding in,
// closes the box. A tap in the banner band closes the banner with a click; in the lobby, kinds 1
// to 4 also open the friend scene at their page.
int GameNotify::OnTouchUp(int button, int x, int y) {
  if (m_box_state != kNone) {
    const int taken = m_box_group.DispatchTouchUp(button, x, y);
    const FrameRect f = BoxFrame(m_box_type);
    if (!taken && m_box_state == kOpen && !ZBPointInRect(f.left, f.top, f.right, f.bottom, x, y) &&
        GetTickMs() - m_box_time > kTransitionMs)
      StartClosingBox(kResultClosed);
    return 1;
  }
  if (m_banner_state == kNone) return 0;
  if (m_banner_group.DispatchTouchUp(button, x, y)) return 1;
  if (m_banner_state != kOpen || !BannerAreaHit(x, y)) return 0;
  PlaySound(kSoundClick);
  StartClosingBanner();
  GameLogic* logic = GameLogic::InstanceIfAny();
  GameMode* mode = logic ? logic->CurrentMode() : nullptr;
  if (!mode || mode->mode_id != GameMode::kModeLobby) return 1;
  const int kind = m_banner.type;
  // Kind 0 opens no scene.
  if (kind >= 1 && kind < kBannerKinds) {
    ISceneHooks* scenes = logic->Hooks().scenes;
    // A full-screen scene replaces what is shown; a popup opens over it (the room
    // list stays under it).
    constexpr int kTarget = kSceneFriend;
    // A full-screen target first hides every scene that is shown.
    if (IsFullScreenScene(kTarget)) {
      for (int id = 0; id < kSceneCount; ++id) {
        if (scenes->IsSceneShown(id)) scenes->HideScene(id);
      }
    }
    scenes->ShowScene(kTarget, kBannerScenePage[kind]);
  }
  return 0;
}

// Maps the sending button to its control id through kBoxButtons; an id that matches no case in
// OnClick is ignored.
void GameNotify::OnEvent(ZBEventCtrl* sender) { OnClick(ControlIdOf(*this, kBoxButtons, sender)); }

// Left answers kResultFirst; confirm answers kResultConfirm and, for types 4 and 5, shares through
// the platform with 0 or 1 by type; the scene button closes the box and opens the shop; close and
// right answer kResultClosed.
void GameNotify::OnClick(int id) {
  if (m_box_state != kOpen) return;  // only an open box answers its buttons, once
  switch (id) {
    case kBoxLeft:
      StartClosingBox(kResultFirst);
      break;
    case kBoxConfirm:
      StartClosingBox(kResultConfirm);
      if (m_box_type == 4 || m_box_type == 5) {
        if (const GameHooks* hooks = LogicHooks())
          hooks->platform->Execute(kPlatformShare, m_box_type == 4 ? 0 : 1, 0, "", "", 0);
      }
      break;
    case kBoxScene:
      StartClosingBox(kResultClosed);
      // Its caption offers chips (message 40): the shop opens on its chips page, as the
      // mini-game's start without coupons opens it on the items page.
      if (const GameHooks* hooks = LogicHooks()) hooks->scenes->ShowScene(kSceneShop, kShopPageChips);
      break;
    case kBoxClose:
    case kBoxRight:
      StartClosingBox(kResultClosed);
      break;
    default:
      break;
  }
}
