#pragma once
#include <cstdint>

#include "gfx/GLSurface.h"

// The bottom of a screen that stays the same from frame to frame (a table's felt and
// frame, the lobby's background), painted once into a texture of the window's size and
// copied to the window each frame after: one opaque, unblended quad in place of every
// picture of the layer.
//
// The layer is painted again when its key changes (the caller folds into it whatever
// picks the layer's pictures: the art objects, the table's colour), when the window
// changes size, after the surface is reloaded on a new context, and after Invalidate.
// It must be the first thing of the frame: the kept pixels replace what is under them,
// starting from the window's clear colour as the frame does. While the screen is faded
// or shifted (a transition) the layer is drawn directly, as it would be without it.
// Where the driver has no framebuffer objects the layer is always drawn directly.
//
// Threads: main thread only (GL).
class GLStaticLayer : public SurfaceEntity {
 public:
  using Painter = void (*)(void* arg);

  GLStaticLayer() = default;
  ~GLStaticLayer() override;
  GLStaticLayer(const GLStaticLayer&) = delete;
  GLStaticLayer& operator=(const GLStaticLayer&) = delete;

  // Draws the layer: paint(arg) draws its pictures when the kept copy is out of date
  // (into the copy) or cannot be used (to the window).
  void Draw(uint64_t key, Painter paint, void* arg);
  template <class Fn>
  void Draw(uint64_t key, Fn& fn) {
    Draw(key, [](void* a) { (*static_cast<Fn*>(a))(); }, &fn);
  }
  // True when a Draw now would use the kept copy (or make it): the whole window is
  // drawn, unfaded and unshifted, on a driver with framebuffer objects.
  bool CanKeep() const;
  // The next Draw paints the layer again.
  void Invalidate() { m_valid = false; }
  // Frees the texture (the layer's screen is left).
  void Release();
  // The surface was reloaded on a new context: the old GL names are gone.
  int Reload(void* arg) override;

  // Kept layers on (the default) or off, for every layer: off, each is painted straight
  // to the window every frame (a driver whose framebuffer objects misbehave; the render
  // tests' reference frames).
  static void SetKeeping(bool on) { s_keeping = on; }

  // How many times the layer was painted into its copy (tests and benchmarks).
  int Paints() const { return m_paints; }
  // True when the last Draw copied the kept texture.
  bool LastDrawKept() const { return m_last_kept; }

 private:
  bool Prepare(int width, int height);
  void Copy(int width, int height) const;
  unsigned m_texture = 0;
  unsigned m_framebuffer = 0;
  int m_width = 0, m_height = 0;
  uint64_t m_key = 0;
  bool m_valid = false;
  bool m_registered = false;
  bool m_last_kept = false;
  int m_paints = 0;
  static inline bool s_keeping = true;
};
