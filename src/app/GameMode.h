#pragma once
#include <any>
#include <cstdint>

#include "framework/ZBObject.h"
#include "net/Packet.h"
#include "ui/ZBEventCtrl.h"

// Base of the three game modes and of every scene. The game logic drives it through
// the operations below, in this order of life: Create, Start, OnInit_Process once the
// init delay has passed, Update every frame, Show(0, 0) when replaced, Cleanup.
class GameLogic;

class GameMode : public ZBObject, public ZBEventCtrl, public ZBEventReceiver {
 public:
  enum ModeId { kModeLogin = 0, kModeLobby = 1, kModePlay = 2 };

  GameMode() = default;
  ~GameMode() override = default;

  virtual int LoadResources() { return 1; }
  virtual int ReleaseResources() { return 1; }
  virtual int IsReady() { return (view_state == 1 && init_processed == 1) ? 1 : 0; }
  virtual void Start();
  virtual void OnInit_Process() { init_processed = 1; }
  virtual void OnConnectionLost(int) {}
  virtual int CanClose(int, int) { return 1; }
  virtual void Show(int show, int param);
  // Hands the scene what it is about (app/VXSceneSubjects.h) and, with `show`, shows it
  // on page `param`. A mode takes no subject: it only shows.
  virtual void TakeSubject(const std::any& subject, bool show, int param) {
    (void)subject;
    if (show) Show(1, param);
  }
  virtual int IsShow() { return view_state == 1 ? 1 : 0; }
  virtual void OnReloadSurface() {}
  virtual int Create(int param1, int param2) {
    (void)param1, (void)param2;
    created = 1;
    return 1;
  }
  virtual void Cleanup() {
    created = 0;
    init_processed = 0;
  }
  virtual int Update() { return 0; }
  // Milliseconds from `now` until the mode's (or the scene's) picture next changes by
  // itself, from what it draws now: 0 for every frame, FrameDemand::kNever when nothing
  // on it moves. The default is every frame: a screen that cannot tell is drawn at every
  // frame. What input, packets and model changes change is marked by the game logic.
  virtual uint32_t NextChangeInMs(uint32_t now) { (void)now; return 0; }
  virtual void OnHook(int) {}
  virtual void Close() {}
  virtual void OnHook2() {}
  virtual void OnEnterKey() {}
  virtual int OnPacket(Packet* packet) {
    (void)packet;
    return 0;
  }
  virtual void OnHook3(int, int, int) {}
  virtual void OnHook4(int, int, int, int) {}
  virtual int OnKeyDown(int key) {
    (void)key;
    return 0;
  }
  virtual int OnKeyUp(int key) {
    (void)key;
    return 0;
  }

  void OnEvent(ZBEventCtrl* sender) override { (void)sender; }

  // True when the mode accepts input: initialised and shown.
  bool TakesInput() { return init_processed == 1 && IsShow(); }

  // The game logic the mode works with: the one set (tests give their own), else the
  // program's singleton.
  void SetLogic(GameLogic* logic) { m_logic = logic; }
  GameLogic* Logic() const;

  int32_t scene_id = 0;
  int32_t mode_id = 0;
  int32_t reserved = 0;
  int32_t view_state = 0;
  uint32_t state_time = 0;
  int32_t opaque = 1;
  int32_t created = 0;
  int32_t init_processed = 0;
  uint32_t start_time = 0;
  uint32_t init_delay = 0;

 protected:
  GameLogic* m_logic = nullptr;
};
