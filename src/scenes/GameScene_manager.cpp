/*
 * Fills the manager's slots from the table's factories, or from a factory set by tests, then
 * creates and starts each scene. Afterwards it hands the modes' scene layers a lookup into those
 * slots. Each ISceneHooks call resolves its id through Scene and does nothing for an empty slot or
 * a refused id.
 */
#include "scenes/GameScene_manager.h"

#include <new>

#include "framework/Log.h"
#include "modes/GameSceneLayer.h"
#include "scenes/VXScene_game.h"
#include "scenes/VXScene_regist.h"
#include "scenes/VXScene_setting_main.h"

namespace {

// The program's scenes: the factory of each scene's row in the scene table.
GameScene* BuildScene(int id) {
  const GameSceneInfo* info = SceneInfo(id);
  // Returns null when the id has no row or the row has no factory, and that slot stays empty.
  return info && info->make ? info->make() : nullptr;
}

// Shared by every manager instance, because SetFactory is static.
GameScene_manager::SceneFactory g_factory = nullptr;

}  // namespace

GameScene_manager::GameScene_manager() = default;

GameScene_manager::~GameScene_manager() { Destroy_Scenes(); }

void GameScene_manager::SetFactory(SceneFactory factory) { g_factory = factory; }

GameMode* GameScene_manager::LayerSource(int id) {
  // Scene layers may call this with no manager alive; it then returns null instead of failing.
  GameScene_manager* m = InstanceIfAny();
  return m ? m->Scene(id) : nullptr;
}

int GameScene_manager::Create_Scenes() {
  if (m_scenes_created) return 1;
  m_scenes_created = true;
  SceneFactory factory = g_factory ? g_factory : &BuildScene;
  // Every scene object is constructed before any Create runs, and the constructions follow the
  // table's built-after order.
  for (int id : SceneCreateOrder()) m_scenes[id] = factory(id);
  for (int id = 0; id < kSceneCount; ++id) {
    GameScene* scene = m_scenes[id];
    if (!scene) continue;
    // Create gets the scene's id, and scene_id is set only after Create succeeds.
    if (!scene->Create(id, 0)) {
      Log(LOG_FATAL, "[ERROR]: GameScene_manager::Create_Scenes| %s (scene %d) not created, its slot stays empty",
          scene->ClassName(), id);
      delete scene;
      m_scenes[id] = nullptr;
      continue;
    }
    scene->scene_id = id;
    scene->Start();
  }
  // Layers get the source only once every slot is final, so they never see a scene before it has
  // been started.
  GameSceneLayer::SetSceneSource(&GameScene_manager::LayerSource);
  return 1;
}

void GameScene_manager::Destroy_Scenes() {
  // Cleared first, so a layer cannot reach a scene while it is being deleted.
  GameSceneLayer::SetSceneSource(nullptr);
  for (GameScene*& scene : m_scenes) {
    delete scene;
    scene = nullptr;
  }
  // Resetting this flag lets a later Create_Scenes build the scenes again.
  m_scenes_created = false;
}

GameScene* GameScene_manager::Scene(int id) const {
  if (!IsSceneId(id)) {
    Log(LOG_WARNING, "[WARNING]: GameScene_manager::Scene| scene id %d refused", id);
    return nullptr;
  }
  return m_scenes[id];
}

bool GameScene_manager::IsSceneShown(int id) {
  GameScene* s = Scene(id);
  return s && s->IsShow();
}

int GameScene_manager::ScenePage(int id) {
  GameScene* s = Scene(id);
  // A hidden scene reports -1, whatever its last ShowParam was.
  return s && s->IsShow() ? s->ShowParam() : -1;
}

void GameScene_manager::ShowScene(int id, int param) {
  if (GameScene* s = Scene(id)) s->Show(1, param);
}

void GameScene_manager::HideScene(int id) {
  if (GameScene* s = Scene(id)) s->Show(0, 0);
}

void GameScene_manager::Invalidate(int id, int reason) {
  if (GameScene* s = Scene(id)) s->OnInvalidate(reason);
}

void GameScene_manager::GiveSubject(int id, const std::any& subject, bool show, int param) {
  if (GameScene* s = Scene(id)) s->TakeSubject(subject, show, param);
}
