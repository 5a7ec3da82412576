// The tournament cards drawn in their sideways list: one card per 370 units from the
// list's start, the band of a sit-and-go teal and of a scheduled event purple, a full
// card dimmed, the sit-and-go's fill bar as long as its share of places, and the state
// label only where there is a state to tell.
#include <gtest/gtest.h>

#include <string>

#include "app/LanguageMessages.h"
#include "gfx/GLSurface.h"
#include "render/TexRenderEnv.h"
#include "scenes/VXButton_tm.h"
#include "ui/GLScrollBox.h"

namespace {

using texrender::Frame;

int Brightness(const uint8_t* p) { return p[0] + p[1] + p[2]; }
bool Green(const uint8_t* p) { return p[1] > 150 && p[0] < 170 && p[2] < 170 && p[1] > p[0] + 40; }

int Count(const Frame& f, int x0, int x1, int y0, int y1, bool (*lit)(const uint8_t*)) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += lit(f.At(x, y));
  return n;
}

VXTournamentEntry Entry(int32_t id, int32_t kind, int32_t entrants, bool registered) {
  VXType_tournament_info r;
  r.SetTournamentId(id);
  r.SetKind(kind);
  r.SetStatus(4);
  r.SetCapacity(4);
  r.SetEntrantsFirst(entrants);
  r.SetEntryFee(1000);
  r.SetPrizePool(1000 * entrants);
  return {r, registered};
}

class TournamentCardRender : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!texrender::EnsureContext()) GTEST_SKIP() << "no GL context on the offscreen driver";
    texrender::InFolder(texrender::FontFolder(), [] { GLSurface::Instance()->Initialize(0, nullptr); });
    ASSERT_NE(GLSurface::Instance()->Font(0), nullptr);
    InitLanguageMessages(kLanguageEditionThai);
  }
};

TEST_F(TournamentCardRender, CardsShowTheirKindFillAndState) {
  constexpr int kTop = 282, kStart = 28;
  GLScrollBox list;
  list.Setup(kStart, kTop, 1280, 590);
  list.SetVertical(0);
  list.AddItem(new VXButton_tm(Entry(1, 2, 2, true)));    // registered, half full
  list.AddItem(new VXButton_tm(Entry(2, 2, 4, false)));   // full: dimmed, "closed"
  list.AddItem(new VXButton_tm(Entry(3, 0, 1, false)));   // scheduled, open, no label

  texrender::BeginFrame();
  list.Draw();
  const Frame f = texrender::Read();
  texrender::SavePng(f, texrender::OutDir() + "/tournament_cards.png");

  // Cards one per 370 units: each plate starts 8 units into its slot.
  const int left[3] = {kStart + 8, kStart + 370 + 8, kStart + 740 + 8};
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(f.IsBlack(left[i] - 4, kTop + 150)) << "the gap before card " << i;
    EXPECT_FALSE(f.IsBlack(left[i] + 4, kTop + 26)) << "the band of card " << i;
  }
  // Bands: teal for the sit-and-go, purple for the scheduled event.
  const uint8_t* teal = f.At(left[0] + 4, kTop + 4);
  const uint8_t* purple = f.At(left[2] + 4, kTop + 4);
  EXPECT_GT(teal[1], teal[0] + 40);
  EXPECT_GT(purple[2], purple[1] + 40);
  EXPECT_GT(purple[0], purple[1]);
  // The full card is dimmed: its band is darker than the open card's.
  EXPECT_LT(Brightness(f.At(left[1] + 4, kTop + 4)), Brightness(teal) - 20);

  // Fill bar (176 units down, from 14 to 332 units in): half of it for 2 of 4 places.
  const int bar_y0 = kTop + 178, bar_y1 = kTop + 186;
  const int half = Count(f, left[0] + 14, left[0] + 332, bar_y0, bar_y1, Green);
  const int full = Count(f, left[1] + 14, left[1] + 332, bar_y0, bar_y1, Green);
  EXPECT_GT(half, 0);
  EXPECT_NEAR(static_cast<double>(half) / full, 0.5, 0.08);
  EXPECT_EQ(Count(f, left[2] + 14, left[2] + 332, bar_y0, bar_y1, Green), 0) << "no bar on a scheduled event";

  // The state label: "registered" on the first card, none on the open scheduled event.
  const int label_y0 = kTop + 255, label_y1 = kTop + 285;
  EXPECT_GT(Count(f, left[0], left[0] + 346, label_y0, label_y1, Green), 40);
  EXPECT_EQ(Count(f, left[2], left[2] + 346, label_y0, label_y1, Green), 0);
}

}  // namespace
