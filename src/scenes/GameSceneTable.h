#pragma once
// The fixed table of the 23 scenes, one row a scene: class name (also the prefix of each
// scene's log lines), whether the scene covers the whole 1280 x 720 surface, the popup
// area outside which a release closes a popup (inclusive bounds), the factory the scene
// manager builds it with (null for a scene not built yet), and the place of the web
// content's banners drawn over the scene (-1: none). The id is the row.
#include "app/VXSceneIds.h"

class GameScene;
using GameSceneFactory = GameScene* (*)();

struct GameSceneInfo {
  const char* class_name;
  int opaque;
  int has_popup_area;
  int left, top, right, bottom;
  GameSceneFactory make;
  int banner_place = -1;  // WebContentPlace, or -1

  bool InPopupArea(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

inline bool IsSceneId(int id) { return id >= 0 && id < kSceneCount; }

// The row of scene `id`, null outside 0 to 22.
const GameSceneInfo* SceneInfo(int id);
