// What asks the main loop for a frame, and the wake a waiting loop watches.
#include <gtest/gtest.h>
#include <poll.h>

#include <thread>

#include "framework/Clock.h"
#include "framework/FrameDemand.h"

namespace {

uint32_t g_now = 5000;
uint32_t Now() { return g_now; }

class FrameDemandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_now = 5000;
    SetTickSource(&Now);
    FrameDemand::Reset();
  }
  void TearDown() override {
    FrameDemand::Reset();
    SetTickSource(nullptr);
  }
  static bool WakeReadable() {
    pollfd p{FrameDemand::WakeHandle(), POLLIN, 0};
    return poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
  }
};

TEST_F(FrameDemandTest, TheEarliestTimeAskedHoldsUntilAFrameIsDrawn) {
  EXPECT_EQ(FrameDemand::DueIn(g_now), FrameDemand::kNever) << "nothing asked";
  FrameDemand::ChangeIn(400);
  FrameDemand::ChangeIn(FrameDemand::kNever);  // "nothing moves" asks for nothing
  FrameDemand::ChangeIn(150);
  FrameDemand::ChangeIn(300);
  EXPECT_EQ(FrameDemand::DueIn(g_now), 150u);
  // Passes without a frame keep the request; the time counts down and stays due.
  g_now += 100;
  EXPECT_EQ(FrameDemand::DueIn(g_now), 50u);
  g_now += 80;
  EXPECT_EQ(FrameDemand::DueIn(g_now), 0u);
  FrameDemand::FrameBegun();
  EXPECT_EQ(FrameDemand::DueIn(g_now), FrameDemand::kNever) << "consumed by the frame";
}

TEST_F(FrameDemandTest, TimesAcrossTheTickCounterWrapStayInOrder) {
  g_now = 0xFFFFFF00u;
  FrameDemand::ChangeIn(0x200);  // due after the counter wrapped
  FrameDemand::ChangeIn(0x80);   // before it: the earlier one
  EXPECT_EQ(FrameDemand::DueIn(g_now), 0x80u);
  g_now += 0x100;  // wrapped to 0
  EXPECT_EQ(FrameDemand::DueIn(g_now), 0u);
}

TEST_F(FrameDemandTest, DecorationsShareFramesOnTheirGridAndCountOnlyWhenAskedTo) {
  g_now = 5010;
  FrameDemand::AmbientIn(10);  // 5020, on to the grid at 5050
  EXPECT_EQ(FrameDemand::DueIn(g_now), 40u);
  EXPECT_EQ(FrameDemand::DueIn(g_now, false), FrameDemand::kNever) << "out of focus: decorations wait";
  {
    // Inside a decoration's scope an ordinary request is a decoration's too.
    const FrameDemand::AmbientScope decoration;
    FrameDemand::ChangeIn(25);  // 5035, on to 5050 as well
  }
  EXPECT_EQ(FrameDemand::DueIn(g_now, false), FrameDemand::kNever);
  FrameDemand::ChangeIn(100);  // outside the scope: a change of its own, in any state
  EXPECT_EQ(FrameDemand::DueIn(g_now, false), 100u);
  EXPECT_EQ(FrameDemand::DueIn(g_now), 40u);
}

TEST_F(FrameDemandTest, AnInvalidationFromAnotherThreadIsDueAtOnceAndWakesTheWait) {
  FrameDemand::ChangeIn(1000);
  EXPECT_FALSE(WakeReadable());
  std::thread worker([] { FrameDemand::Invalidate(); });
  worker.join();
  EXPECT_TRUE(WakeReadable());
  EXPECT_EQ(FrameDemand::DueIn(g_now), 0u);
  FrameDemand::ClearWake();
  EXPECT_FALSE(WakeReadable()) << "emptied after the wait";
  EXPECT_EQ(FrameDemand::DueIn(g_now), 0u) << "the mark itself stays until a frame is drawn";
  FrameDemand::FrameBegun();
  EXPECT_EQ(FrameDemand::DueIn(g_now), FrameDemand::kNever);
}

TEST_F(FrameDemandTest, AWakeRunsAPassWithoutAskingForAFrame) {
  FrameDemand::Wake();
  FrameDemand::Wake();  // one pending wake is enough
  EXPECT_TRUE(WakeReadable());
  EXPECT_EQ(FrameDemand::DueIn(g_now), FrameDemand::kNever);
  FrameDemand::ClearWake();
  EXPECT_FALSE(WakeReadable());
  // A wake after the wait was emptied is seen by the next wait.
  FrameDemand::Wake();
  EXPECT_TRUE(WakeReadable());
}

}  // namespace
