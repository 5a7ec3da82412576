#pragma once
// The mission bars a list scene shows above its list, one per mission type it names:
// the mission's text with its goal, a bar filled by progress / goal, and "%d / %d"
// (progress, goal) on the bar, or "COMPLETE" once the goal is reached. The room list
// shows the missions of normal play (play, win, dark knocks, wins in a row); the
// tournament list those of its own events (sit-and-go and scheduled games played).
//
// The progress is read from GameSharedData (GameSharedData::Mission) at every draw, and
// the texts are made again only when a progress or a goal changed, or the player chose
// another language, not every frame.
//
// Main thread only, like the scene that draws it.
#include <cstdint>
#include <string>
#include <vector>

#include "app/GameSharedData.h"

class VXMissionBars {
 public:
  // The bars' grid: bar i is drawn at (left + (i % columns) * column_step,
  // top + (i / columns) * row_step), `width` wide.
  struct Layout {
    int left = 0, top = 0;
    int width = 320;
    int columns = 1;
    int column_step = 345, row_step = 60;
  };
  VXMissionBars(std::vector<int> types, const Layout& layout);

  // What bar `index` shows: the mission's text, the text on its bar and how far it is
  // filled (0 to 1). Made again from the shared data when it changed.
  struct Bar {
    int type = 0;
    GameSharedData::MissionState state;
    std::string text;      // the mission with its goal
    std::string progress;  // "%d / %d" or "COMPLETE"
    float fill = 0.0f;
  };
  // Reads the missions at calendar time `now` (seconds); true when a text changed.
  bool Refresh(int64_t now);
  const std::vector<Bar>& Bars() const { return m_bars; }
  // The rectangle of bar `index` (its text above it).
  void BarRect(size_t index, int* left, int* top, int* right, int* bottom) const;

  // Refreshes with the clock and draws every bar; true when a text changed.
  bool Draw();
  // The bars as one line for the log: "type 2 0 / 3, type 4 COMPLETE".
  std::string Summary() const;

 private:
  Layout m_layout;
  std::vector<Bar> m_bars;
  bool m_made = false;
  int m_generation = 0;  // the message table's generation the texts were made at
};
