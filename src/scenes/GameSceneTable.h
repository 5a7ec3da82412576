#pragma once
// The fixed table of the 24 scenes, one row a scene: class name (also the prefix of each
// scene's log lines), whether the scene covers the whole 1280 x 720 surface, the popup
// area outside which a release closes a popup (inclusive bounds), the factory the scene
// manager builds it with (null for a scene not built yet), and the place of the web
// content's banners drawn over the scene (-1: none), the modes whose scene layer holds the
// scene, and when it is constructed at start-up. The id is the row.
#include <array>

#include "app/VXSceneIds.h"

class GameScene;
using GameSceneFactory = GameScene* (*)();

// The modes that host a scene in their scene layer (the layer orders of
// modes/GameSceneLayer.h are checked against the rows at compile time).
enum SceneHost : unsigned { kHostLogin = 1u, kHostLobby = 2u, kHostPlay = 4u };

struct GameSceneInfo {
  const char* class_name;
  int opaque;
  int has_popup_area;
  int left, top, right, bottom;
  GameSceneFactory make;
  int banner_place = -1;  // WebContentPlace, or -1
  unsigned hosts = 0;     // SceneHost bits
  // The scene is constructed right after this one (-1: in id order).
  int built_after = -1;

  bool InPopupArea(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

inline bool IsSceneId(int id) { return id >= 0 && id < kSceneCount; }

// The row of scene `id`, null outside 0 to 23.
const GameSceneInfo* SceneInfo(int id);
// The order in which the scene manager constructs the scenes: id order, each scene a row
// builds after moved behind that one (every id once).
const std::array<int, kSceneCount>& SceneCreateOrder();
