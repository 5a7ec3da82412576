#pragma once
// The scene kit: the base of every scene, a panel shown over a mode without replacing
// it. A scene is its layout (SceneLayout.h), its requests with their handlers, and its
// reactions; the base does everything they share:
//  - the id, the opaque flag and the popup area from the scene table;
//  - Show (fade in, or fade out), Close, the per-frame Update with the 250 ms fade and
//    OnInit_Process (OnOpened) after the fade-in, Start;
//  - the widgets of the layout: created with images bound from the shared image set (a
//    missing image fails Create: every widget made so far is released and the image is
//    logged), owned, drawn and given the pointer; a click reaches OnClick (id), a row
//    tap OnRowClick (list, index), the close button closes;
//  - Draw: the dim layer and the rise-and-fade transition around the layout's pictures
//    and titles, DrawScene, the widgets, DrawOverWidgets and the web content's banners
//    of the place the scene table names for the scene;
//  - the tap outside a popup (ignored in the first 250 ms so the release that opened
//    it does not close it), the click sound;
//  - requests (Send): the connection check with its notice, one pending request of a
//    kind, the reply to the handler given with it after the global handler updated the
//    shared data, a time-out handler, and nothing for a scene that has faded out (its
//    requests are forgotten then: late replies go to the global dispatch);
//  - listening (Listen): replies and pushes that arrive unasked, after their global
//    handler, for as long as the scene exists;
//  - OnInvalidate (reason): global code says the shared data the scene shows changed.
//
// Scene life: created once (Create (id, 0), Start), then hidden -> shown (fade-in) ->
// OnInit_Process -> shown -> fading out -> hidden, any number of times.
//
// Main thread only: scenes are driven by the game logic's frame, input routing and
// packet dispatch (a worker dispatching holds the frame lock).
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "app/GameMode.h"
#include "app/Requests.h"
#include "app/VXSceneSubjects.h"
#include "scenes/GameSceneTable.h"
#include "scenes/SceneLayout.h"
#include "scenes/SceneList.h"
#include "ui/EventCtrlGroup.h"

class GameLogic;
class GLButtonImage;
class GLFont;
class IGameSession;
class GLInputText;
class GLTexture;
class SceneGrid;
struct VXType_room_info;

// The kit's names of a request's handlers.
using SceneReplyHandler = RequestReplyHandler;
using SceneTimeoutHandler = RequestTimeoutHandler;

class GameScene : public GameMode, public RequestOwner {
 public:
  enum ViewState { kHidden = 0, kShown = 1, kFadingOut = 2 };
  static constexpr uint32_t kFadeMs = 250;

  explicit GameScene(int id, std::span<const SceneWidget> layout = {});
  ~GameScene() override;

  // Fade progress 0..1 at the tick `now` (0 when the clock reads before the change).
  float FadeProgress(uint32_t now) const;
  const GameSceneInfo& Info() const { return *m_info; }
  const char* ClassName() const { return m_info->class_name; }
  // The page the scene was last shown with.
  int32_t ShowParam() const { return show_param; }

  // The widgets of the layout by their ids (null for an id the layout lacks).
  GLButtonImage* ButtonOf(int id) const;
  GLInputText* InputOf(int id) const;
  SceneList* ListOf(int id) const;
  SceneGrid* GridOf(int id) const;
  // The text of a Text row (empty until set, and for an id the layout lacks); SetText
  // sets it, drawn from the next frame on.
  void SetText(int id, std::string text);
  const std::string& TextOf(int id) const;
  GLButtonImage* CloseButton() const { return m_close_button; }
  // Every control of the layout with its row, in layout order (for checks that walk
  // every scene: geometry, legibility).
  void VisitControls(const std::function<void(const SceneWidget& row, ZBEventCtrl& control)>& visit) const;
  int WidgetCount() { return m_children.GetCount(); }

  // GameMode
  void Start() override;
  void OnInit_Process() override;
  void Show(int show, int param) override;
  // Keeps the subject, lets the scene take it (OnSubject) and, when asked to and the
  // scene accepted it, shows it.
  void TakeSubject(const std::any& subject, bool show, int param) override;
  int Create(int id, int param) override;
  void Cleanup() override;
  int Update() override;
  // Every frame while fading; shown, MovingArtInMs (the moving widgets and pictures ask
  // for their own frames when drawn).
  uint32_t NextChangeInMs(uint32_t now) override;
  void Close() override;
  // A packet of an id the scene listens for (Listen).
  int OnPacket(Packet* packet) override;
  // RequestOwner: the scene's class name in the requests' log lines.
  const char* RequestOwnerName() const override { return ClassName(); }

  // ZBEventCtrl
  int Draw() override;
  int OnTouchDown(int button, int x, int y) override;
  int OnTouchUp(int button, int x, int y) override;
  int OnTouchMove(int button, int x, int y) override;
  int OnWheel(int delta, int x, int y) override;

  // ZBEventReceiver: the click sound for controls other than buttons (a button plays its
  // own), then the close button, a list's row, or OnClick.
  void OnEvent(ZBEventCtrl* sender) override;

  // Global code tells the scene the shared data it shows changed (VXSceneChange).
  virtual void OnInvalidate(int reason) { (void)reason; }

  // A shared image by its file name under "./raw/", or null when it is not loaded; a
  // null result during Create makes it fail. (Public for the kit's helpers.)
  GLTexture* BindImage(const char* name);
  // Decodes the pictures BindImage gave this scene, in parallel, before its first frame.
  void PrefetchArt();

  // Plays the button sound when sound effects are on.
  static void PlayClickSound();
  // Takes the keyboard focus from whichever text field holds it.
  static void DropFocus();

  int32_t show_param = 0;

 protected:
  // Widgets the layout cannot describe, built after the layout's; 0 on failure.
  virtual int BuildWidgets() { return 1; }
  // Drawn inside the transition after the layout's pictures and titles, before the
  // widgets; DrawOverWidgets after them.
  virtual void DrawScene() {}
  virtual void DrawOverWidgets() {}
  // When the scene's own art (drawn by DrawScene or DrawOverWidgets without the kit's
  // widgets or animations) next changes by itself, in ms from `now`: a scene whose own
  // art moves by the clock says so here (0: every frame). Nothing by default.
  virtual uint32_t MovingArtInMs(uint32_t now) {
    (void)now;
    return 0xFFFFFFFFu;
  }
  // A layout control with this id was activated (not the close button).
  virtual void OnClick(int id) { (void)id; }
  // Row `index` of list `list` was tapped.
  virtual void OnRowClick(int list, int index) { (void)list, (void)index; }
  // Cell `cell` of grid `grid` was tapped (the scene plays the click sound if it acts).
  virtual void OnCellClick(int grid, int cell) { (void)grid, (void)cell; }
  // The first work after the fade-in (usually the opening request).
  virtual void OnOpened() {}
  // Right after Show (1) started the fade-in.
  virtual void OnShown() {}
  // The fade-out has ended and the scene is hidden.
  virtual void OnHidden() {}

  // ---- requests ----
  // Sends `packet` by `route`. The reply (after its global handler) goes to `on_reply`;
  // `on_timeout` runs when no reply came within the time-out or the exchange failed.
  // False, with nothing sent, when the connection is missing (the offline notice is
  // shown when the options name one), when a request of the same kind is pending, or
  // when the transport refuses it.
  bool Send(Route route, Packet& packet, SceneReplyHandler on_reply = {}, SceneTimeoutHandler on_timeout = {},
            const RequestOptions& options = {}) {
    return SendRequest(route, packet, std::move(on_reply), std::move(on_timeout), options);
  }
  template <class S>
  bool Send(Route route, Packet& packet, void (S::*on_reply)(Packet&), void (S::*on_timeout)() = nullptr,
            const RequestOptions& options = {}) {
    S* self = static_cast<S*>(this);
    SceneReplyHandler reply = on_reply ? SceneReplyHandler([self, on_reply](Packet& p) { (self->*on_reply)(p); })
                                       : SceneReplyHandler();
    SceneTimeoutHandler late = on_timeout ? SceneTimeoutHandler([self, on_timeout] { (self->*on_timeout)(); })
                                          : SceneTimeoutHandler();
    return Send(route, packet, std::move(reply), std::move(late), options);
  }
  // A request whose silence needs no handler of its own.
  template <class S>
  bool Send(Route route, Packet& packet, void (S::*on_reply)(Packet&), const RequestOptions& options) {
    return Send<S>(route, packet, on_reply, nullptr, options);
  }
  // A request of `kind` (a message id, or the kind the options named) is pending.
  bool Pending(int32_t kind) const { return RequestPending(kind); }

  // ---- entering a table ----
  // The answer to a room entry (204). On a seat, the account block it carries becomes
  // the own (shared data) and `room` and `value` take its table and value: true, the
  // scene goes on to the table. False, with nothing changed, when the server refused
  // the seat or the answer is short (logged); the scene tells the player.
  bool TakeRoomEntry(Packet& reply, VXType_room_info* room, int32_t* value);

  // ---- background work ----
  // Runs `work` on a runner worker while the frame goes on, with the loading overlay up
  // (for at most `overlay_ms`); what `work` returns is then run on the main thread after
  // a frame, once the overlay is hidden. `work` runs off the main thread: it must not
  // touch scenes, widgets or shared data, only what it was handed. Returns false, with
  // nothing run, when there is no game logic.
  static bool RunInBackground(std::function<std::function<void()>()> work, uint32_t overlay_ms);

  // ---- listening ----
  // Packets of message `id` that arrive without a request of this scene waiting for
  // them reach `handler`, after their global handler. Usually called in BuildWidgets.
  void Listen(uint16_t id, SceneReplyHandler handler);
  template <class S>
  void Listen(uint16_t id, void (S::*handler)(Packet&)) {
    S* self = static_cast<S*>(this);
    Listen(id, [self, handler](Packet& p) { (self->*handler)(p); });
  }

  // ---- subjects ----
  // Hands scene `Id` its subject and shows it on page `param` (app/VXSceneSubjects.h);
  // Tell hands it over without showing it.
  template <int Id>
  static void ShowWith(const SubjectOf<Id>& subject, int param = 0) {
    if (ISceneHooks* scenes = SceneHooks()) ShowSceneWith<Id>(*scenes, subject, param);
  }
  template <int Id>
  static void Tell(const SubjectOf<Id>& subject) {
    if (ISceneHooks* scenes = SceneHooks()) TellScene<Id>(*scenes, subject);
  }
  // The subject last handed to this scene (`Id` is the scene's own), null when none was.
  template <int Id>
  const SubjectOf<Id>* Subject() const {
    return std::any_cast<SubjectOf<Id>>(&m_subject);
  }
  // A subject was handed over; `showing`: the scene is to be shown with it. False
  // refuses it (the scene is not shown).
  virtual bool OnSubject(bool showing) {
    (void)showing;
    return true;
  }

  // ---- questions ----
  // Asks `text` in the dimmed two-button box of the notification layer. A handler
  // without arguments runs when the player confirms; one taking a bool runs on every
  // answer (true: confirmed). Nothing runs for a scene destroyed meanwhile, and nothing
  // is asked without a notification layer.
  void Confirm(const std::string& text, std::function<void(bool yes)> on_answer);
  template <class S>
  void Confirm(const std::string& text, void (S::*on_yes)()) {
    S* self = static_cast<S*>(this);
    Confirm(text, [self, on_yes](bool yes) {
      if (yes) (self->*on_yes)();
    });
  }
  template <class S>
  void Confirm(const std::string& text, void (S::*on_answer)(bool)) {
    S* self = static_cast<S*>(this);
    Confirm(text, [self, on_answer](bool yes) { (self->*on_answer)(yes); });
  }
  // The same with a language message.
  template <class H>
  void Confirm(int message, H handler) {
    Confirm(std::string(MessageText(message)), handler);
  }

  // ---- helpers ----
  // The language message of the notice that the network does not answer (a request's
  // offline message and its time-out).
  static constexpr int kNetworkInactive = 6;
  // The message box of the notification layer with language message `message`.
  static void Notice(int message, int type = 0);
  static void NoticeText(const std::string& text, int type = 0);
  // Language message `message` (the kit's access to the message table).
  static const char* MessageText(int message);
  // Opens page `page` of the web content ("<web base>/web_content/<page>") in the
  // user's browser.
  static void OpenWebPage(const char* page);
  // The game logic's scene hooks, null without a game logic.
  static ISceneHooks* SceneHooks();
  // Shows scene `id` on page `param` (through the mode's scene hooks).
  static void ShowScene(int id, int param);
  // Font slot 0 at `size`, or null without a drawing surface.
  static GLFont* Font(int size);
  // One line of text at (x, y) with the font's alignment flags.
  static void DrawText(const char* text, float x, float y, int size, int flags, const float colour[4]);

  EventCtrlGroup m_children;
  GLButtonImage* m_close_button = nullptr;

 private:
  struct Control {
    int id;
    SceneWidgetKind kind;
    std::unique_ptr<ZBEventCtrl> widget;
  };
  struct Listener {
    uint16_t id;
    SceneReplyHandler handler;
  };
  struct Decoration {
    const SceneWidget* row;
    GLTexture* texture;  // pictures only
  };
  int BuildLayout();
  // The name of a layout row's control in the control trace: its kind, its id and its
  // picture ("button3_btn_help_c", "close_btn_back", "list1").
  static std::string ControlName(const SceneWidget& row);
  void DrawDecorations();
  ZBEventCtrl* Find(int id, SceneWidgetKind kind) const;
  void ReleaseWidgets();
  // Pictures, titles and texts are drawn; the other rows make controls.
  static bool MakesControl(const SceneWidget& row) {
    return row.kind != SceneWidgetKind::kPicture && row.kind != SceneWidgetKind::kTitle &&
           row.kind != SceneWidgetKind::kText;
  }
  // Grids take taps from the end of the fade-in (or all along, as their rows say).
  void EnableGrids(bool opened);
  // Sets the layout buttons' labels from the message table again (after the player
  // chose another language); Draw calls it when the table's generation moved on.
  void RelabelWidgets();
  // The end of the fade-out, reached from Update or from Draw, whichever sees it first.
  void FinishFadeOut();

  const GameSceneInfo* m_info;
  std::span<const SceneWidget> m_layout;
  std::vector<Control> m_controls;
  std::vector<Decoration> m_decorations;
  std::vector<Listener> m_listeners;
  std::vector<std::pair<int, std::string>> m_texts;  // the Text rows' texts by id
  const char* m_missing_image = nullptr;
  bool m_art_pending = false;  // shown, its first frame not drawn yet
  std::vector<GLTexture*> m_art;  // the shared pictures the layout binds (not owned)
  int m_label_generation = 0;
  std::any m_subject;
  // Shared with the questions this scene asked: they answer nothing once it is gone.
  std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
