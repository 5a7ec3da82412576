/*
 * Draws the lobby's header, carousel and decoration offscreen and checks chosen pixels of the
 * read-back frame against expected colours. The LobbyRender fixture initialises the surface from
 * the font folder, resets the shared data and sets the nickname before each test, and resets the
 * data again afterwards. The kit tests load the generated art and skip when it is not loaded. Each
 * picture is taken between BeginFrame and Read, so a frame holds only what was drawn in between.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "app/GameSharedData.h"
#include "framework/Clock.h"
#include "framework/StringUtil.h"
#include "gfx/GLStaticLayer.h"
#include "gfx/GLSurface.h"
#include "modes/lobby/GameModeLobby.h"
#include "render/SharedImageKit.h"
#include "render/TexRenderEnv.h"

namespace {

using texrender::Frame;

// True when each of the first three channels is within tol of the target; with the default 12,
// (10,125,190) matches (5,120,193).
bool Near(const uint8_t* p, int r, int g, int b, int tol = 12) {
  return std::abs(p[0] - r) <= tol && std::abs(p[1] - g) <= tol && std::abs(p[2] - b) <= tol;
}
// All three channels above 200, so near-white glyph pixels count as well as pure white.
bool White(const uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; }

// The right-most column in [x0, x1) of rows [y0, y1) that holds a white pixel; -1 none.
int RightmostWhite(const Frame& f, int x0, int x1, int y0, int y1) {
  // Columns are scanned from the right, each from the top, so the first hit is the right-most
  // column that holds white.
  for (int x = x1 - 1; x >= x0; --x)
    for (int y = y0; y < y1; ++y)
      if (White(f.At(x, y))) return x;
  return -1;
}

class LobbyRender : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!texrender::EnsureContext()) GTEST_SKIP() << "no GL context on the offscreen driver";
    texrender::InFolder(texrender::FontFolder(), [] { GLSurface::Instance()->Initialize(0, nullptr); });
    data = GameSharedData::Instance();
    data->ResetDefaults();
    CopyFixedText(reinterpret_cast<char*>(data->m_user_info + kUserNickname), 50, "Somchai");
  }
  void TearDown() override {
    if (data) data->ResetDefaults();
  }
  // A fresh frame for each call, so an earlier header cannot show through the next one.
  Frame DrawHeader() {
    texrender::BeginFrame();
    lobby.DrawHeader();
    return texrender::Read();
  }

  GameSharedData* data = nullptr;
  GameModeLobby lobby;
};

TEST_F(LobbyRender, HeaderShowsTheLevelBadgeAndTheExperienceBarAtItsFraction) {
  data->SetUser32(kUserLevel, 0);
  data->SetUser32(kUserExperience, 250);  // half of level 0's 500: 81 of 163 units
  const Frame f = DrawHeader();
  texrender::SavePng(f, texrender::OutDir() + "/lobby_header.png", 0, 0, 1280, 130);

  // The badge's blue at a point left of its digit.
  EXPECT_TRUE(Near(f.At(152, 50), 5, 120, 193)) << "the badge's plate";
  bool digit = false;
  for (int y = 46; y < 68 && !digit; ++y)
    for (int x = 160; x < 186 && !digit; ++x) digit = White(f.At(x, y));
  EXPECT_TRUE(digit) << "the shown level is drawn in the badge";

  EXPECT_TRUE(Near(f.At(210, 56), 255, 255, 0)) << "the bar right of the badge";
  EXPECT_TRUE(Near(f.At(256, 56), 255, 255, 0)) << "the bar reaches 178 + 81";
  // 263 lies past 259, the bar's end at 178 + 81, so the track's blue shows there.
  EXPECT_TRUE(Near(f.At(263, 56), 5, 120, 193)) << "the track beyond the bar";
  EXPECT_TRUE(Near(f.At(338, 56), 5, 120, 193)) << "the end of the track";

  // A player at the last level sees the whole bar; a negative level counts as level 0.
  data->SetUser32(kUserLevel, 60);
  data->SetUser32(kUserExperience, 1);
  Frame full = DrawHeader();
  EXPECT_TRUE(Near(full.At(338, 56), 255, 255, 0));
  // A level of -40 must draw exactly as level 0 does, so the same two points as in the first case
  // are checked.
  data->SetUser32(kUserLevel, -40);
  data->SetUser32(kUserExperience, 250);
  Frame negative = DrawHeader();
  EXPECT_TRUE(Near(negative.At(256, 56), 255, 255, 0));
  EXPECT_TRUE(Near(negative.At(263, 56), 5, 120, 193));
}

TEST_F(LobbyRender, ChipsAreRightAlignedWhateverTheirLength) {
  int right_edges[2] = {};
  int left_edges[2] = {};
  const int64_t amounts[2] = {9876543210LL, 7};
  for (int i = 0; i < 2; ++i) {
    data->SetUser64(kUserChips, amounts[i]);
    const Frame f = DrawHeader();
    if (i == 0) texrender::SavePng(f, texrender::OutDir() + "/lobby_chips.png", 440, 10, 680, 60);
    // The band x 460..700, y 20..52 holds the chips text.
    right_edges[i] = RightmostWhite(f, 460, 700, 20, 52);
    left_edges[i] = -1;
    // Left edge: the first column from the left with white; the break only leaves the row loop,
    // and the outer loop stops through its left_edges[i] < 0 test.
    for (int x = 460; x < 700 && left_edges[i] < 0; ++x)
      for (int y = 20; y < 52; ++y)
        if (White(f.At(x, y))) {
          left_edges[i] = x;
          break;
        }
  }
  for (int i = 0; i < 2; ++i) {
    // Both amounts must end in the same 10-unit window, which is what right alignment keeps.
    EXPECT_LE(right_edges[i], 645) << amounts[i];
    EXPECT_GE(right_edges[i], 636) << amounts[i];
  }
  // Ten digits against one: the long amount must start more than 80 units further left.
  EXPECT_LT(left_edges[0], left_edges[1] - 80) << "the long amount grows to the left";
}

TEST_F(LobbyRender, CarouselDrawsOnlyInsideItsClip) {
  // Five rows are written into the back buffer, each with a 12-byte id at byte 4 and an int64
  // chips value at byte 164 (150000, 300000, … 750000); Flip then makes them the rows that are
  // shown.
  auto& rows = data->m_list_a.Back();
  rows.assign(5, {});
  for (size_t i = 0; i < rows.size(); ++i) {
    std::memcpy(rows[i].data() + 4, "NV0000000001", 12);
    const int64_t chips = 150000 * static_cast<int64_t>(i + 1);
    std::memcpy(rows[i].data() + 164, &chips, 8);
  }
  data->m_list_a.Flip();
  data->m_list_a.refresh_time = 4242;

  // Half way through a slide: the plates sit 180 units to the left of their places.
  const uint32_t now = GetTickMs();
  lobby.carousel.Reset(now - 4000);
  lobby.carousel.sliding = 1;
  lobby.carousel.slide_start = now - 250;
  texrender::BeginFrame();
  lobby.DrawCarousel(now);
  const Frame f = texrender::Read();
  texrender::SavePng(f, texrender::OutDir() + "/lobby_carousel.png", 700, 600, 580, 120);

  // One row across all the plates, checked from the left end of the clip to its right end.
  const int y = 692;
  EXPECT_TRUE(f.IsBlack(800, y)) << "entry 0 slid out on the left: clipped";
  EXPECT_TRUE(f.IsBlack(905, y)) << "the part of entry 1 left of the clip";
  EXPECT_TRUE(Near(f.At(915, y), 5, 120, 193)) << "the part of entry 1 inside the clip";
  EXPECT_TRUE(Near(f.At(1145, y), 5, 120, 193));
  EXPECT_TRUE(Near(f.At(1265, y), 5, 120, 193)) << "entry 4 coming in";
  EXPECT_TRUE(f.IsBlack(1275, y)) << "beyond the clip on the right";
  // The rows are emptied and flipped so that later tests start from an empty list.
  data->m_list_a.Back().clear();
  data->m_list_a.Flip();
}

// The decoration's still pictures with the kit's art: the tip bulb by the first game
// tile and the event ribbon in the sky are drawn where they stand.
TEST(LobbyKitRender, DecorationShowsTheTipBulbAndTheEventRibbon) {
  texrender::SharedImageKit kit;
  kit.Load();
  if (!kit.loaded) GTEST_SKIP() << "no GL context or no generated art in this build folder";
  GameSharedData::Instance()->ResetDefaults();
  GameModeLobby lobby;
  texrender::InFolder(kit.folder, [&] { ASSERT_EQ(lobby.LoadResources(), 1); });
  texrender::BeginFrame();
  lobby.Draw();
  const Frame f = texrender::Read();
  texrender::SavePng(f, texrender::OutDir() + "/lobby_decoration.png");
  // Counts the pixels of the box [x0,x1) × [y0,y1) that satisfy pred.
  auto count = [&f](int x0, int y0, int x1, int y1, auto pred) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += pred(f.At(x, y)) ? 1 : 0;
    return n;
  };
  auto yellow = [](const uint8_t* p) { return p[0] > 200 && p[1] > 180 && p[2] < 140; };
  auto red = [](const uint8_t* p) { return p[0] > 150 && p[1] < 90 && p[2] < 90; };
  const int tx = static_cast<int>(GameModeLobby::kTipX), ty = static_cast<int>(GameModeLobby::kTipY);
  // Over 150 yellow pixels in a 40 × 60 box placed at the tip constants.
  EXPECT_GT(count(tx, ty, tx + 40, ty + 60, yellow), 150) << "the tip bulb";
  const int ex = static_cast<int>(GameModeLobby::kEventX), ey = static_cast<int>(GameModeLobby::kEventY);
  EXPECT_GT(count(ex, ey, ex + 150, ey + 75, red), 500) << "the event ribbon";
  // The sky around them is not red or yellow: the pictures are where the constants say.
  EXPECT_EQ(count(ex - 120, ey, ex - 20, ey + 75, red), 0);
  lobby.ReleaseResources();
  GameSharedData::Instance()->ResetDefaults();
}

// A tick that only the test advances, so both draws of a step see the same time.
uint32_t g_lobby_tick = 0;
uint32_t LobbyTick() { return g_lobby_tick; }

// The sky and the bottom bar are kept painted between frames: the lobby drawn over the
// kept layer equals the lobby painted whole while the clouds and lights move.
TEST(LobbyKitRender, KeptBackgroundEqualsTheBackgroundPaintedWhole) {
  texrender::SharedImageKit kit;
  kit.Load();
  if (!kit.loaded) GTEST_SKIP() << "no GL context or no generated art in this build folder";
  GameSharedData::Instance()->ResetDefaults();
  GameModeLobby lobby;
  texrender::InFolder(kit.folder, [&] { ASSERT_EQ(lobby.LoadResources(), 1); });
  g_lobby_tick = GetTickMs();
  // GetTickMs now returns g_lobby_tick; it is reset to nullptr at the end so that later tests use
  // the real clock.
  SetTickSource(LobbyTick);
  for (int step = 0; step < 4; ++step) {
    g_lobby_tick += 2700;  // the clouds cross the sky, the lights rise and fall
    // With keeping off the whole background is painted; with keeping on the lobby is drawn over
    // the kept layer, and the two frames must match.
    GLStaticLayer::SetKeeping(false);
    texrender::BeginFrame();
    lobby.Draw();
    const Frame whole = texrender::Read();
    GLStaticLayer::SetKeeping(true);
    texrender::BeginFrame();
    lobby.Draw();
    const Frame kept = texrender::Read();
    int differ = 0, first = -1;
    for (size_t i = 0; i < whole.px.size(); i += 4)
      if (std::memcmp(&whole.px[i], &kept.px[i], 3) != 0 && differ++ == 0) first = static_cast<int>(i / 4);
    // The pixel index is split into x and y by the frame width kW.
    EXPECT_EQ(0, differ) << "step " << step << ", first at (" << first % texrender::kW << "," << first / texrender::kW
                         << ")";
  }
  SetTickSource(nullptr);
  lobby.ReleaseResources();
  GameSharedData::Instance()->ResetDefaults();
}

}  // namespace
