#pragma once
// One row of the mission scene: the mission's text with its goal, a progress bar with
// "[progress/goal]" (or the done text once the goal is reached) and the two reward
// amounts with their icons. Its texts are made when the row is made, not per frame.
//
// Main thread only.
#include <cstdint>
#include <string>

#include "app/GameSharedData.h"
#include "ui/GLScrollBoxItem.h"

class GLTexture;

class VXSItem_mission : public GLScrollBoxItem {
 public:
  static constexpr int kHeight = 120;

  struct Record {
    int type = 0;
    GameSharedData::MissionState state;
    GLTexture* plate = nullptr;  // the row's plate; may be null
    GLTexture* icons = nullptr;  // the small ruby and chip icons; may be null
  };

  explicit VXSItem_mission(const Record& record);

  int Draw() override;

  // The language message of a mission type's text (formatted with the goal).
  static int TextMessage(int type);
  // What the bar fills: progress / goal, within 0 to 1 (0 without a goal).
  static float Fill(const GameSharedData::MissionState& m);

  const Record record;
  const std::string text;      // the mission with its goal
  const std::string progress;  // "[progress/goal]" or the done text
  const std::string rewards[2];
};
