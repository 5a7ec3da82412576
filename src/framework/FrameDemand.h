#pragma once
#include <cstdint>

// When the main loop next has to draw, and what wakes it while it waits.
//
// The loop draws a frame only when something asked for one, and otherwise blocks until
// the next window event, socket data, a wake from another thread or the next due time.
// Three kinds of requests reach it here:
// - Invalidate (any thread): the picture changed (input, a packet, a model change, a
//   worker's result). The next pass draws, and a loop that waits wakes at once.
// - ChangeIn / Animating (main thread, usually while drawing): something on the screen
//   moves by itself and next looks different `ms` from now (0: at the next frame). A
//   thing that keeps moving asks again each time it is drawn; the times asked since the
//   last drawn frame are kept until a frame is drawn, so an undrawn pass loses nothing.
// - AmbientIn (main thread, while drawing): a decoration (drifting clouds, a twinkle)
//   next moves `ms` from now. Asked like ChangeIn, but only while the window is in
//   focus: out of focus the decorations hold still and draw no frames.
// - Wake (any thread): work waits for a pass (a job to start, a result to deliver);
//   the loop runs a pass soon but draws only when the pass asks for a frame.
// The loop's side: DueIn says how long until a frame is wanted, FrameBegun consumes the
// requests when one is drawn, WakeHandle and ClearWake are the descriptor a waiting loop
// watches for the wakes of other threads.
class FrameDemand {
 public:
  static constexpr uint32_t kNever = 0xFFFFFFFFu;
  // The decorations' frames fall on multiples of this (at most 20 a second).
  static constexpr uint32_t kAmbientGridMs = 50;

  static void Invalidate();
  static void Wake();
  static void ChangeIn(uint32_t ms);
  static void Animating() { ChangeIn(0); }
  static void AmbientIn(uint32_t ms);
  // While one lives, what is drawn asks as a decoration: ChangeIn counts as AmbientIn.
  // Main thread.
  class AmbientScope {
   public:
    AmbientScope();
    ~AmbientScope();
    AmbientScope(const AmbientScope&) = delete;
    AmbientScope& operator=(const AmbientScope&) = delete;
  };

  // Milliseconds from `now` until a frame is wanted: 0 when one is wanted now (dirty or
  // due), kNever when nothing asked; the decorations' times count with `ambient`.
  // Main thread.
  static uint32_t DueIn(uint32_t now, bool ambient = true);
  // A frame is drawn now: the dirty mark and the times asked so far are consumed (what
  // is drawn in it asks again). Main thread.
  static void FrameBegun();
  // Readable while a wake (or an invalidation from another thread) is pending; -1 when
  // the system gave no descriptor (the loop then cannot block on it).
  static int WakeHandle();
  // Empties the wake descriptor; called by the loop after a wait. Main thread.
  static void ClearWake();
  // Forgets every request (tests). Main thread.
  static void Reset();
};
