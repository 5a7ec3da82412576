#pragma once
#include <any>
#include <cstdint>
#include <cstddef>
#include <functional>

#include "net/Packet.h"
#include "net/messages/VXGlobalMessages.h"
#include "net/messages/VXTableRecords.h"

// The game logic drives the drawing surface, the overlays, sound and the background
// workers through these small interfaces, so it builds and runs without a display.
// Each default does nothing; the program installs the real implementations at start-up
// and tests install recorders.

struct HookColor {
  float r, g, b, a;
};

class IScreenHooks {
 public:
  virtual ~IScreenHooks() = default;
  // Window screen on the native window with the given client size.
  virtual int InitWindow(void* window, int width, int height) { (void)window, (void)width, (void)height; return 1; }
  virtual void SetDesignSize(int width, int height) { (void)width, (void)height; }
  // Surface and its font slot 0.
  virtual int InitSurface(void* package) { (void)package; return 1; }
  virtual void ReloadSurface(void* package) { (void)package; }
  // Factors from window pixels to design units.
  virtual float PointerScaleX() { return 1.0f; }
  virtual float PointerScaleY() { return 1.0f; }
  // True when more than 1/100 s passed since the last drawn frame.
  virtual bool FrameDue() { return true; }
  // Milliseconds until FrameDue becomes true (0 when it is).
  virtual uint32_t FrameDueInMs() { return 0; }
  virtual void BeginFrame() {}
  virtual void EndFrame() {}  // ends the frame and presents it
  // Frames presented since start-up.
  virtual uint32_t FramesPresented() { return 0; }
  virtual void DrawLoadingPicture() {}
  virtual void DrawRoundRect(float left, float top, float right, float bottom, float radius, int segments,
                             float line_width, HookColor fill, HookColor border) {
    (void)left, (void)top, (void)right, (void)bottom, (void)radius, (void)segments, (void)line_width,
        (void)fill, (void)border;
  }
  virtual void DrawTextCentered(const char* utf8, float left, float top, float right, float bottom, int size,
                                HookColor color) {
    (void)utf8, (void)left, (void)top, (void)right, (void)bottom, (void)size, (void)color;
  }
  virtual int LoadStartupImages() { return 1; }
  virtual int LoadSharedImages() { return 1; }
  virtual void Shutdown() {}
  // Something needs the player while the window is not in focus (the own turn, a new
  // message or friend request): the window asks the desktop for attention (its urgency
  // hint) until it takes the focus. Nothing happens while it is in focus.
  virtual void RequestAttention(const char* reason) { (void)reason; }
  // The window took the focus: a pending request for attention is withdrawn.
  virtual void OnFocusGained() {}
};

// The splash window and the in-frame connecting indicator.
class ISplashHooks {
 public:
  virtual ~ISplashHooks() = default;
  virtual int Initialize() { return 1; }
  virtual bool IsSplashShown() { return false; }
  virtual bool IsLoadingActive() { return false; }
  bool IsBusy() { return IsSplashShown() || IsLoadingActive(); }
  virtual void SetSplashWindow(uint32_t timeout_ms, bool show) { (void)timeout_ms, (void)show; }
  virtual void ShowLoading(uint32_t timeout_ms, int kind) { (void)timeout_ms, (void)kind; }
  // The text of the indicator's message bar (kind 1).
  virtual void SetLoadingMessage(const char* utf8) { (void)utf8; }
  virtual void HideLoading() {}
  virtual void DrawOverlay() {}
  virtual void Shutdown() {}
};

// A layer drawn over the mode that may take input first: notifications, web banners,
// player pictures, the mini-game.
class ILayerHooks {
 public:
  virtual ~ILayerHooks() = default;
  virtual int Initialize() { return 1; }
  virtual void FrameStep() {}
  virtual void Draw() {}
  // Milliseconds from `now` until what the layer shows next changes by itself: 0 for
  // every frame (the default, for a layer that cannot tell), FrameDemand::kNever when it
  // shows nothing that moves. Input, packets and model changes are marked elsewhere.
  virtual uint32_t NextChangeInMs(uint32_t now) { (void)now; return 0; }
  virtual int OnTouchDown(int button, int x, int y) { (void)button, (void)x, (void)y; return 0; }
  virtual int OnTouchUp(int button, int x, int y) { (void)button, (void)x, (void)y; return 0; }
  virtual int OnTouchMove(int button, int x, int y) { (void)button, (void)x, (void)y; return 0; }
  virtual int OnWheel(int delta, int x, int y) { (void)delta, (void)x, (void)y; return 0; }
  virtual int OnBackKey() { return 0; }
  virtual void Stop() {}
  virtual void Shutdown() {}
};

class ISoundHooks {
 public:
  virtual ~ISoundHooks() = default;
  // Opens the audio device and finds the sound table's files, decoded at their first play
  // (platform initialisation); a start without a device goes on silently.
  virtual int Initialize() { return 1; }
  // Plays slot `index` once, from its start (callers check the effects setting).
  virtual void PlayEffect(int index) { (void)index; }
  virtual void PlaySound(int index, bool loop) { (void)index, (void)loop; }
  virtual void StopSound(int index) { (void)index; }
  // true: stops the two music slots; false: every effect slot.
  virtual void StopAll(bool music) { (void)music; }
  // The settings' switches changed: music on starts the current mode's music, off
  // stops it; effects off stops the effects that are playing.
  virtual void OnMusicSwitch(bool on) { (void)on; }
  virtual void OnEffectsSwitch(bool on) { (void)on; }
  virtual void Shutdown() {}
};

// Background workers (timers, job runner, downloads, connection and packet queues).
class IWorkerHooks {
 public:
  virtual ~IWorkerHooks() = default;
  virtual void Start() {}
  // Per-frame delivery on the main thread, in order: timers, runner results,
  // downloads, connection requests, packet-thread tokens.
  virtual void FrameStep() {}
  // Runs `job` in the background (by default at once, on the caller's thread).
  virtual void QueueJob(std::function<void()> job) { job(); }
  virtual void Shutdown() {}
};

// Start-up and shutdown of the remaining services.
class IServiceHooks {
 public:
  virtual ~IServiceHooks() = default;
  virtual int PlatformInit() { return 1; }
  virtual int SceneManagerInit() { return 1; }
  virtual int WebContentInit() { return 1; }
  // Refreshes the local player's seat record from the account block (table mode).
  virtual void RefreshLocalPlayer() {}
  virtual void Shutdown() {}
};

// Message boxes, banners and the other notices of the notification layer.
class INoticeHooks {
 public:
  virtual ~INoticeHooks() = default;
  // Banner of `kind` (0 notice, 1 to 4 invitation styles); `sender` may be empty.
  virtual void PushBanner(int kind, const char* text, const char* sender, int auto_close_ms) {
    (void)kind, (void)text, (void)sender, (void)auto_close_ms;
  }
  // Message box of `type` (0 to 8); `dim` non-zero darkens the screen behind it.
  virtual void PushBox(const char* title, int type, const char* text, int dim, int auto_close_ms) {
    (void)title, (void)type, (void)text, (void)dim, (void)auto_close_ms;
  }
  // A dimmed two-button question: `callback` (context, 1) when the user confirms,
  // (context, 0) when the box is closed otherwise. Without a notification layer nothing
  // is asked and nothing is confirmed.
  using ConfirmCallback = void (*)(void* context, int result);
  virtual void PushConfirmBox(const char* title, const char* text, ConfirmCallback callback, void* context) {
    (void)title, (void)text, (void)callback, (void)context;
  }
  // The same question with a typed answer: `answer (true)` when the user confirms,
  // `answer (false)` when the box is closed otherwise; never called without a layer.
  using ConfirmAnswer = std::function<void(bool yes)>;
  virtual void Ask(const char* title, const char* text, ConfirmAnswer answer) {
    (void)title, (void)text, (void)answer;
  }
  // The error notice carrying a server result code.
  virtual void ShowErrorCode(int code) { (void)code; }
  // The tournament prize notice.
  virtual void ShowPrize(int rubies, int value, int rank, int64_t chips) {
    (void)rubies, (void)value, (void)rank, (void)chips;
  }
  // The level-up celebration.
  virtual void ShowCelebration(int level, int value) { (void)level, (void)value; }
  // A reward flying from the screen centre towards the balances: `icon_frame` of the
  // reward strip (day_bonus_prize.png: 0 chips, 1 ruby, 5 item box) between two turning
  // sparkles, starting `delay_ms` from now.
  virtual void ShowRewardFlight(int icon_frame, uint32_t delay_ms) { (void)icon_frame, (void)delay_ms; }
  // The player's own turn has begun at the table.
  virtual void OnOwnTurn() {}
};

// The scenes shown over the modes, addressed by scene id (VXSceneId, app/VXSceneIds.h).
// Global code shows and hides scenes and tells a scene that the data it shows changed
// (Invalidate with a VXSceneChange reason); the scene then reads the shared data again.
// Replies reach scenes through the packet listeners of the game logic, never through
// this interface.
class ISceneHooks {
 public:
  virtual ~ISceneHooks() = default;
  virtual bool IsSceneShown(int id) { (void)id; return false; }
  // The page (show parameter) the scene currently shows, -1 when hidden.
  virtual int ScenePage(int id) { (void)id; return -1; }
  virtual void ShowScene(int id, int param) { (void)id, (void)param; }
  virtual void HideScene(int id) { (void)id; }
  // The data scene `id` shows changed for `reason` (VXSceneChange).
  virtual void Invalidate(int id, int reason) { (void)id, (void)reason; }
  // Hands scene `id` its subject (app/VXSceneSubjects.h: use the typed ShowSceneWith and
  // TellScene there) and, with `show`, shows it on page `param`.
  virtual void GiveSubject(int id, const std::any& subject, bool show, int param) {
    (void)subject;
    if (show) ShowScene(id, param);
  }
};

// The commands of the platform layer, by name.
enum VXPlatformCommand : int {
  kPlatformSplash = 0,          // the splash window was shown or hidden (nothing to do here)
  kPlatformOpenPage = 1,        // open text1 in the user's browser
  kPlatformClose = 2,
  kPlatformQuit = 3,
  kPlatformUpdate = 4,          // run the updater from text1 (option1: required)
  kPlatformMessagePlayer = 9,   // write a message to the player whose account id is text1
  kPlatformSocialLogin = 13,
  kPlatformUploadFriends = 14,
  kPlatformSocialInvite = 15,
  kPlatformShare = 17,          // option1: 0 or 1, the reward box that asks
  kPlatformSocialLogout = 18,
};

// Commands carried out by the platform layer (open a page, upload the social friends, ...).
class IPlatformHooks {
 public:
  virtual ~IPlatformHooks() = default;
  virtual int Execute(int command, int option1, int option2, const char* text1, const char* text2,
                      int option3) {
    (void)command, (void)option1, (void)option2, (void)text1, (void)text2, (void)option3;
    return 1;
  }
  // Opens `url` in the user's browser.
  int OpenPage(const char* url) { return Execute(kPlatformOpenPage, 0, 0, url, "", 0); }
};

// One-shot exchanges with the service server; a reply without its own handler comes
// back through the global dispatch.
//
// A handler given with the exchange receives the reply, or null when the exchange
// failed (no connection, no answer in time); it is always called on the main thread,
// once.
class IExchangeHooks {
 public:
  using ReplyHandler = std::function<void(Packet* reply)>;
  virtual ~IExchangeHooks() = default;
  virtual int PostToServiceServer(const Packet& packet) { (void)packet; return 0; }
  virtual int PostToServiceServer(const Packet& packet, ReplyHandler on_reply) {
    (void)packet, (void)on_reply;
    return 0;
  }
};

struct GameHooks {
  IScreenHooks* screen = nullptr;
  ISplashHooks* splash = nullptr;
  ILayerHooks* notify = nullptr;
  ILayerHooks* web_content = nullptr;
  ILayerHooks* player_image = nullptr;
  ILayerHooks* sub_play = nullptr;
  ISoundHooks* sound = nullptr;
  IWorkerHooks* workers = nullptr;
  IServiceHooks* services = nullptr;
  INoticeHooks* notices = nullptr;
  ISceneHooks* scenes = nullptr;
  IPlatformHooks* platform = nullptr;
  IExchangeHooks* exchanges = nullptr;
};
