/*
 * Drives GameLogic through its start-up states, mode changes, packet dispatch, input routing and
 * frame pacing against recording fakes. The tick source is replaced by the counter g_fake_now, so
 * each test decides when time moves. The fixture wires the recorders into GameHooks and hands
 * three recording modes to the logic. Tests then alternate Frame calls, clock steps and requests,
 * and read back the logic's public state and what each fake recorded. The last test checks the
 * base GameMode life cycle on its own, without the logic.
 */
#include <gtest/gtest.h>

#include <memory>

#include "GameLogicFixture.h"
#include "app/GameSharedData.h"

using namespace testing_support;

namespace {

class GameLogicTest : public ::testing::Test {
 protected:
  // Every test starts at fake time 1000 ms with sleeping off, so a frame returns at once instead
  // of waiting for real time.
  void SetUp() override {
    g_fake_now = 1000;
    SetTickSource(&FakeNow);
    SetSleepEnabled(false);
    logic = std::make_unique<GameLogic>();
    GameHooks h;
    h.screen = &screen;
    h.splash = &splash;
    h.notify = &notify;
    h.web_content = &web;
    h.sound = &sound;
    logic->SetHooks(h);
    logic->SetModes(&login, &lobby, &play);
  }
  // The logic is destroyed first; then the real tick source and sleeping are restored, so no later
  // test runs on the fake clock.
  void TearDown() override {
    logic.reset();
    SetTickSource(nullptr);
    SetSleepEnabled(true);
  }

  // Runs start-up until the login mode is current and initialised.
  void StartToLogin() {
    ASSERT_EQ(logic->InitializeGame(nullptr, 1280, 720), 1);
    Frame();  // state 1 -> 2: the loading picture frame
    Frame();  // stage 2, login requested
    Frame();  // login created and started
    // Mode initialisation waits until the clock is strictly past start time plus delay, so even
    // with delay 0 one millisecond has to pass.
    g_fake_now += 1;
    Frame();  // login initialised
    ASSERT_EQ(logic->CurrentMode(), &login);
    ASSERT_EQ(login.init_processed, 1);
  }
  // One whole frame, logic first and drawing second, which is the unit the frame comments in the
  // tests count by.
  void Frame() {
    logic->ProcessFrame();
    logic->RenderFrame();
  }

  // Their public flags, such as shared_images_ok, frame_due, consume and loading_active, steer
  // what the logic sees on its next call.
  RecordingScreen screen;
  RecordingSplash splash;
  RecordingLayer notify, web;
  RecordingSound sound;
  // Each mode keeps the calls it received as text, in order, for the tests to compare.
  RecordingMode login{GameMode::kModeLogin, "login"};
  RecordingMode lobby{GameMode::kModeLobby, "lobby"};
  RecordingMode play{GameMode::kModePlay, "play"};
  std::unique_ptr<GameLogic> logic;
};

// Start-up takes two frames. The first only draws the loading picture (state 1 to 2). The second
// runs stage 2, which marks the game initialised, sets network state 1 and moves to state 3.
TEST_F(GameLogicTest, StartUpDrawsTheLoadingPictureThenRequestsLogin) {
  EXPECT_EQ(logic->InitializeGame(nullptr, 1280, 720), 1);
  EXPECT_EQ(logic->m_state, 1);
  Frame();
  EXPECT_EQ(logic->m_state, 2);
  EXPECT_EQ(screen.loading_pictures, 1);
  EXPECT_EQ(logic->m_initialized, 0);
  Frame();
  EXPECT_EQ(logic->m_state, 3);
  EXPECT_EQ(logic->m_initialized, 1);
  EXPECT_EQ(logic->m_network_state, 1);
  // Stage 2 requests the login mode and the same frame carries the change out.
  EXPECT_EQ(logic->NextMode(), nullptr);
  EXPECT_EQ(logic->CurrentMode(), &login);
  // Create, Start, Show and the first Draw all arrive in the one frame that carries the change
  // out.
  EXPECT_EQ(login.calls, (std::vector<std::string>{"Create(0,0)", "Start", "Show(1)", "Draw"}));
}

// With shared_images_ok at 0, stage 2 fails on the second frame, so the state stays 2 and the
// loading picture is drawn again (two pictures after two frames). The third frame succeeds once
// the flag is back to 1.
TEST_F(GameLogicTest, FailedStageTwoIsRetriedOnTheNextFrame) {
  screen.shared_images_ok = 0;  // the first attempt fails
  ASSERT_EQ(logic->InitializeGame(nullptr, 1280, 720), 1);
  Frame();
  Frame();
  EXPECT_EQ(logic->m_state, 2);
  EXPECT_EQ(logic->m_initialized, 0);
  EXPECT_EQ(screen.loading_pictures, 2) << "the loading picture stays on screen";
  screen.shared_images_ok = 1;
  Frame();
  EXPECT_EQ(logic->m_state, 3);
}

// SetNextMode keeps only the latest request until the next frame, so lobby, requested first,
// receives no call at all.
TEST_F(GameLogicTest, TwoRequestsInOneFrameCreateOnlyTheLast) {
  StartToLogin();
  logic->SetNextMode(&lobby, 5);
  logic->SetNextMode(&play, 6);
  Frame();
  EXPECT_EQ(lobby.Count("Create(0,5)"), 0);
  EXPECT_TRUE(lobby.calls.empty());
  EXPECT_EQ(play.calls.front(), "Create(0,6)");
  EXPECT_EQ(login.Count("Cleanup"), 1);
  EXPECT_EQ(logic->CurrentMode(), &play);
}

// Asking for the mode already current is answered 1 but leaves nothing pending, so the mode is
// neither hidden nor cleaned up.
TEST_F(GameLogicTest, RequestingTheCurrentModeChangesNothing) {
  StartToLogin();
  login.calls.clear();
  EXPECT_EQ(logic->SetNextMode(&login, 3), 1);
  EXPECT_EQ(logic->NextMode(), nullptr);
  EXPECT_EQ(login.Count("Show(0)"), 0) << "not deactivated";
  EXPECT_EQ(login.IsShow(), 1);
  Frame();
  EXPECT_EQ(login.Count("Cleanup"), 0);
}

// OnInit_Process runs only once the clock is strictly greater than start time plus init_delay, and
// Update begins the frame after. Worked: with delay 50 and a start at t, nothing happens at t + 50
// and it runs at t + 51.
TEST_F(GameLogicTest, InitProcessWaitsUntilTheClockAdvancedPastTheDelay) {
  StartToLogin();
  logic->SetNextMode(&lobby, 0);
  Frame();  // lobby created and started at the current time
  ASSERT_EQ(lobby.Count("Start"), 1);
  Frame();  // same millisecond: delay 0 is not yet exceeded
  EXPECT_EQ(lobby.Count("OnInit_Process"), 0);
  g_fake_now += 1;
  Frame();
  EXPECT_EQ(lobby.Count("OnInit_Process"), 1);
  EXPECT_EQ(lobby.Count("Update"), 0);
  Frame();
  EXPECT_EQ(lobby.Count("Update"), 1);

  // A non-zero delay is honoured the same way (strictly greater).
  play.init_delay = 50;
  logic->SetNextMode(&play, 0);
  Frame();
  g_fake_now += 50;
  Frame();
  EXPECT_EQ(play.Count("OnInit_Process"), 0);
  g_fake_now += 1;
  Frame();
  EXPECT_EQ(play.Count("OnInit_Process"), 1);
}

// A failing Create is logged with ERROR instead of END. The mode still becomes current, but even
// 100 ms later it gets no Update, OnInit_Process or Draw.
TEST_F(GameLogicTest, FailedCreateKeepsTheModeCurrentButInert) {
  StartToLogin();
  LogCapture log;
  lobby.fail_create = true;
  logic->SetNextMode(&lobby, 0);
  Frame();
  EXPECT_TRUE(log.Has("this->m_mode_current->Create() ERROR"));
  EXPECT_FALSE(log.Has("this->m_mode_current->Create() END"));
  EXPECT_EQ(logic->CurrentMode(), &lobby);
  lobby.calls.clear();
  g_fake_now += 100;
  Frame();
  Frame();
  EXPECT_EQ(lobby.Count("Update"), 0);
  EXPECT_EQ(lobby.Count("OnInit_Process"), 0);
  EXPECT_EQ(lobby.Count("Draw"), 0);
}

// The capture starts after StartToLogin, so it holds exactly the old mode's Cleanup pair followed
// by the new mode's Create pair. The IsInit_Processed pair only appears after the clock moves.
TEST_F(GameLogicTest, ModeChangeLogsTheLifeCycle) {
  StartToLogin();
  LogCapture log;
  logic->SetNextMode(&lobby, 0);
  Frame();
  const std::vector<std::string> expected = {
      "this->m_mode_current->Cleanup() BEGIN", "this->m_mode_current->Cleanup() END",
      "this->m_mode_current->Create() BEGIN", "this->m_mode_current->Create() END"};
  EXPECT_EQ(log.lines, expected);
  g_fake_now += 1;
  Frame();
  EXPECT_TRUE(log.Has("this->m_mode_current->IsInit_Processed() BEGIN"));
  EXPECT_TRUE(log.Has("this->m_mode_current->IsInit_Processed() END"));
}

// Ids 160, 187 and 191 are answered 1 and never reach the mode. Any other id is handed to the
// current mode, and its answer (7 from the recording mode here) is returned.
TEST_F(GameLogicTest, PacketDispatch) {
  StartToLogin();
  struct Case {
    uint16_t id;
    int expected_result;
    bool reaches_mode;
  } cases[] = {
      {160, 1, false}, {187, 1, false}, {191, 1, false},  // consumed without effect
      {240, 7, true},  {999, 7, true},                     // unknown ids go to the mode
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    login.calls.clear();
    Packet p(c.id);
    EXPECT_EQ(logic->ProcessPacket(&p), c.expected_result);
    EXPECT_EQ(login.Count("OnPacket(" + std::to_string(c.id) + ")"), c.reaches_mode ? 1 : 0);
  }
}

// With no mode current yet, an id that would otherwise go to the mode is answered 1.
TEST_F(GameLogicTest, PacketWithoutCurrentModeIsAnsweredWithOne) {
  Packet p(240);
  EXPECT_EQ(logic->ProcessPacket(&p), 1);
}

// Coordinates are multiplied by the screen scale and truncated: 101 x 0.5 = 50.5 gives 50, and 100
// / 3 gives 33. The move and wheel below map 20, 30 to 10, 10. The notification layer is offered
// each event before the mode and keeps any it consumes.
TEST_F(GameLogicTest, PointerInputIsScaledAndOfferedLayerByLayer) {
  StartToLogin();
  screen.scale_x = 0.5f;
  screen.scale_y = 1.0f / 3.0f;
  login.calls.clear();
  EXPECT_EQ(logic->OnPointerDown(1, 101, 100), 1);
  EXPECT_EQ(login.calls.back(), "Down(1,50,33)") << "scaled and truncated";
  EXPECT_EQ(logic->m_pointer_x, 50);
  EXPECT_EQ(logic->m_pointer_y, 33);
  EXPECT_TRUE(web.seen.empty()) << "web banners take input only in the lobby";
  EXPECT_EQ(notify.seen, std::vector<std::string>{"down"});

  notify.consume = true;
  login.calls.clear();
  EXPECT_EQ(logic->OnPointerUp(0, 10, 10), 1);
  EXPECT_TRUE(login.calls.empty()) << "the notification layer took it";
  notify.consume = false;

  logic->OnPointerMove(20, 30);
  EXPECT_EQ(login.calls.back(), "Move(0,10,10)");
  logic->OnPointerWheel(-40, 20, 30);
  EXPECT_EQ(login.calls.back(), "Wheel(-40,10,10)");
}

// In the lobby, down, up and move go first to the web layer, which keeps them here by consuming.
// The wheel skips the web layer and reaches the lobby.
TEST_F(GameLogicTest, LobbyOffersPointerToWebBannersFirstButNotTheWheel) {
  StartToLogin();
  logic->SetNextMode(&lobby, 0);
  Frame();
  g_fake_now += 1;
  Frame();
  web.consume = true;
  lobby.calls.clear();
  logic->OnPointerDown(0, 5, 5);
  logic->OnPointerUp(0, 5, 5);
  logic->OnPointerMove(5, 5);
  logic->OnPointerWheel(40, 5, 5);
  EXPECT_EQ(web.seen, (std::vector<std::string>{"down", "up", "move"}));
  EXPECT_EQ(lobby.calls, std::vector<std::string>{"Wheel(40,5,5)"});
}

// OnPointerDown answers 0 and dispatches nothing in four cases: before any mode started, while the
// splash's loading indicator is up (the back key is then silent too), while the current mode is
// hidden by a pending change, and while the new mode is created but not yet initialised.
TEST_F(GameLogicTest, InputIsDroppedWhileBusyOrBeforeTheModeIsReady) {
  // Before the modes have started nothing is dispatched.
  EXPECT_EQ(logic->OnPointerDown(0, 1, 1), 0);
  StartToLogin();
  login.calls.clear();
  splash.loading_active = true;
  EXPECT_EQ(logic->OnPointerDown(0, 1, 1), 0);
  logic->OnBackKey();
  EXPECT_TRUE(login.calls.empty());
  EXPECT_TRUE(sound.effects.empty());
  splash.loading_active = false;

  // A hidden mode (being replaced) gets no input even before its Cleanup.
  logic->SetNextMode(&lobby, 0);
  login.calls.clear();
  EXPECT_EQ(logic->OnPointerDown(0, 1, 1), 0);
  EXPECT_TRUE(login.calls.empty());
  // The new mode gets none until it is initialised.
  Frame();
  EXPECT_EQ(logic->OnPointerDown(0, 1, 1), 0);
  EXPECT_EQ(lobby.Count("Down(0,1,1)"), 0);
}

// Each back key plays effect 2 first, even when the notification layer then takes the key and the
// mode gets no Close. With m_sound_on at 0 the effect is skipped; the flag lives in the shared
// singleton, so the test restores it.
TEST_F(GameLogicTest, BackKeyPlaysTheClickAndClosesUnlessANoticeTakesIt) {
  StartToLogin();
  login.calls.clear();
  notify.consume = true;
  logic->OnBackKey();
  EXPECT_EQ(login.Count("Close"), 0);
  notify.consume = false;
  logic->OnBackKey();
  EXPECT_EQ(login.Count("Close"), 1);
  EXPECT_EQ(sound.effects, (std::vector<int>{2, 2}));
  GameSharedData::Instance()->m_sound_on = 0;
  logic->OnBackKey();
  EXPECT_EQ(sound.effects.size(), 2u);
  GameSharedData::Instance()->m_sound_on = 1;
}

// The fixture never connects a session, so every mode except login draws the disconnected banner
// and is told OnConnectionLost(0). On the 1280 x 720 screen the banner spans 440 to 840, leaving
// 440 on each side, and is 595 - 560 = 35 high.
TEST_F(GameLogicTest, DisconnectedBannerOutsideLoginOnly) {
  StartToLogin();
  EXPECT_EQ(screen.round_rects, 0) << "never in the login mode";
  logic->SetNextMode(&lobby, 0);
  Frame();
  EXPECT_EQ(screen.round_rects, 1);
  EXPECT_EQ(lobby.Count("OnConnectionLost(0)"), 1);
  EXPECT_FLOAT_EQ(screen.last_rect[0], 440);
  EXPECT_FLOAT_EQ(screen.last_rect[1], 560);
  EXPECT_FLOAT_EQ(screen.last_rect[2], 840);
  EXPECT_FLOAT_EQ(screen.last_rect[3], 595);
  EXPECT_FLOAT_EQ(screen.last_radius, 10);
  EXPECT_EQ(screen.last_segments, 20);
  EXPECT_NEAR(screen.last_fill.r, 74 / 255.0, 1e-6);
  EXPECT_NEAR(screen.last_fill.a, 220 / 255.0, 1e-6);
  EXPECT_NEAR(screen.last_border.g, 56 / 255.0, 1e-6);

  // Not while the connecting indicator is up.
  splash.loading_active = true;
  // While the loading indicator is up, the splash overlay is drawn and the banner is not.
  Frame();
  EXPECT_EQ(screen.round_rects, 1);
  EXPECT_EQ(splash.overlays, 1);
}

// Rendering begins only when the screen reports a frame due and the splash is not shown. Each
// BeginFrame is matched by an end.
TEST_F(GameLogicTest, RenderIsPacedAndSkippedUnderTheSplash) {
  StartToLogin();
  int begins = screen.begins;
  screen.frame_due = false;
  Frame();
  EXPECT_EQ(screen.begins, begins);
  screen.frame_due = true;
  splash.splash_shown = true;
  Frame();
  EXPECT_EQ(screen.begins, begins);
  splash.splash_shown = false;
  Frame();
  EXPECT_EQ(screen.begins, begins + 1);
  EXPECT_EQ(screen.ends, screen.begins);
}

// A second InitializeGame once running only reloads the surface and leaves the state at 3, so
// start-up is not repeated.
TEST_F(GameLogicTest, ReinitialisingAfterStartUpReloadsTheSurface) {
  StartToLogin();
  LogCapture log;
  EXPECT_EQ(logic->InitializeGame(nullptr, 1280, 720), 1);
  EXPECT_TRUE(log.Has("GameLogic::InitializeGame ReloadSurface"));
  EXPECT_EQ(logic->m_state, 3);
}

// Start stamps the fake tick 500. IsReady needs both Start and OnInit_Process. A hidden mode stays
// created, and only Cleanup clears created and init_processed.
TEST(GameModeBase, LifeCycleDefaults) {
  g_fake_now = 500;
  SetTickSource(&FakeNow);
  GameMode m;
  EXPECT_EQ(m.Create(4, 5), 1);
  EXPECT_EQ(m.created, 1);
  EXPECT_EQ(m.IsReady(), 0);
  m.Start();
  EXPECT_EQ(m.start_time, 500u);
  EXPECT_EQ(m.IsShow(), 1);
  EXPECT_EQ(m.IsReady(), 0) << "not ready until initialised";
  m.OnInit_Process();
  EXPECT_EQ(m.IsReady(), 1);
  Packet p(300);
  EXPECT_EQ(m.OnPacket(&p), 0);
  m.Show(0, 0);
  EXPECT_EQ(m.IsShow(), 0);
  EXPECT_EQ(m.created, 1);
  m.Cleanup();
  EXPECT_EQ(m.created, 0);
  EXPECT_EQ(m.init_processed, 0);
  SetTickSource(nullptr);
}

}  // namespace
