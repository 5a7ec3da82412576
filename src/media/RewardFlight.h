#pragma once
#include <cstdint>

#include "media/GameNotify.h"
#include "ui/GLAnimation.h"

class GLTexture;

// A reward arriving: its icon appears small at the screen centre, grows, holds, then
// flies towards the balances shrinking, between two sparkles that turn half a circle in
// opposite directions, and vanishes. Three keyframe animations on the reward strip
// (day_bonus_prize.png: frames 2 and 3 the sparkles, the icon's own frame), in
// animation time units of 1/60 s. Main thread only (made by the notification layer).
class RewardFlight : public NotifyEffect {
 public:
  static constexpr double kSpeed = 0.06;     // animation units per millisecond
  static constexpr uint32_t kEndUnits = 110;  // the last key
  // The whole flight in milliseconds (rounded up).
  static constexpr uint32_t kLifeMs = static_cast<uint32_t>(kEndUnits / kSpeed) + 1;

  // `strip` may be null (nothing is drawn); the flight starts at tick `start`.
  RewardFlight(GLTexture* strip, int icon_frame, uint32_t start);

  bool Finished(uint32_t now) const override;
  void Draw(uint32_t now) override;

  // The five keys of the path; `turn` is the rotation reached at the end (degrees).
  static AnimationKey Key(int index, int frame, float turn);

 private:
  GLAnimation m_parts[3];
  uint32_t m_start;
  bool m_started = false;
};
