// How much the program draws by what can be seen of its window, and the game logic
// keeping its sessions and timers going when it draws nothing.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "GameLogicFixture.h"
#include "GlobalFakes.h"
#include "TempFolders.h"
#include "app/FramePacing.h"
#include "app/GameAfterFrame.h"
#include "framework/FrameDemand.h"

using namespace testing_support;

namespace {

TEST(FramePacingTest, WhatCanBeSeenDecidesTheRate) {
  const struct {
    bool shown, focused;
    FramePacing::Level level;
    uint32_t interval;
  } cases[] = {
      {true, true, FramePacing::kFocused, 0},
      {true, false, FramePacing::kUnfocused, 100},
      {false, false, FramePacing::kHidden, FramePacing::kNever},
      // A minimised window may keep the focus on some desktops: still nothing to draw.
      {false, true, FramePacing::kHidden, FramePacing::kNever},
  };
  for (const auto& c : cases) {
    const FramePacing::Level level = FramePacing::LevelFor(c.shown, c.focused);
    EXPECT_EQ(level, c.level) << c.shown << c.focused;
    EXPECT_EQ(FramePacing::FrameIntervalMs(level), c.interval) << FramePacing::Name(level);
  }
}

// A message no global handler keeps: it goes on to the mode.
constexpr uint16_t kNoHandlerId = 0xFF00;

// A mode that says when its picture next changes (0, every frame, by default).
class StillMode : public RecordingMode {
 public:
  using RecordingMode::RecordingMode;
  uint32_t NextChangeInMs(uint32_t) override { return next_change; }
  uint32_t next_change = 0;
};

class PacedFramesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_fake_now = 1000;
    SetTickSource(&FakeNow);
    FrameDemand::Reset();
    SetSleepEnabled(false);
    logic = std::make_unique<GameLogic>();
    GameHooks h;
    h.screen = &screen;
    logic->SetHooks(h);
    logic->SetModes(&login, &lobby, &play);
    for (int i = 0; i < 4; ++i) logic->m_sessions[i] = sessions[i] = new FakeSession(i);
    ASSERT_EQ(logic->InitializeGame(nullptr, 1280, 720), 1);
    Frame();
    Frame();
    sessions[0]->connected = sessions[0]->logged_in = true;
    logic->SetNextMode(&lobby, -1);
    g_fake_now += 1;
    Frame();
    g_fake_now += 1;
    Frame();
    ASSERT_EQ(logic->CurrentMode(), &lobby);
  }
  void TearDown() override {
    logic.reset();
    FrameDemand::Reset();
    SetTickSource(nullptr);
    SetSleepEnabled(true);
  }
  void Frame() {
    logic->ProcessFrame();
    logic->RenderFrame();
  }
  // One second of passes 10 ms apart; returns the frames drawn.
  int OneSecond() {
    const int before = screen.begins;
    for (int i = 0; i < 100; ++i) {
      g_fake_now += 10;
      Frame();
    }
    return screen.begins - before;
  }

  TempFolders folders;
  RecordingScreen screen;
  RecordingMode login{GameMode::kModeLogin, "login"};
  StillMode lobby{GameMode::kModeLobby, "lobby"};
  RecordingMode play{GameMode::kModePlay, "play"};
  FakeSession* sessions[4] = {};
  std::unique_ptr<GameLogic> logic;
};

TEST_F(PacedFramesTest, FocusedUnfocusedAndHiddenDrawAtTheirRatesWhileTheFrameGoesOn) {
  logic->SetFrameInterval(FramePacing::FrameIntervalMs(FramePacing::kFocused));
  EXPECT_EQ(OneSecond(), 100);
  logic->SetFrameInterval(FramePacing::FrameIntervalMs(FramePacing::kUnfocused));
  EXPECT_EQ(OneSecond(), 10);

  logic->SetFrameInterval(FramePacing::FrameIntervalMs(FramePacing::kHidden));
  const int updates = lobby.Count("Update"), pumps = sessions[0]->pumps;
  EXPECT_EQ(OneSecond(), 0) << "nothing drawn while hidden";
  EXPECT_EQ(lobby.Count("Update") - updates, 100) << "the mode goes on";
  EXPECT_EQ(sessions[0]->pumps - pumps, 100) << "the session goes on being read";

  // Objects released for the end of a frame do not pile up while nothing is drawn.
  ZBObject* o = new ZBObject();
  o->Retain();
  o->Autorelease();
  Frame();
  EXPECT_EQ(o->RefCount(), 1) << "drained though no frame was drawn";
  o->Release();

  // Back in focus, the next pass draws at once.
  logic->SetFrameInterval(FramePacing::FrameIntervalMs(FramePacing::kFocused));
  const int before = screen.begins;
  g_fake_now += 10;
  Frame();
  EXPECT_EQ(screen.begins - before, 1);
}

TEST_F(PacedFramesTest, AStillScreenIsDrawnOnlyWhenSomethingMarksItOrMoves) {
  logic->SetFrameInterval(FramePacing::FrameIntervalMs(FramePacing::kFocused));
  lobby.next_change = FrameDemand::kNever;
  // The frame the last moving one asked for shows the screen at rest; then nothing.
  EXPECT_EQ(OneSecond(), 1);
  const int updates = lobby.Count("Update");
  EXPECT_EQ(OneSecond(), 0);
  EXPECT_EQ(lobby.Count("Update") - updates, 100) << "the frame's work goes on at every pass";
  g_fake_now += 10;
  EXPECT_EQ(logic->NextPassInMs(g_fake_now), FramePacing::kLongestWaitMs) << "the loop may wait";

  // Each kind of mark draws exactly one frame.
  const struct {
    const char* what;
    std::function<void()> mark;
  } marks[] = {
      {"a packet", [&] {
         Packet p(kNoHandlerId);
         logic->ProcessPacket(&p);
       }},
      {"pointer input", [&] { logic->OnPointerMove(5, 5); }},
      {"the back key", [&] { logic->OnBackKey(); }},
      {"work posted for after the frame", [&] { GameAfterFrame::Post([] {}); }},
      {"a new pace", [&] { logic->SetFrameInterval(FramePacing::FrameIntervalMs(FramePacing::kUnfocused)); }},
  };
  for (const auto& m : marks) {
    m.mark();
    EXPECT_EQ(logic->NextPassInMs(g_fake_now), 0u) << m.what;
    EXPECT_EQ(OneSecond(), 1) << m.what;
    GameAfterFrame::Run();
  }
}

TEST_F(PacedFramesTest, SomethingMovingIsDrawnWhenItChangesAndOnceMoreWhenItStops) {
  logic->SetFrameInterval(FramePacing::FrameIntervalMs(FramePacing::kFocused));
  // Changes every 300 ms: a frame then, and the loop may wait until it.
  lobby.next_change = 300;
  OneSecond();
  EXPECT_EQ(OneSecond(), 3);
  const int before = screen.begins;
  for (int i = 0; i < 40 && screen.begins == before; ++i) {
    g_fake_now += 10;
    Frame();
  }
  ASSERT_EQ(screen.begins, before + 1);
  EXPECT_EQ(logic->NextPassInMs(g_fake_now), FramePacing::kLongestWaitMs) << "300 ms away: the longest wait first";
  g_fake_now += 100;
  EXPECT_EQ(logic->NextPassInMs(g_fake_now), 200u);

  // Moving at every frame, then at rest: one frame shows it at rest, then none.
  lobby.next_change = 0;
  EXPECT_EQ(OneSecond(), 100);
  lobby.next_change = FrameDemand::kNever;
  EXPECT_EQ(OneSecond(), 1);
  EXPECT_EQ(OneSecond(), 0);
}

TEST_F(PacedFramesTest, OutOfFocusAChangeWaitsForTheReducedRate) {
  logic->SetFrameInterval(FramePacing::FrameIntervalMs(FramePacing::kUnfocused));
  lobby.next_change = FrameDemand::kNever;
  OneSecond();
  EXPECT_EQ(OneSecond(), 0);
  // A mark right after a drawn frame is drawn when the 100 ms interval allows.
  Packet p(kNoHandlerId);
  logic->ProcessPacket(&p);
  g_fake_now += 10;
  Frame();
  logic->ProcessPacket(&p);
  const uint32_t wait = logic->NextPassInMs(g_fake_now);
  EXPECT_GT(wait, 0u);
  EXPECT_LE(wait, FramePacing::kUnfocusedFrameMs);
  const int before = screen.begins;
  g_fake_now += wait;
  Frame();
  EXPECT_EQ(screen.begins - before, 1);
}

}  // namespace
