// The scene manager and the scene base: creation order and failures, refused ids, the
// 250 ms fade on a stepped clock, the tap outside a popup, the close button and its
// sound, and the layer a mode hosts (drawing order, the opaque short cut, which scene
// takes the pointer and Escape).
#include <algorithm>

#include "modes/GameSceneLayer.h"
#include "net/messages/VXTableRecords.h"
#include "unit/scenes/SceneTestSupport.h"

namespace scene_test {
namespace {

// Each ProbeScene the factory builds appends "<class> <call>" lines here. A test can then read
// back the order of Create and Draw calls across all scenes. SetUp empties it before each test.
std::vector<std::string> g_journal;
// Holds ids in the order the manager asks the factory for them, which is not id order; the first
// test checks the exact sequence.
std::vector<int> g_constructed;
// -1 matches no id, so by default every scene builds with both images present.
int g_failing_scene = -1;  // this scene's second button names an image that is not loaded

// This is the factory installed in SetUp; the manager calls it once per scene id and takes the
// returned pointer. Only the scene equal to g_failing_scene gets the unloaded image, so its Create
// fails while the others succeed.
GameScene* BuildProbe(int id) {
  g_constructed.push_back(id);
  auto* s = new ProbeScene(id, &g_journal);
  if (id == g_failing_scene) s->extra_image = "btn_square.png";
  return s;
}

class SceneManagerTest : public SceneFixture {
 protected:
  // The file-level globals outlive each test, so they are reset here. The factory is set before
  // CreateAll reaches the manager so that every built scene is a ProbeScene, which Probe relies
  // on.
  void SetUp() override {
    SceneFixture::SetUp();
    g_journal.clear();
    g_constructed.clear();
    g_failing_scene = -1;
    GameScene_manager::SetFactory(&BuildProbe);
  }
  // Create_Scenes returns 1 even when one scene fails (the shop test still passes this check) and
  // on a repeated call.
  GameScene_manager* CreateAll() {
    GameScene_manager* m = GameScene_manager::Get_Instance();
    EXPECT_EQ(m->Create_Scenes(), 1);
    return m;
  }
  // The static_cast holds only because the factory builds nothing but ProbeScene; an empty slot
  // comes back as null.
  ProbeScene* Probe(int id) { return static_cast<ProbeScene*>(GameScene_manager::Get_Instance()->Scene(id)); }
  // Creates the scenes and a mode's layer over them.
  template <size_t N>
  void CreateWithLayer(const int (&order)[N]) {
    CreateAll();
    layer.Init(order);
  }
  // A press and release through the layer at (x, y), then past the click interval.
  int TapTop(int x, int y) {
    // TouchDown and TouchUp share `result`, so it ends with whatever the release leaves. The 600
    // ms step passes the 500 ms click interval, so the next tap counts as a new click.
    int result = 0;
    layer.TouchDown(0, x, y, &result);
    layer.TouchUp(0, x, y, &result);
    Advance(600);
    return result;
  }
  // Shows a scene and lets its fade-in end.
  void ShowReady(int id) {
    // Show(1, 0) starts a 250 ms fade-in. The Update after exactly 250 ms is the one that reaches
    // OnOpened and makes the scene ready for input.
    Probe(id)->Show(1, 0);
    Advance(250);
    Probe(id)->Update();
  }

  GameSceneLayer layer;
};

TEST_F(SceneManagerTest, ScenesAreBuiltInTheFixedOrderThenCreatedAndStartedByIdOnce) {
  GameScene_manager* m = CreateAll();
  // Scenes are built in a fixed table order, not by id: 4 comes after 2, 8 before 7 and 6, and 3
  // after 16. Yet the Create calls checked below arrive in id order 0 to 23.
  EXPECT_EQ(g_constructed, std::vector<int>({0, 1, 2, 4, 5, 8, 7, 6, 9, 10, 11, 12, 13, 14, 15, 16, 3, 18, 17,
                                             19, 20, 21, 22, 23}));
  std::vector<std::string> creates;
  for (const std::string& line : g_journal)
    if (line.find(" Create(") != std::string::npos) creates.push_back(line);
  // Creates are counted from the journal because each scene writes one line per Create; 24 equals
  // kSceneCount.
  ASSERT_EQ(creates.size(), 24u);
  for (int id = 0; id < kSceneCount; ++id) {
    EXPECT_EQ(creates[id], std::string(SceneInfo(id)->class_name) + " Create(" + std::to_string(id) + ",0)");
    GameScene* s = m->Scene(id);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->scene_id, id);
    EXPECT_EQ(s->created, 1);
    // Every scene is started at the same instant because the stepped clock does not move during
    // Create_Scenes.
    EXPECT_EQ(s->start_time, g_fake_now);
    EXPECT_EQ(s->view_state, 0) << "a started scene stays hidden";
    EXPECT_EQ(s->opaque, SceneInfo(id)->opaque);
  }
  // A second call returns 1 and calls the factory no more times, so the constructed count stays at
  // 24.
  EXPECT_EQ(m->Create_Scenes(), 1);
  EXPECT_EQ(g_constructed.size(), 24u) << "a second call builds nothing";
}

TEST_F(SceneManagerTest, SceneWithAnImageThatCannotBeBoundIsNotCreatedAndItsSlotStaysEmpty) {
  // With btn_square.png marked unloaded, only the shop fails. Both its own error and the manager's
  // note that the slot stays empty are logged.
  SetImageLoaded("btn_square.png", false);
  g_failing_scene = kSceneShop;
  LogCapture log;
  GameScene_manager* m = CreateAll();
  EXPECT_EQ(m->Scene(kSceneShop), nullptr);
  EXPECT_TRUE(log.Has("[ERROR]: VXScene_shop::Create| image ./raw/btn_square.png cannot be bound: scene not created"));
  EXPECT_TRUE(log.Has("[ERROR]: GameScene_manager::Create_Scenes| VXScene_shop (scene 14) not created, its slot "
                      "stays empty"));
  for (int id = 0; id < kSceneCount; ++id) {
    if (id == kSceneShop) continue;
    EXPECT_NE(m->Scene(id), nullptr) << id;
  }
  // Callers of the empty slot do nothing.
  m->ShowScene(kSceneShop, 3);
  // Every manager entry point treats the null slot as absent: not shown, page -1, and the play
  // layer's count leaves the shop out.
  EXPECT_FALSE(m->IsSceneShown(kSceneShop));
  EXPECT_EQ(m->ScenePage(kSceneShop), -1);
  EXPECT_EQ(GameSceneLayer::Scene(kSceneShop), nullptr);
  layer.Init(kPlaySceneOrder);
  EXPECT_EQ(layer.Count(), 10) << "the play layer skips the missing shop";
}

TEST_F(SceneManagerTest, ASceneStandingAloneReleasesWhatItBuiltWhenAnImageIsMissing) {
  SetImageLoaded("btn_square.png", false);
  ProbeScene s(kSceneCoupon);
  s.extra_image = "btn_square.png";
  // Create on a scene standing alone returns 0 and undoes its partial build. The close button,
  // made before the second image failed, is released too, leaving zero widgets.
  EXPECT_EQ(s.Create(kSceneCoupon, 0), 0);
  EXPECT_EQ(s.created, 0);
  EXPECT_EQ(s.CloseButton(), nullptr) << "the close button made before the failure is gone too";
  EXPECT_EQ(s.WidgetCount(), 0);
  // The same scene with its images present is whole.
  s.extra_image = "btn_n_y.png";
  // The same object can be created again after a failure; with both images present it holds two
  // widgets and `other` is found.
  EXPECT_EQ(s.Create(kSceneCoupon, 0), 1);
  EXPECT_NE(s.CloseButton(), nullptr);
  EXPECT_NE(s.other, nullptr);
  EXPECT_EQ(s.WidgetCount(), 2);
}

// A subject handed through the manager reaches the scene of its id: told, the scene
// stays as it is; shown with it, the scene fades in.
TEST_F(SceneManagerTest, ASubjectReachesTheSceneOfItsIdAndShowsItWhenAsked) {
  GameScene_manager* m = CreateAll();
  VXType_tournament_info record;
  record.SetTournamentId(12);
  // TellScene hands over the record without showing the scene; ShowSceneWith hands it over and
  // starts the fade-in.
  TellScene<kScenePrizeInfo>(*m, record);
  EXPECT_FALSE(Probe(kScenePrizeInfo)->IsShow());
  ShowSceneWith<kScenePrizeInfo>(*m, record, 0);
  EXPECT_TRUE(Probe(kScenePrizeInfo)->IsShow());
  EXPECT_FALSE(Probe(kSceneTournamentInfo)->IsShow()) << "only the scene of the id";
  // kSceneCount is one past the last id, so the manager refuses it; the test only needs the call
  // to return.
  m->GiveSubject(kSceneCount, std::any(record), true, 0);  // refused, logged
}

TEST_F(SceneManagerTest, IdsOutsideTheTableAreRefused) {
  GameScene_manager* m = CreateAll();
  // -2147483647 - 1 spells INT_MIN without writing the literal 2147483648, which would not fit an
  // int before negation; 24 equals kSceneCount.
  for (int id : {-1, 24, 1000, -2147483647 - 1}) {
    LogCapture log;
    EXPECT_EQ(m->Scene(id), nullptr);
    EXPECT_TRUE(log.Has("[WARNING]: GameScene_manager::Scene| scene id " + std::to_string(id) + " refused"));
    // These calls on a refused id must do nothing, and the reads after them check that no state
    // changed.
    m->ShowScene(id, 0);
    m->HideScene(id);
    m->Invalidate(id, kChangeModel);
    EXPECT_FALSE(m->IsSceneShown(id));
    EXPECT_EQ(m->ScenePage(id), -1);
    EXPECT_EQ(GameSceneLayer::Scene(id), nullptr);
    EXPECT_FALSE(GameSceneLayer::ShowScene(id, 0));
  }
  const int bad[] = {kSceneRegist, 24, -1};
  // Init drops ids outside the table from the order, so only kSceneRegist is kept.
  layer.Init(bad);
  EXPECT_EQ(layer.Count(), 1);
  EXPECT_EQ(SceneInfo(24), nullptr);
  EXPECT_EQ(SceneInfo(-1), nullptr);
}

TEST_F(SceneManagerTest, FadeInThenInitThenFadeOutFollowTheClock) {
  CreateAll();
  ProbeScene* s = Probe(kSceneFriend);
  const uint32_t t0 = g_fake_now;
  // State 1 means shown and fading in; the page argument 3 is kept as ShowParam and reported by
  // ScenePage.
  s->Show(1, 3);
  EXPECT_EQ(s->view_state, 1);
  EXPECT_EQ(s->ShowParam(), 3);
  EXPECT_EQ(GameScene_manager::Get_Instance()->ScenePage(kSceneFriend), 3);
  EXPECT_TRUE(s->IsShow());
  EXPECT_FALSE(s->IsReady());
  // The fade is linear over 250 ms, so 125 ms after the change gives 0.5. Earlier clocks clamp to
  // 0 and later ones to 1.
  EXPECT_FLOAT_EQ(s->FadeProgress(t0 + 125), 0.5f);
  EXPECT_FLOAT_EQ(s->FadeProgress(t0 - 5), 0.0f) << "a clock before the change counts as no time";
  EXPECT_FLOAT_EQ(s->FadeProgress(t0 + 400), 1.0f);

  // At 249 ms the fade-in has not ended; at 250 it has, and OnOpened runs once however many
  // updates follow.
  Advance(249);
  s->Update();
  EXPECT_EQ(s->opened, 0);
  Advance(1);
  s->Update();
  s->Update();
  EXPECT_EQ(s->opened, 1) << "OnInit_Process once, at 250 ms";
  EXPECT_TRUE(s->IsReady());
  s->Show(1, 0);
  EXPECT_TRUE(s->IsReady()) << "showing a shown scene changes nothing";

  // Close moves the scene to state 2 (fading out), and a fading-out scene no longer counts as
  // shown.
  s->Close();
  EXPECT_EQ(s->view_state, 2);
  EXPECT_FALSE(s->IsShow());
  s->Show(0, 0);
  EXPECT_EQ(s->state_time, g_fake_now) << "hiding a fading scene does not restart the fade";
  // The fade-out also takes exactly 250 ms. At its end the state returns to 0, init_processed is
  // cleared and OnHidden runs once.
  Advance(249);
  s->Update();
  EXPECT_EQ(s->view_state, 2);
  Advance(1);
  s->Update();
  EXPECT_EQ(s->view_state, 0);
  EXPECT_EQ(s->init_processed, 0);
  EXPECT_EQ(s->hidden, 1);

  // Shown again during a fade-out: the fade-in restarts and the scene opens again.
  s->Show(1, 0);
  // This full show makes opened 2. Then Close and a Show 100 ms into the fade-out restart the
  // fade-in, so opened reaches 3 while hidden stays 1 because that fade-out never ended.
  Advance(250);
  s->Update();
  s->Close();
  Advance(100);
  s->Show(1, 1);
  EXPECT_EQ(s->view_state, 1);
  EXPECT_EQ(s->init_processed, 0);
  Advance(250);
  s->Update();
  EXPECT_EQ(s->opened, 3);
  EXPECT_EQ(s->hidden, 1);
}

TEST_F(SceneManagerTest, TheEndOfAFadeOutIsSeenOnceWhetherDrawOrUpdateReachesItFirst) {
  CreateAll();
  ProbeScene* s = Probe(kSceneRegist);
  ShowReady(kSceneRegist);
  s->Close();
  Advance(250);
  // Draw reads the clock too: 250 ms after Close it ends the fade-out itself. The Update after it
  // must not report a second end, so hidden stays 1.
  EXPECT_EQ(s->Draw(), 0);  // the frame draws before the next update sees the time
  EXPECT_EQ(s->view_state, 0);
  s->Update();
  EXPECT_EQ(s->hidden, 1);
  EXPECT_EQ(s->Draw(), 0) << "a hidden scene draws nothing";
}

TEST_F(SceneManagerTest, AReleaseOutsideAPopupClosesItOnlyAfterTheFirst250Ms) {
  CreateAll();
  struct Case {
    int id, x, y;
    uint32_t after_show;
    bool closes;
  };
  // Item list popup area: x 184-1096, y 31-689 (inclusive); the side panel: x 660-1280.
  const Case cases[] = {
      {kSceneItemMe, 100, 300, 250, false},  {kSceneItemMe, 100, 300, 251, true},
      {kSceneItemMe, 184, 31, 400, false},   {kSceneItemMe, 1096, 689, 400, false},
      {kSceneItemMe, 183, 300, 400, true},   {kSceneItemMe, 600, 690, 400, true},
      {kSceneSettingMain, 659, 300, 400, true}, {kSceneSettingMain, 660, 0, 400, false},
      {kSceneShop, 10, 10, 400, false},      {kSceneDayBonus, 10, 10, 400, false},
  };
  // Each case shows the scene, waits after_show ms and releases at (x, y). A popup closes only
  // after more than 250 ms (251 closes, 250 does not) and only outside its area, whose edges count
  // as inside. The shop and the day bonus never close this way.
  for (const Case& c : cases) {
    ProbeScene* s = Probe(c.id);
    s->Show(1, 0);
    Advance(c.after_show);
    s->Update();
    s->OnTouchUp(0, c.x, c.y);
    EXPECT_EQ(s->view_state, c.closes ? 2 : 1) << SceneInfo(c.id)->class_name << " at " << c.x << "," << c.y;
    // The scene is closed and faded out so that the next case starts hidden whatever this one did.
    s->Close();
    Advance(250);
    s->Update();
  }
}

TEST_F(SceneManagerTest, TheCloseButtonClosesWithTheClickSoundAndOtherButtonsReachTheScene) {
  CreateAll();
  ProbeScene* s = Probe(kSceneMission);
  ShowReady(kSceneMission);
  // The other button reaches OnClick: it counts one click and plays effect 2 once, while the scene
  // stays shown.
  s->Click(s->other);
  EXPECT_EQ(s->clicks, 1);
  EXPECT_EQ(ClickSounds(), 1);
  EXPECT_EQ(s->view_state, 1);
  Advance(600);  // buttons report one click per 500 ms
  // With effects off the hook plays nothing. The close button starts the fade-out and is not
  // passed to OnClick, so clicks stays 1.
  data->m_sound_on = 0;
  s->Click(s->CloseButton());
  EXPECT_EQ(ClickSounds(), 1) << "no sound with effects off";
  EXPECT_EQ(s->view_state, 2);
  EXPECT_EQ(s->clicks, 1);
}

TEST_F(SceneManagerTest, LayerDrawsInItsOrderAndAReadyOpaqueSceneCoversWhatIsUnderIt) {
  CreateWithLayer(kLobbySceneOrder);
  // The lobby order holds 19 scenes, the game scene first and the history scene last.
  ASSERT_EQ(layer.Count(), 19);
  EXPECT_EQ(layer.At(0), Probe(kSceneGame));
  EXPECT_EQ(layer.At(17), Probe(kSceneItemBuy));
  EXPECT_EQ(layer.At(18), Probe(kSceneHistory));

  Probe(kSceneShop)->Show(1, 0);      // opaque, fading in
  Probe(kSceneItemBuy)->Show(1, 0);   // popup over it
  // An opaque scene covers the mode only once it is ready, so CoversMode is false during its
  // fade-in.
  EXPECT_FALSE(layer.CoversMode()) << "during the fade-in the mode is still drawn";
  Advance(250);
  layer.Update();
  EXPECT_TRUE(layer.CoversMode());
  g_journal.clear();
  layer.Draw();
  // ProbeScene notes Draw before calling the base, so hidden scenes appear in the journal too.
  // Drawing starts at the ready opaque shop and runs up the layer order, skipping the six scenes
  // under it.
  EXPECT_EQ(g_journal, std::vector<std::string>({"VXScene_shop Draw", "VXScene_tournament_info Draw",
                                                 "VXScene_prize_info Draw", "VXScene_day_bonus Draw",
                                                 "VXScene_setting_main Draw", "VXScene_profile_me Draw",
                                                 "VXScene_profile_player Draw", "VXScene_item_me Draw",
                                                 "VXScene_coupon Draw", "VXScene_sms_view Draw",
                                                 "VXScene_send_gift Draw", "VXScene_item_buy Draw",
                                                 "VXScene_history Draw"}))
      << "nothing under the shop is drawn";
  // A closing shop is fading, so it stops covering at once and all 19 scenes are called again.
  Probe(kSceneShop)->Close();
  EXPECT_FALSE(layer.CoversMode());
  g_journal.clear();
  layer.Draw();
  EXPECT_EQ(g_journal.size(), 19u);
  EXPECT_EQ(g_journal.front(), "VXScene_game Draw");
}

TEST_F(SceneManagerTest, TheTopmostShownSceneAloneTakesThePointerAndEscape) {
  CreateWithLayer(kLobbySceneOrder);
  int result = 0;
  // With nothing shown, TouchDown returns false so the mode gets the event, and CloseTop has
  // nothing to close.
  EXPECT_FALSE(layer.TouchDown(0, 10, 10, &result)) << "no scene shown: the mode handles the event";
  EXPECT_FALSE(layer.CloseTop());

  ProbeScene* shop = Probe(kSceneShop);
  ProbeScene* buy = Probe(kSceneItemBuy);
  ShowReady(kSceneShop);
  // (701, 401) lies inside the other button placed at (700, 400), so the tap is a shop click and
  // TapTop yields 1.
  EXPECT_EQ(TapTop(701, 401), 1);
  EXPECT_EQ(shop->clicks, 1);

  // The item purchase shown last takes every event, also where the shop has a button.
  ShowReady(kSceneItemBuy);
  // The purchase popup is later in the layer order than the shop, so it is on top and takes the
  // tap even over the shop's button.
  TapTop(701, 401);
  EXPECT_EQ(buy->clicks, 1);
  EXPECT_EQ(shop->clicks, 1);
  EXPECT_EQ(layer.Top(), buy);

  // Escape closes the one on top, never the one under it.
  EXPECT_TRUE(layer.CloseTop());
  EXPECT_EQ(buy->view_state, 2);
  EXPECT_EQ(shop->view_state, 1);
  EXPECT_EQ(layer.Top(), shop) << "a fading scene no longer takes input";
  TapTop(701, 401);
  EXPECT_EQ(shop->clicks, 2);
  EXPECT_TRUE(layer.CloseTop());
  EXPECT_EQ(shop->view_state, 2);
  EXPECT_FALSE(layer.CloseTop());
}

TEST_F(SceneManagerTest, ASceneUnderTheTopOneDoesNotTakeInputWhenShownAfterIt) {
  CreateWithLayer(kLobbySceneOrder);
  ProbeScene* shop = Probe(kSceneShop);
  ProbeScene* buy = Probe(kSceneItemBuy);
  ShowReady(kSceneItemBuy);
  // The top is chosen by layer order, not by the order of showing, so the shop shown after the
  // popup still stays under it.
  ShowReady(kSceneShop);  // drawn under the purchase popup
  TapTop(701, 401);
  EXPECT_EQ(buy->clicks, 1);
  EXPECT_EQ(shop->clicks, 0);
  layer.CloseTop();
  EXPECT_EQ(buy->view_state, 2);
  EXPECT_EQ(shop->view_state, 1);
}

TEST_F(SceneManagerTest, HideAllFadesEveryShownSceneOut) {
  CreateWithLayer(kPlaySceneOrder);
  ShowReady(kSceneShop);
  ShowReady(kSceneTableEmotion);
  // HideAll starts fade-outs, which count as not shown at once; after 250 ms both scenes reach
  // state 0. A scene that was never shown gets no OnHidden.
  layer.HideAll();
  EXPECT_FALSE(layer.AnyShown());
  Advance(250);
  layer.Update();
  EXPECT_EQ(Probe(kSceneShop)->view_state, 0);
  EXPECT_EQ(Probe(kSceneTableEmotion)->view_state, 0);
  EXPECT_EQ(Probe(kSceneSettingPlay)->hidden, 0) << "a scene that was never shown is left alone";
}

TEST_F(SceneManagerTest, SceneHooksReachTheScenesOfTheirIds) {
  GameScene_manager* m = CreateAll();
  // Page 2 is reported while the scene is shown and -1 once it is hidden. The layer's static
  // ShowScene reaches the same manager.
  m->ShowScene(kSceneRanking, 2);
  EXPECT_TRUE(m->IsSceneShown(kSceneRanking));
  EXPECT_EQ(m->ScenePage(kSceneRanking), 2);
  EXPECT_FALSE(m->IsSceneShown(kSceneFriend));
  m->HideScene(kSceneRanking);
  EXPECT_FALSE(m->IsSceneShown(kSceneRanking));
  EXPECT_EQ(m->ScenePage(kSceneRanking), -1);
  EXPECT_TRUE(GameSceneLayer::ShowScene(kSceneCoupon, 0));
  EXPECT_TRUE(m->IsSceneShown(kSceneCoupon));
}

}  // namespace
}  // namespace scene_test
