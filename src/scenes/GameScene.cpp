/*
 * Builds a scene's widgets from its layout rows, runs its fade-in and fade-out, draws it, routes
 * touches and clicks to the scene's reactions, and hands listened packets to their handlers.
 * Create runs BuildLayout and then BuildWidgets: each row becomes either a decoration drawn by the
 * scene or a control owned in m_controls and placed in m_children, and one unbound image makes
 * Create release everything. Show(1) stamps state_time, and Update, once kFadeMs has passed, runs
 * OnInit_Process, which enables the grids and calls OnOpened. Show(0) and Close start the
 * fade-out, which Update or Draw ends through FinishFadeOut. VisitControls and EnableGrids rely on
 * m_controls holding one entry per control row, in layout order.
 */
#include "scenes/GameScene.h"

#include "scenes/SceneGrid.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "app/GameAfterFrame.h"
#include "app/GameLogic.h"
#include "app/GameSharedData.h"
#include "app/LanguageMessages.h"
#include "framework/Clock.h"
#include "framework/FrameDemand.h"
#include "framework/Log.h"
#include "framework/StringUtil.h"
#include "gfx/GLFont.h"
#include "gfx/GLSurface.h"
#include "gfx/GLTexture.h"
#include "gfx/GLWindowScreen.h"
#include "media/GameSharedImage.h"
#include "net/IGameSession.h"
#include "net/messages/VXTableMessages.h"
#include "ui/CImeBox.h"
#include "ui/ControlTrace.h"
#include "ui/GLButtonImage.h"
#include "ui/GLInputText.h"
#include "ui/ImeFocusHolder.h"
#include "web/GameWebContent.h"
#include "scenes/SceneColours.h"

namespace {

// The effect index PlayClickSound hands to the sound hooks.
constexpr int kButtonSound = 2;
// The panel rises this many units into place while it fades in.
constexpr float kRise = 100.0f;
// The flags used to centre title rows in DrawDecorations.
constexpr int kCentred = GLFont::kAlignCentre | GLFont::kAlignVCentre;
// The inner padding handed to GLInputText::Setup for every input row.
constexpr int kInputPadding = 10;

// Used only for a scene built with an id outside the table.
constexpr GameSceneInfo kUnknownScene = {"VXScene", 1, 0, 0, 0, 0, 0, nullptr};

// The kit's default label: near-black, legible on the light and coloured button art
// (cream, yellow, green) at the 3:1 large text needs; disabled stays the toolkit's faint.
void UseDarkLabel(GLButton* b) {
  // These are about 0.141, 0.118 and 0.094, fully opaque.
  static constexpr float kDark[4] = {36 / 255.0f, 30 / 255.0f, 24 / 255.0f, 1.0f};
  for (int state = 0; state < 3; ++state)
    for (int c = 0; c < 4; ++c) b->m_label_colour[state][c] = kDark[c];
}

// Light labels for buttons with dark art: white (over the fonts' halo), and a muted
// white when disabled, centred on the plate's body under its gloss band (see
// GLButtonImage::PlateBody).
void UseLightLabel(GLButtonImage* b) {
  b->PutLabelOnBody();
  // All four states are written here: the disabled state gets 0.7 grey, the others pure white, and
  // alpha is always 1.
  for (int state = 0; state < 4; ++state) {
    const float v = state == GLButton::kDisabled ? 0.7f : 1.0f;
    b->m_label_colour[state][0] = v;
    b->m_label_colour[state][1] = v;
    b->m_label_colour[state][2] = v;
    b->m_label_colour[state][3] = 1.0f;
  }
}

}  // namespace

// SceneInfo(id) is tried twice, and a null result falls back to kUnknownScene, so m_info is never
// null; ClassName, Draw and OnTouchUp dereference it unchecked.
GameScene::GameScene(int id, std::span<const SceneWidget> layout)
    : m_info(SceneInfo(id) ? SceneInfo(id) : &kUnknownScene), m_layout(layout) {
  scene_id = id;
  opaque = m_info->opaque;
}

GameScene::~GameScene() {
  // The qualified call makes the base Cleanup run: focus is dropped, packet listeners are removed
  // and the widgets are released. The pending requests are cancelled after that.
  GameScene::Cleanup();
  CancelRequests();
}

float GameScene::FadeProgress(uint32_t now) const {
  // The subtraction is unsigned and then read as signed, so a tick counter that wrapped still
  // works. For example, with state_time 0xFFFFFF00 and now 0x10, elapsed is 272, which is at least
  // 250, so the result is 1. A clock that reads before state_time gives a negative value and 0. An
  // elapsed of 100 gives 0.4.
  const int32_t elapsed = static_cast<int32_t>(now - state_time);
  if (elapsed <= 0) return 0.0f;
  if (static_cast<uint32_t>(elapsed) >= kFadeMs) return 1.0f;
  return static_cast<float>(elapsed) / static_cast<float>(kFadeMs);
}

// Only the start tick is recorded; nothing else reads the clock here.
void GameScene::Start() { start_time = GetTickMs(); }

void GameScene::OnInit_Process() {
  Log(LOG_TRACE, "%s::OnInit_Process ...", ClassName());
  // Set first: the opening work may close the scene again.
  init_processed = 1;
  // Grids whose row limit is 0 were disabled during the fade-in and are enabled from this point.
  EnableGrids(true);
  OnOpened();
}

void GameScene::Show(int show, int param) {
  // Focus is dropped and a frame requested even when the call changes nothing.
  DropFocus();
  FrameDemand::Invalidate();
  if (show) {
    // A scene that is already shown keeps its running fade; a fading-out scene restarts its
    // fade-in from zero.
    if (view_state == kShown) return;
    show_param = param;
    // Cleared so Update runs OnInit_Process once this fade-in ends.
    init_processed = 0;
    EnableGrids(false);
    view_state = kShown;
    state_time = GetTickMs();
    // Lets Draw log once how long the first drawn frame took after this point.
    m_art_pending = true;
    PrefetchArt();
    OnShown();
    return;
  }
  // Only a shown scene starts fading out; a hidden or already fading one ignores the call.
  if (view_state != kShown) return;
  EnableGrids(false);
  view_state = kFadingOut;
  state_time = GetTickMs();
}

void GameScene::TakeSubject(const std::any& subject, bool show, int param) {
  m_subject = subject;
  // OnSubject runs even when the scene is not to be shown, and its refusal stops the Show.
  if (OnSubject(show) && show) Show(1, param);
}

// Close behaves like Show(0), except that it keeps the keyboard focus and does not request a frame
// when the scene is not shown.
void GameScene::Close() {
  if (view_state != kShown) return;
  FrameDemand::Invalidate();
  EnableGrids(false);
  view_state = kFadingOut;
  state_time = GetTickMs();
}

// ---------------------------------------------------------------- widgets

int GameScene::Create(int id, int param) {
  (void)param;
  DropFocus();
  // Old widgets and listeners go first, so Create can be called again on the same scene.
  ReleaseWidgets();
  if (GameLogic* logic = GameLogic::InstanceIfAny()) logic->RemovePacketListeners(this);
  m_listeners.clear();
  scene_id = id;
  // Cleared so BindImage records only the first image missing from this build.
  m_missing_image = nullptr;
  // The && skips BuildWidgets when the layout already failed.
  const int built = BuildLayout() && BuildWidgets();
  // BuildWidgets may bind images itself and still return 1, so a recorded missing image fails
  // Create as well.
  if (!built || m_missing_image) {
    if (m_missing_image)
      Log(LOG_FATAL, "[ERROR]: %s::Create| image ./raw/%s cannot be bound: scene not created", ClassName(),
          m_missing_image);
    else
      Log(LOG_FATAL, "[ERROR]: %s::Create| widgets not built: scene not created", ClassName());
    ReleaseWidgets();
    created = 0;
    return 0;
  }
  created = 1;
  return 1;
}

void GameScene::RelabelWidgets() {
  m_label_generation = LanguageMessagesGeneration();
  for (const SceneWidget& row : m_layout) {
    // Only kButton rows with a message are relabelled; close rows are not.
    if (row.kind != SceneWidgetKind::kButton || row.message < 0) continue;
    if (GLButtonImage* button = ButtonOf(row.id)) button->SetLabel(LangMessage(row.message), row.font_size, 5);
  }
}

int GameScene::BuildLayout() {
  // Taken now so the first Draw does not relabel the widgets it just labelled.
  m_label_generation = LanguageMessagesGeneration();
  for (const SceneWidget& row : m_layout) {
    ZBEventCtrl* widget = nullptr;
    switch (row.kind) {
      case SceneWidgetKind::kPicture: {
        GLTexture* t = BindImage(row.image);
        // Returning here leaves the rows already built in place; Create releases them.
        if (!t) return 0;
        // The decoration keeps a pointer into m_layout, so the layout span must outlive the scene.
        m_decorations.push_back({&row, t});
        continue;
      }
      case SceneWidgetKind::kTitle:
        m_decorations.push_back({&row, nullptr});
        continue;
      case SceneWidgetKind::kText:
        m_decorations.push_back({&row, nullptr});
        // Each text starts empty and is not drawn until SetText fills it.
        m_texts.push_back({row.id, std::string()});
        continue;
      case SceneWidgetKind::kButton:
      case SceneWidgetKind::kClose: {
        GLTexture* t = BindImage(row.image);
        if (!t) return 0;
        auto* button = new GLButtonImage();
        button->SetImage(t, row.x, row.y);
        if (row.message >= 0) button->SetLabel(LangMessage(row.message), row.font_size, 5);
        if (row.label == LabelStyle::kLight) UseLightLabel(button);
        else UseDarkLabel(button);
        // If several close rows exist, the last one is kept.
        if (row.kind == SceneWidgetKind::kClose) m_close_button = button;
        widget = button;
        break;
      }
      case SceneWidgetKind::kInput: {
        auto* field = new GLInputText();
        field->Setup(row.x, row.y, row.right, row.bottom, 0, kInputPadding, row.font_size, 5);
        // A character is at most four bytes; the scene narrows the bytes to its wire field.
        const int chars = row.limit > 0 ? row.limit : CImeBox::kBufferBytes;
        field->SetCapacity(chars * 4 < CImeBox::kBufferBytes ? chars * 4 : CImeBox::kBufferBytes);
        if (row.limit > 0) field->SetCharLimit(row.limit);
        widget = field;
        break;
      }
      case SceneWidgetKind::kGrid:
        widget = new SceneGrid(row.grid);
        // A nonzero limit keeps the grid enabled from the start; EnableGrids keeps the same rule.
        widget->m_enabled = row.limit != 0 ? 1 : 0;  // until the scene has opened
        break;
      case SceneWidgetKind::kList:
        // A row may supply its own factory for a list type of its own; otherwise a plain SceneList
        // is made.
        widget = row.make_list ? row.make_list(row.id, row.x, row.y, row.right, row.bottom, row.limit != 0)
                               : new SceneList(row.id, row.x, row.y, row.right, row.bottom, row.limit != 0);
        break;
    }
    // The receiver sends the widget's events to OnEvent. m_children gets the raw pointer for
    // drawing and touch dispatch, while m_controls owns the widget. m_controls is filled in the
    // same order as the layout's control rows.
    widget->m_receiver = this;
    m_children.Add(widget);
    m_controls.push_back(Control{row.id, row.kind, std::unique_ptr<ZBEventCtrl>(widget)});
    TraceControl(ClassName(), ControlName(row).c_str(), *widget);
  }
  return 1;
}

std::string GameScene::ControlName(const SceneWidget& row) {
  const char* kind = row.kind == SceneWidgetKind::kClose    ? "close"
                     : row.kind == SceneWidgetKind::kButton ? "button"
                     : row.kind == SceneWidgetKind::kInput  ? "input"
                     : row.kind == SceneWidgetKind::kGrid   ? "grid"
                                                            : "list";
  // For example, a kButton row with id 3 and image "btn_help_c.png" yields "button3_btn_help_c". A
  // close row with "btn_back.png" yields "close_btn_back", because close rows carry no id.
  std::string name = row.kind == SceneWidgetKind::kClose ? kind : kind + std::to_string(row.id);
  if (row.image) {
    std::string stem = row.image;
    // Only the text after the last dot is cut off, so any earlier dots in the name stay.
    if (const size_t dot = stem.rfind('.'); dot != std::string::npos) stem.resize(dot);
    name += "_" + stem;
  }
  return name;
}

void GameScene::VisitControls(const std::function<void(const SceneWidget&, ZBEventCtrl&)>& visit) const {
  // The controls were made from the layout's control rows in order (pictures and titles
  // make none).
  size_t next = 0;
  for (const SceneWidget& row : m_layout) {
    if (!MakesControl(row)) continue;
    // Stops early when fewer controls exist than control rows.
    if (next >= m_controls.size()) return;
    visit(row, *m_controls[next++].widget);
  }
}

void GameScene::EnableGrids(bool opened) {
  size_t next = 0;
  for (const SceneWidget& row : m_layout) {
    if (!MakesControl(row)) continue;
    if (next >= m_controls.size()) return;
    ZBEventCtrl& control = *m_controls[next++].widget;
    // A grid takes taps once the scene has opened, or all along when its row says so.
    if (row.kind == SceneWidgetKind::kGrid) control.m_enabled = opened || row.limit != 0 ? 1 : 0;
  }
}

void GameScene::SetText(int id, std::string text) {
  for (auto& [text_id, value] : m_texts)
    if (text_id == id && value != text) {
      value = std::move(text);
      FrameDemand::Invalidate();
    }
}

const std::string& GameScene::TextOf(int id) const {
  // Kept static so the returned reference stays valid for the caller.
  static const std::string kNone;
  for (const auto& [text_id, value] : m_texts)
    if (text_id == id) return value;
  return kNone;
}

SceneGrid* GameScene::GridOf(int id) const { return static_cast<SceneGrid*>(Find(id, SceneWidgetKind::kGrid)); }

ZBEventCtrl* GameScene::Find(int id, SceneWidgetKind kind) const {
  // Both the id and the kind must match. ButtonOf therefore never returns the close button, and
  // each static_cast in the lookups relies on the kind matching the type BuildLayout made.
  for (const Control& c : m_controls)
    if (c.id == id && c.kind == kind) return c.widget.get();
  return nullptr;
}

GLButtonImage* GameScene::ButtonOf(int id) const {
  return static_cast<GLButtonImage*>(Find(id, SceneWidgetKind::kButton));
}

GLInputText* GameScene::InputOf(int id) const { return static_cast<GLInputText*>(Find(id, SceneWidgetKind::kInput)); }

SceneList* GameScene::ListOf(int id) const { return static_cast<SceneList*>(Find(id, SceneWidgetKind::kList)); }

void GameScene::Cleanup() {
  DropFocus();
  created = 0;
  init_processed = 0;
  // Listeners leave the game logic before the handler list is cleared, so no packet is routed to a
  // scene with no handlers.
  if (GameLogic* logic = GameLogic::InstanceIfAny()) logic->RemovePacketListeners(this);
  m_listeners.clear();
  ReleaseWidgets();
}

void GameScene::ReleaseWidgets() {
  m_children.ReleaseAll();
  m_controls.clear();
  m_decorations.clear();
  m_texts.clear();
  // The pictures in m_art are shared, not owned, so they are only forgotten. m_close_button
  // pointed at a control that was just released.
  m_art.clear();
  m_close_button = nullptr;
}

void GameScene::PrefetchArt() {
  std::vector<GLTextureCache::Picture*> pictures;
  for (GLTexture* t : m_art)
    if (t->SharedPicture()) pictures.push_back(t->SharedPicture());
  GLTextureCache::Instance().Prefetch(pictures, GetTickMs());
}

GLTexture* GameScene::BindImage(const char* name) {
  GameSharedImage* images = GameSharedImage::InstanceIfAny();
  // The shared image slots are scanned by file name. A null image set or a null name finds
  // nothing.
  for (int slot = 0; images && name && slot < GameSharedImage::kSlotCount; ++slot) {
    const char* slot_name = GameSharedImage::SlotName(slot);
    if (slot_name && std::strcmp(slot_name, name) == 0) {
      GLTexture* t = images->Image(slot);
      if (t && t->HasTexture()) {
        // An image bound by several rows is added to m_art only once.
        if (std::find(m_art.begin(), m_art.end(), t) == m_art.end()) m_art.push_back(t);
        return t;
      }
      // A slot with the right name but no texture counts as missing; no other slot is tried.
      break;
    }
  }
  // Only the first failure is kept, and a null name is logged as "(none)".
  if (!m_missing_image) m_missing_image = name ? name : "(none)";
  return nullptr;
}

// ---------------------------------------------------------------- frame

void GameScene::FinishFadeOut() {
  Log(LOG_TRACE, "%s::FinishFadeOut| hidden", ClassName());
  // The state becomes hidden before OnHidden, so OnHidden can show the scene again: Show(1)
  // refuses only a shown scene.
  view_state = kHidden;
  init_processed = 0;
  // Nobody looks at this scene's answers any more: they go to the global dispatch.
  CancelRequestsOnHide();
  Log(LOG_TRACE, "%s::Hidden", ClassName());
  OnHidden();
}

int GameScene::Update() {
  const uint32_t now = GetTickMs();
  // Unsigned subtraction keeps the elapsed time right across a counter wrap.
  const uint32_t elapsed = now - state_time;
  if (view_state == kShown) {
    // init_processed makes this run once per fade-in.
    if (elapsed >= kFadeMs && !init_processed) {
      FrameDemand::Invalidate();
      OnInit_Process();
    }
  } else if (view_state == kFadingOut) {
    if (elapsed >= kFadeMs) {
      FrameDemand::Invalidate();
      FinishFadeOut();
    }
  }
  // Requests are checked for time-outs on every frame, whatever the view state.
  ExpireRequests(now);
  return 1;
}

uint32_t GameScene::NextChangeInMs(uint32_t now) {
  // Fading in or out: every frame, up to the one that shows the fade's end.
  if (view_state == kHidden) return FrameDemand::kNever;
  // A result of 0 asks for every frame. The !init_processed clause keeps frames coming until
  // Update has run OnInit_Process, even after the fade looks finished.
  if (FadeProgress(now) < 1.0f || view_state == kFadingOut || !init_processed) return 0;
  // Shown: the kit's own parts stand still; the widgets and pictures that move ask for
  // their frames when drawn (FrameDemand), and so does a scene's own moving art.
  return MovingArtInMs(now);
}

void GameScene::DrawDecorations() {
  for (const Decoration& d : m_decorations) {
    const SceneWidget& row = *d.row;
    if (d.texture) {
      // Pictures are drawn with their row's frame at the row's position.
      d.texture->Draw(row.frame, static_cast<float>(row.x), static_cast<float>(row.y), 0);
    } else if (row.kind == SceneWidgetKind::kText) {
      const std::string& text = TextOf(row.id);
      // A text row needs both a non-empty text and a colour to be drawn.
      if (!text.empty() && row.colour)
        DrawText(text.c_str(), static_cast<float>(row.x), static_cast<float>(row.y), row.font_size, row.align,
                 row.colour);
    } else {
      // Titles are the remaining rows: their language message is drawn centred and white.
      DrawText(LangMessage(row.message), static_cast<float>(row.x), static_cast<float>(row.y), row.font_size,
               kCentred, kWhite);
    }
  }
}

int GameScene::Draw() {
  if (view_state == kHidden) return 0;
  // After a language change, the buttons are relabelled before this frame is drawn.
  if (m_label_generation != LanguageMessagesGeneration()) RelabelWidgets();
  const float progress = FadeProgress(GetTickMs());
  // Draw can end the fade-out before Update does. Whichever runs second finds the scene hidden or
  // no longer fading.
  if (progress >= 1.0f && view_state == kFadingOut) {
    FrameDemand::Invalidate();
    FinishFadeOut();
    return 0;
  }
  // The fade goes on: the next frame is due (the one after it shows the end).
  if (progress < 1.0f || view_state == kFadingOut) FrameDemand::Animating();
  GLWindowScreen* screen = GLWindowScreen::InstanceIfAny();
  // The fade state has already moved on even though nothing is drawn.
  if (!screen) return 1;  // nothing to draw on (no window yet)
  const bool leaving = view_state == kFadingOut;
  GameSharedImage* images = GameSharedImage::InstanceIfAny();
  GLTexture* dim = images ? images->Image(GameSharedImage::kBgGray) : nullptr;
  // The dim layer is drawn only when the kBgGray image has a texture.
  if (dim && dim->HasTexture()) images->DrawDim(progress, leaving);
  // Everything up to EndTransition moves and fades with the panel, drawn in this order from back
  // to front.
  screen->BeginTransition(progress, 0.0f, kRise, leaving ? 1 : 0, 0.0f);
  DrawDecorations();
  DrawScene();
  m_children.DrawAll();
  DrawOverWidgets();
  // The web content's banners of the scene's place, over everything the scene drew.
  if (m_info->banner_place >= 0)
    if (GameWebContent* web = GameWebContent::InstanceIfAny()) web->Draw(m_info->banner_place);
  screen->EndTransition();
  // This is logged once per Show, on the first frame drawn while not leaving.
  if (m_art_pending && !leaving) {
    // Its pictures are loaded when first drawn: how long the player waited for them.
    m_art_pending = false;
    Log(LOG_TRACE, "%s::Draw| art on screen %u ms after its opening", ClassName(), GetTickMs() - state_time);
  }
  return 1;
}

// ---------------------------------------------------------------- input

int GameScene::OnTouchDown(int button, int x, int y) { return m_children.DispatchTouchDown(button, x, y); }

int GameScene::OnTouchMove(int button, int x, int y) { return m_children.DispatchTouchMove(button, x, y); }

int GameScene::OnWheel(int delta, int x, int y) { return m_children.DispatchWheel(delta, x, y); }

int GameScene::OnTouchUp(int button, int x, int y) {
  // A widget that takes the release keeps the popup open.
  if (m_children.DispatchTouchUp(button, x, y)) return 1;
  // For example, a scene shown at tick 1000 and tapped outside at tick 1200 gives 200, which is
  // not above 250, so it stays open.
  if (m_info->has_popup_area && !m_info->InPopupArea(x, y) && GetTickMs() - state_time > kFadeMs) {
    Close();
    return 1;
  }
  return 0;
}

void GameScene::OnEvent(ZBEventCtrl* sender) {
  const Control* control = nullptr;
  // The sender is matched by pointer; an unknown sender still gets the click sound and nothing
  // else.
  for (const Control& c : m_controls)
    if (sender && c.widget.get() == sender) control = &c;
  // A button that reports a click has played the button sound itself, and a grid leaves
  // it to the scene (only a tap that does something sounds); other controls (a list's
  // row tap) get it here.
  const bool sounded = control && (control->kind == SceneWidgetKind::kButton ||
                                   control->kind == SceneWidgetKind::kClose || control->kind == SceneWidgetKind::kGrid);
  if (!sounded) PlayClickSound();
  if (!control) return;
  if (control->kind == SceneWidgetKind::kClose) {
    Close();
    return;
  }
  // Copied before the reaction runs: it may rebuild the widgets.
  const int id = control->id;
  if (control->kind == SceneWidgetKind::kList) {
    auto* list = static_cast<SceneList*>(sender);
    const int index = list->RowIndex(list->m_selected);
    // A negative index, such as no selected row, is ignored.
    if (index >= 0) OnRowClick(id, index);
  } else if (control->kind == SceneWidgetKind::kGrid) {
    OnCellClick(id, static_cast<SceneGrid*>(sender)->Tapped());
  } else {
    OnClick(id);
  }
}

void GameScene::PlayClickSound() {
  GameLogic* logic = GameLogic::InstanceIfAny();
  // The sound plays only with a game logic and with sound effects switched on in the shared data.
  if (logic && GameSharedData::Instance()->m_sound_on) logic->Hooks().sound->PlayEffect(kButtonSound);
}

void GameScene::DropFocus() { ImeFocusHolder::SetFocus(nullptr); }

// ---------------------------------------------------------------- requests

bool GameScene::TakeRoomEntry(Packet& packet, VXType_room_info* room, int32_t* value) {
  VXMsg_room_enter_reply reply;
  const bool complete = reply.Read(packet) == 1;
  // Read returns 1 only for a complete answer, and a result of 0 means the seat was refused.
  if (reply.result == 0 || !complete) {
    Log(LOG_WARNING, "[WARNING]: %s::OnEntered| table entry %s", ClassName(), complete ? "refused" : "answer too short");
    return false;
  }
  GameSharedData* d = GameSharedData::Instance();
  static_assert(sizeof(reply.user_info) == sizeof(d->m_user_info), "the answer carries a whole account block");
  // The whole account block is copied; the static_assert keeps both sizes equal.
  std::memcpy(d->m_user_info, reply.user_info, sizeof(d->m_user_info));
  if (room) *room = reply.room;
  // Either output may be null and is then skipped.
  if (value) *value = reply.ignored;
  return true;
}

bool GameScene::RunInBackground(std::function<std::function<void()>()> work, uint32_t overlay_ms) {
  GameLogic* logic = GameLogic::InstanceIfAny();
  // An empty work function also returns false.
  if (!logic || !work) return false;
  ISplashHooks* splash = logic->Hooks().splash;
  if (splash) splash->ShowLoading(overlay_ms, 0);
  auto job = [work = std::move(work), splash]() mutable {
    std::function<void()> done = work();
    // The overlay is hidden before the result runs, both on the main thread.
    GameAfterFrame::Post([done = std::move(done), splash] {
      if (splash) splash->HideLoading();
      if (done) done();
    });
  };
  // Without a worker hook, the job runs at once on the calling thread, but its result still waits
  // for the after-frame queue.
  if (IWorkerHooks* workers = logic->Hooks().workers)
    workers->QueueJob(std::move(job));
  else
    job();
  return true;
}

void GameScene::Listen(uint16_t id, SceneReplyHandler handler) {
  // Each call adds an entry, so the same id listened twice runs both handlers.
  m_listeners.push_back({id, std::move(handler)});
  if (GameLogic* logic = GameLogic::InstanceIfAny()) logic->AddPacketListener(id, this);
}

int GameScene::OnPacket(Packet* packet) {
  if (!packet) return 0;
  int handled = 0;
  // By index: a handler may listen for more.
  for (size_t i = 0; i < m_listeners.size(); ++i) {
    if (m_listeners[i].id != packet->id) continue;
    // Rewound for each handler, so every one of them reads the packet from its start.
    packet->read_pos = 0;
    SceneReplyHandler handler = m_listeners[i].handler;  // a copy survives a Cleanup inside it
    handler(*packet);
    handled = 1;
  }
  return handled;
}

// ---------------------------------------------------------------- helpers

void GameScene::Notice(int message, int type) { NoticeText(LangMessage(message), type); }

void GameScene::NoticeText(const std::string& text, int type) {
  if (GameLogic* logic = GameLogic::InstanceIfAny())
    logic->Hooks().notices->PushBox(LangMessage(0), type, text.c_str(), 1, 0);
}

const char* GameScene::MessageText(int message) { return LangMessage(message); }

void GameScene::Confirm(const std::string& text, std::function<void(bool yes)> on_answer) {
  GameLogic* logic = GameLogic::InstanceIfAny();
  if (!logic || !on_answer) return;
  logic->Hooks().notices->Ask(LangMessage(0), text.c_str(),
                              [alive = std::weak_ptr<int>(m_alive), on_answer = std::move(on_answer)](bool yes) {
                                // The weak pointer expires once the scene's m_alive is destroyed,
                                // so a late answer runs nothing.
                                if (!alive.expired()) on_answer(yes);
                              });
}

void GameScene::OpenWebPage(const char* page) {
  GameLogic* logic = GameLogic::InstanceIfAny();
  if (!logic) return;
  // For example, page "help.html" becomes "<web base>/web_content/help.html".
  const std::string url = FormatString("%s/web_content/%s", GameSharedData::Instance()->m_web_base, page);
  logic->Hooks().platform->OpenPage(url.c_str());
}

ISceneHooks* GameScene::SceneHooks() {
  GameLogic* logic = GameLogic::InstanceIfAny();
  return logic ? logic->Hooks().scenes : nullptr;
}

void GameScene::ShowScene(int id, int param) {
  if (GameLogic* logic = GameLogic::InstanceIfAny()) logic->Hooks().scenes->ShowScene(id, param);
}

GLFont* GameScene::Font(int size) {
  GLSurface* surface = GLSurface::InstanceIfAny();
  GLFont* font = surface ? surface->Font(0) : nullptr;
  // The font is shared, so this size holds for every holder of it until the next call.
  if (font) font->SetFaceSize(size);
  return font;
}

void GameScene::DrawText(const char* text, float x, float y, int size, int flags, const float colour[4]) {
  DrawSceneText(text, x, y, size, flags, colour);
}
