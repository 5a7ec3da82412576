#pragma once
// Owns the 24 scenes, one slot per scene id (VXSceneId). The scenes are created once at
// start-up and live until the program ends; a slot stays empty for a scene that is not
// built or whose creation failed, and every operation on an empty slot does nothing.
// Ids outside 0 to 23 are refused (logged) wherever they come in.
//
// The scenes are built from the scene table (GameSceneTable.cpp): each row names its
// scene's factory, so adding a scene is its file pair and one row.
//
// The manager is also the scene side of the game logic (ISceneHooks): global code
// shows and hides scenes and tells them their data changed through it. And it is the
// source the modes' scene layers (modes/GameSceneLayer.h) take their scenes from.
//
// Main thread only.
#include "app/GameHooks.h"
#include "framework/ZBObject.h"
#include "framework/ZBSingleton.h"
#include "scenes/GameScene.h"

class GameScene_manager : public ZBObject, public ZBSingleton<GameScene_manager>, public ISceneHooks {
 public:
  // Builds the scene of an id, or returns null for a scene not built yet (tests).
  using SceneFactory = GameScene* (*)(int id);

  GameScene_manager();
  ~GameScene_manager() override;

  static GameScene_manager* Get_Instance() { return Instance(); }

  // Constructs the scenes in the table's order (SceneCreateOrder), then creates
  // (Create (id, 0)) and starts each in id order. A scene whose Create fails is destroyed and its slot left empty.
  // Runs once; later calls return 1 at once. Returns 1.
  int Create_Scenes();
  // Destroys every scene and empties the slots.
  void Destroy_Scenes();

  // The scene of `id`; null for an empty slot, or for an id outside 0 to 23 (logged).
  GameScene* Scene(int id) const;
  // Tests build their own scenes; null restores the program's own.
  static void SetFactory(SceneFactory factory);

  // ISceneHooks
  bool IsSceneShown(int id) override;
  int ScenePage(int id) override;
  void ShowScene(int id, int param) override;
  void HideScene(int id) override;
  void Invalidate(int id, int reason) override;
  void GiveSubject(int id, const std::any& subject, bool show, int param) override;

  GameScene* m_scenes[kSceneCount] = {};

 private:
  static GameMode* LayerSource(int id);
  bool m_scenes_created = false;
};
