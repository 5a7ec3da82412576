/*
 * Forwards each layer hook to the mini-game singleton, which each call looks up with
 * InstanceIfAny. Once Shutdown has destroyed it, stepping and drawing do nothing and the input
 * hooks answer 0, leaving the event to others. The back key and Stop close the panel, and a login
 * notice resets it.
 */
#include "media/GameSubPlayHooks.h"

#include "framework/FrameDemand.h"
#include "framework/Log.h"
#include "media/GameSubPlay.h"

int GameSubPlayHooks::Initialize() {
  // Without its pictures the mini-game stays closed; the rest of the game goes on.
  if (!GameSubPlay::Instance()->Initialize())
    Log(LOG_WARNING, "[WARNING]: GameSubPlay::Initialize| the mini-game's pictures are missing; it is not offered");
  // Always 1: a failed picture load only logs, so this layer never stops the start-up.
  return 1;
}

void GameSubPlayHooks::FrameStep() {
  if (GameSubPlay* g = GameSubPlay::InstanceIfAny()) g->Update();
}

void GameSubPlayHooks::Draw() {
  if (GameSubPlay* g = GameSubPlay::InstanceIfAny()) g->Draw();
}

uint32_t GameSubPlayHooks::NextChangeInMs(uint32_t now) {
  (void)now;
  // Closed, only its button stands on the lobby; open or sliding, it plays.
  GameSubPlay* g = GameSubPlay::InstanceIfAny();
  // 0 asks for the next frame at once while the panel is open or sliding; otherwise kNever means
  // this layer needs no frame.
  return g && g->Moving() ? 0u : FrameDemand::kNever;
}

int GameSubPlayHooks::OnTouchDown(int button, int x, int y) {
  GameSubPlay* g = GameSubPlay::InstanceIfAny();
  return g ? g->OnTouchDown(button, x, y) : 0;
}

int GameSubPlayHooks::OnTouchUp(int button, int x, int y) {
  GameSubPlay* g = GameSubPlay::InstanceIfAny();
  return g ? g->OnTouchUp(button, x, y) : 0;
}

int GameSubPlayHooks::OnTouchMove(int button, int x, int y) {
  GameSubPlay* g = GameSubPlay::InstanceIfAny();
  return g ? g->OnTouchMove(button, x, y) : 0;
}

int GameSubPlayHooks::OnWheel(int delta, int x, int y) {
  GameSubPlay* g = GameSubPlay::InstanceIfAny();
  return g ? g->OnWheel(delta, x, y) : 0;
}

int GameSubPlayHooks::OnBackKey() {
  GameSubPlay* g = GameSubPlay::InstanceIfAny();
  // A hidden panel leaves the key to others (0); a shown one is closed and the key is consumed.
  if (!g || !g->IsShown()) return 0;
  g->Close();
  return 1;
}

void GameSubPlayHooks::Stop() {
  if (GameSubPlay* g = GameSubPlay::InstanceIfAny()) g->Close();
}

void GameSubPlayHooks::Shutdown() { GameSubPlay::DestroyInstance(); }

void GameSubPlayHooks::OnAppChange(const AppChange& change) {
  if (change.kind != AppChangeKind::kLoggedIn) return;
  if (GameSubPlay* g = GameSubPlay::InstanceIfAny()) g->Reset();
}
