#pragma once
// The missions (scene 6, full screen, lobby): the six play missions, each a row with its
// text and goal, its progress and its two rewards (VXSItem_mission), in the order play,
// win, dark knocks, wins in a row, sit-and-go, multi-table. Progress counts only while a
// mission is valid (GameSharedData::Mission); the rows are made again whenever the
// account block changes while the scene is shown (a round's result, a mission paid).
//
// The lobby's free-chips button and the room list's missions button open it
// (Show_Scene (kSceneMission, 0)).
//
// Main thread only.
#include <cstdint>

#include "scenes/GameScene.h"

class VXScene_mission : public GameScene {
 public:
  enum Control { kRows = 1, kTitleText };
  // The rows' mission types, top to bottom.
  static constexpr int kOrder[6] = {0, 1, 3, 5, 2, 4};

  VXScene_mission();

  // Makes the rows again from the shared data at calendar time `now` (seconds).
  void Fill(int64_t now);

  void OnInvalidate(int reason) override;

 protected:
  int BuildWidgets() override;
  void OnShown() override;

 private:
  void OnAccountChanged(Packet& packet);

  GLTexture* m_plate = nullptr;
  GLTexture* m_icons = nullptr;
};
