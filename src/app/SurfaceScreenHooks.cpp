/*
 * Implements the game's screen hooks on the singleton window screen and drawing surface.
 * InitWindow creates the GL context and remembers the SDL window, which the attention calls need.
 * Frame pacing is capped at kFrameCapFps, and each EndFrame presents and counts one frame. Drawing
 * calls truncate their float coordinates to whole pixels. Shutdown destroys the surface before the
 * window screen.
 */
#include "app/SurfaceScreenHooks.h"

#include <SDL.h>

#include "gfx/GLFont.h"
#include "gfx/GLSurface.h"
#include "gfx/GLWindowScreen.h"
#include "framework/Log.h"

// The window is kept even when CreateContext fails; the result is CreateContext's own.
int SurfaceScreenHooks::InitWindow(void* window, int width, int height) {
  m_window = window;
  return GLWindowScreen::Instance()->CreateContext(static_cast<SDL_Window*>(window), width, height);
}

void SurfaceScreenHooks::RequestAttention(const char* reason) {
  auto* window = static_cast<SDL_Window*>(m_window);
  // Does nothing before InitWindow or while the window has input focus, and m_attention then stays
  // false.
  if (!window || (SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS)) return;
  // Until focused: on X11 the urgency hint of WM_HINTS and the window manager's
  // demands-attention state, which taskbars show.
  if (SDL_FlashWindow(window, SDL_FLASH_UNTIL_FOCUSED) != 0) {
    Log(LOG_WARNING, "[WARNING]: Window | attention not requested (%s): %s", reason, SDL_GetError());
    return;
  }
  m_attention = true;
  Log(LOG_TRACE, "Window | attention requested: %s", reason);
}

void SurfaceScreenHooks::OnFocusGained() {
  if (!m_attention || !m_window) return;
  // Cleared first, so later focus events send the cancel only once per request.
  m_attention = false;
  // Desktops clear the hint themselves on focus; without a window manager nobody would.
  SDL_FlashWindow(static_cast<SDL_Window*>(m_window), SDL_FLASH_CANCEL);
  Log(LOG_TRACE, "Window | attention withdrawn: the window took the focus");
}

void SurfaceScreenHooks::SetDesignSize(int width, int height) {
  GLWindowScreen* s = GLWindowScreen::Instance();
  s->SetLogicalSize(width, height);
  // Keep the pointer conversion right before the next frame recomputes the factors.
  s->UpdateScale();
}

int SurfaceScreenHooks::InitSurface(void* package) { return GLSurface::Instance()->Initialize(0, package); }

void SurfaceScreenHooks::ReloadSurface(void* package) { GLSurface::Instance()->ReloadSurface(package); }

// Returns the factors as last stored; SetDesignSize refreshes them at once through UpdateScale.
float SurfaceScreenHooks::PointerScaleX() { return GLWindowScreen::Instance()->m_inv_scale_x; }
float SurfaceScreenHooks::PointerScaleY() { return GLWindowScreen::Instance()->m_inv_scale_y; }

// With a 100 fps cap a frame is due at most every 10 ms; FrameDueInMs uses the same cap.
bool SurfaceScreenHooks::FrameDue() { return GLWindowScreen::Instance()->IsFrameDue(kFrameCapFps); }

uint32_t SurfaceScreenHooks::FrameDueInMs() { return GLWindowScreen::Instance()->MsUntilFrameDue(kFrameCapFps); }

void SurfaceScreenHooks::BeginFrame() { GLWindowScreen::Instance()->BeginFrame(1); }

void SurfaceScreenHooks::EndFrame() {
  GLWindowScreen* s = GLWindowScreen::Instance();
  // Ends the frame before presenting it; m_frames counts presented frames and wraps after 2^32.
  s->EndFrame();
  s->Present();
  ++m_frames;
}

void SurfaceScreenHooks::DrawRoundRect(float left, float top, float right, float bottom, float radius,
                                       int segments, float line_width, HookColor fill, HookColor border) {
  // static_cast truncates toward zero: 10.7 becomes 10, and -0.5 becomes 0.
  GLSurface::Instance()->DrawRoundRect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right),
                                       static_cast<int>(bottom), static_cast<int>(radius), segments, line_width,
                                       fill.r, fill.g, fill.b, fill.a, border.r, border.g, border.b, border.a);
}

void SurfaceScreenHooks::DrawTextCentered(const char* utf8, float left, float top, float right, float bottom,
                                          int size, HookColor color) {
  // Uses font slot 0; a missing font, a null string or an empty string draws nothing.
  GLFont* font = GLSurface::Instance()->Font(0);
  if (!font || !utf8 || !*utf8) return;
  // The face size is set on every call because the one font is shared by all sizes.
  font->SetFaceSize(size);
  const float rgba[4] = {color.r, color.g, color.b, color.a};
  font->DrawText(utf8, GLFont::kAlignCentre | GLFont::kAlignVCentre,
                 GLTextBox{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right),
                           static_cast<int>(bottom)},
                 rgba);
}

void SurfaceScreenHooks::Shutdown() {
  GLSurface::DestroyInstance();
  GLWindowScreen::DestroyInstance();
}
