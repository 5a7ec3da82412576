/*
 * Connects the game logic's splash hooks and the sessions' connecting indicator to the single
 * GameSplash instance. Initialize loads the pictures, passes the current X11 window as the splash
 * window's owner, publishes the splash through an atomic pointer and installs itself as the
 * indicator. Shutdown undoes these steps in reverse order before it destroys the instance. Each
 * forwarder loads the pointer once and does nothing while it is null, and the calls that change
 * what is on screen invalidate the frame first so that the next pass redraws.
 */
#include "media/GameSplashHooks.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include "framework/FrameDemand.h"
#include "media/GameSplash.h"

namespace {
// The X window of the current GL window, 0 when there is none (or not on X11).
unsigned long CurrentXWindow() {
  SDL_Window* window = SDL_GL_GetCurrentWindow();
  if (!window) return 0;
  SDL_SysWMinfo info;
  // SDL_GetWindowWMInfo requires info.version to be filled with the compiled SDL version first.
  SDL_VERSION(&info.version);
  // Under any other window system, or when the query fails, the owner passed on is 0.
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return static_cast<unsigned long>(info.info.x11.window);
}
}  // namespace

int GameSplashHooks::Initialize() {
  GameSplash* splash = GameSplash::Instance();
  if (!splash->LoadPictures()) return 0;
  splash->SetOwnerWindow(CurrentXWindow());
  // The pointer is published only after the pictures have loaded, so after a failed Initialize
  // every forwarder stays a no-op.
  m_splash.store(splash);
  SetConnectingIndicator(this);
  return 1;
}

bool GameSplashHooks::IsSplashShown() {
  GameSplash* s = m_splash.load();
  return s && s->IsSplashShown();
}

bool GameSplashHooks::IsLoadingActive() {
  GameSplash* s = m_splash.load();
  return s && s->IsLoadingActive();
}

void GameSplashHooks::SetSplashWindow(uint32_t timeout_ms, bool show) {
  // The indicator or the splash comes or goes (maybe from a worker, under the frame
  // lock): the next pass draws.
  FrameDemand::Invalidate();
  if (GameSplash* s = m_splash.load()) s->SetSplashWindow(timeout_ms, show ? 1 : 0);
}

void GameSplashHooks::SetLoadingMessage(const char* utf8) {
  if (GameSplash* s = m_splash.load()) s->SetMessage(utf8);
}

void GameSplashHooks::ShowLoading(uint32_t timeout_ms, int kind) {
  FrameDemand::Invalidate();
  if (GameSplash* s = m_splash.load()) s->ShowLoading(timeout_ms, kind);
}

void GameSplashHooks::HideLoading() {
  FrameDemand::Invalidate();
  // Ends the overlay rather than the window and resets its kind to the spinner.
  if (GameSplash* s = m_splash.load()) s->HideLoading(0, 1);
}

void GameSplashHooks::DrawOverlay() {
  if (GameSplash* s = m_splash.load()) s->DrawOverlay();
}

void GameSplashHooks::Show(uint32_t timeout_ms) {
  FrameDemand::Invalidate();
  if (GameSplash* s = m_splash.load()) s->ExtendLoading(timeout_ms);
}

void GameSplashHooks::Stop() {
  FrameDemand::Invalidate();
  // Ends the overlay too, but keeps whatever kind the last ShowLoading set.
  if (GameSplash* s = m_splash.load()) s->HideLoading(0, 0);
}

void GameSplashHooks::Shutdown() {
  // The indicator is removed and the pointer cleared before the instance goes, so forwarders that
  // run later see null.
  SetConnectingIndicator(nullptr);
  m_splash.store(nullptr);
  GameSplash::DestroyInstance();
}
