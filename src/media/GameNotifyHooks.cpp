/*
 * Forwards every layer and notice hook to the GameNotify singleton, fetching it through Notify()
 * on each call rather than holding a pointer, so nothing here keeps state of its own. The push
 * results are dropped because these hooks return nothing, so a refused notice simply does not
 * appear. Only OnBackKey decides anything itself, and Shutdown destroys the singleton that every
 * other hook reaches.
 */
#include "media/GameNotifyHooks.h"

#include <utility>

#include "media/GameNotify.h"

namespace {
GameNotify* Notify() { return GameNotify::Instance(); }
}  // namespace

int GameNotifyHooks::Initialize() { return Notify()->Initialize(); }
void GameNotifyHooks::FrameStep() { Notify()->Update(); }
void GameNotifyHooks::Draw() { Notify()->Draw(); }
uint32_t GameNotifyHooks::NextChangeInMs(uint32_t now) { return Notify()->NextChangeInMs(now); }
int GameNotifyHooks::OnTouchDown(int button, int x, int y) { return Notify()->OnTouchDown(button, x, y); }
int GameNotifyHooks::OnTouchUp(int button, int x, int y) { return Notify()->OnTouchUp(button, x, y); }
int GameNotifyHooks::OnTouchMove(int button, int x, int y) { return Notify()->OnTouchMove(button, x, y); }
int GameNotifyHooks::OnWheel(int delta, int x, int y) { return Notify()->OnWheel(delta, x, y); }

int GameNotifyHooks::OnBackKey() {
  GameNotify* n = Notify();
  // Returning 0 leaves the key to the mode when no box is up; a box that is already closing still
  // counts and consumes the key.
  if (n->BoxState() == GameNotify::kNone) return 0;
  n->CloseCurrent();
  return 1;
}

void GameNotifyHooks::Shutdown() { GameNotify::DestroyInstance(); }

void GameNotifyHooks::PushBanner(int kind, const char* text, const char* sender, int auto_close_ms) {
  Notify()->PushBanner(kind, text, sender, auto_close_ms);
}

void GameNotifyHooks::PushBox(const char* title, int type, const char* text, int dim, int auto_close_ms) {
  Notify()->PushBox(title, type, text, dim, auto_close_ms);
}

void GameNotifyHooks::PushConfirmBox(const char* title, const char* text, ConfirmCallback callback,
                                     void* context) {
  Notify()->PushConfirmBox(title, text, callback, context);
}

void GameNotifyHooks::Ask(const char* title, const char* text, ConfirmAnswer answer) {
  // The answer is moved into the typed overload, which calls it with true only for the first
  // button.
  Notify()->PushConfirmBox(title, text, std::move(answer));
}

void GameNotifyHooks::ShowErrorCode(int code) { Notify()->ShowErrorCode(code); }

void GameNotifyHooks::ShowPrize(int rubies, int value, int rank, int64_t chips) {
  Notify()->ShowPrize(rubies, value, rank, chips);
}

void GameNotifyHooks::ShowCelebration(int level, int value) { Notify()->ShowCelebration(level, value); }
void GameNotifyHooks::ShowRewardFlight(int icon_frame, uint32_t delay_ms) {
  Notify()->ShowRewardFlight(icon_frame, delay_ms);
}
void GameNotifyHooks::OnOwnTurn() { Notify()->OnOwnTurn(); }
