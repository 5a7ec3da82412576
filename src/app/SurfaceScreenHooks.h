#pragma once
#include <cstdint>

#include "app/GameHooks.h"

// The game logic's screen hooks on the window screen and the drawing surface. Main
// thread only, like the window.
class SurfaceScreenHooks : public IScreenHooks {
 public:
  int InitWindow(void* window, int width, int height) override;
  void SetDesignSize(int width, int height) override;
  int InitSurface(void* package) override;
  void ReloadSurface(void* package) override;
  float PointerScaleX() override;
  float PointerScaleY() override;
  bool FrameDue() override;
  uint32_t FrameDueInMs() override;
  void BeginFrame() override;
  void EndFrame() override;
  void DrawRoundRect(float left, float top, float right, float bottom, float radius, int segments,
                     float line_width, HookColor fill, HookColor border) override;
  void DrawTextCentered(const char* utf8, float left, float top, float right, float bottom, int size,
                        HookColor color) override;
  void Shutdown() override;
  void RequestAttention(const char* reason) override;
  void OnFocusGained() override;

  uint32_t FramesPresented() override { return m_frames; }

  // The most frames drawn in a second.
  static constexpr float kFrameCapFps = 100.0f;

 private:
  uint32_t m_frames = 0;
  void* m_window = nullptr;    // the SDL window the context was made on
  bool m_attention = false;    // an urgency hint is set and not yet withdrawn
};
