#pragma once
#include <cstdint>

// How much the main loop draws, by what the player can see of the window:
// - in focus: at most 100 frames per second (RenderFrame's own cap);
// - shown but not in focus: at most 10 frames per second;
// - minimised or hidden: nothing is drawn.
// Within these bounds a frame is drawn only when something changed or moves (see
// FrameDemand and GameLogic::NextChangeInMs). Between two passes the loop waits for
// the next window event, socket data, a wake from a worker or the next due time, and
// at most kLongestWaitMs, so the frame's work (workers, timers, the mode's update, the
// sessions' pumps) goes on and the connection and the table keep running.
class FramePacing {
 public:
  enum Level : int32_t { kFocused = 0, kUnfocused = 1, kHidden = 2 };

  // Shortest time between two drawn frames; kNever for none.
  static constexpr uint32_t kNever = 0xFFFFFFFFu;
  static constexpr uint32_t kFocusedFrameMs = 0;  // only RenderFrame's 100 fps cap
  static constexpr uint32_t kUnfocusedFrameMs = 100;
  // The longest wait between two passes: what the frame's work checks by the clock
  // without asking for a wake (time-outs, retries) is looked at this often.
  static constexpr uint32_t kLongestWaitMs = 250;

  // `shown`: mapped and not minimised; `focused`: holds the keyboard focus.
  static Level LevelFor(bool shown, bool focused) {
    if (!shown) return kHidden;
    return focused ? kFocused : kUnfocused;
  }
  static uint32_t FrameIntervalMs(Level level) {
    switch (level) {
      case kFocused: return kFocusedFrameMs;
      case kUnfocused: return kUnfocusedFrameMs;
      default: return kNever;
    }
  }
  static const char* Name(Level level) {
    switch (level) {
      case kFocused: return "focused";
      case kUnfocused: return "not focused";
      default: return "hidden";
    }
  }
};
