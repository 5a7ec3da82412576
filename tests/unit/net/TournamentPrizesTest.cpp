// The prize table: rows and shares by kind and pool, at the pool bands' edges, and the
// extra prize units of a sit-and-go.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "net/messages/VXTableRecords.h"
#include "net/messages/VXTournamentPrizes.h"

namespace {

struct RowsCase {
  int32_t kind;
  int64_t pool;
  int rows;
};

// Kind 0 has 14 rows up to a pool of 50000000, 24 rows up to 500000000 and 34 above that, with
// each edge in the lower band. Kind 1 has 4 rows, and kinds 2 and 7 have 2 whatever the pool. A
// negative kind has none.
TEST(TournamentPrizes, RowsFollowKindAndPoolBand) {
  const RowsCase cases[] = {
      {2, 0, 2},          {2, 900000000, 2},  {7, 1, 2},          {1, 1, 4},
      {1, 900000000, 4},  {0, 0, 14},         {0, 50000000, 14},  {0, 50000001, 24},
      {0, 500000000, 24}, {0, 500000001, 34}, {-1, 1000, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(VXTournamentPrizes::Rows(c.kind, c.pool), c.rows) << "kind " << c.kind << " pool " << c.pool;
}

struct ChipsCase {
  int32_t kind;
  int64_t pool;
  int rank;
  int64_t chips;
};

// Each share is a whole percentage of the pool, rounded down. In kind 0's middle band rank 2 gets
// 15 %, so a pool of 50000001 pays 7500000, and rank 1 gets 50 %, which is 25000000 once the half
// chip is dropped.
TEST(TournamentPrizes, SharesOfEachBandTruncatedToWholeChips) {
  const ChipsCase cases[] = {
      // Sit-and-go: 75 % and 25 %, nothing after.
      {2, 4000, 1, 3000},
      {2, 4000, 2, 1000},
      {2, 4000, 3, 0},
      {2, 3, 1, 2},  // 2.25 truncated
      {2, 3, 2, 0},  // 0.75 truncated
      // Up to 50 000 000 (edge included).
      {0, 50000000, 1, 25000000},
      {0, 50000000, 2, 12500000},
      {0, 50000000, 3, 5000000},
      {0, 50000000, 4, 2500000},
      {0, 50000000, 5, 500000},
      {0, 50000000, 14, 500000},
      {0, 50000000, 15, 0},
      // One chip above: the middle band.
      {0, 50000001, 1, 25000000},
      {0, 50000001, 2, 7500000},
      {0, 50000001, 24, 500000},
      {0, 50000001, 25, 0},
      // Above 500 000 000.
      {0, 500000000, 1, 250000000},
      {0, 500000001, 1, 200000000},
      {0, 500000001, 2, 75000000},
      {0, 500000001, 34, 5000000},
      {0, 500000001, 35, 0},
      // Kind 1 stops after rank 4.
      {1, 1000, 4, 50},
      {1, 1000, 5, 0},
      // Ranks outside the table, empty and negative pools.
      {0, 1000, 0, 0},
      {0, 1000, -3, 0},
      {0, 0, 1, 0},
      {2, -4000, 1, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(VXTournamentPrizes::Chips(c.kind, c.pool, c.rank), c.chips)
        << "kind " << c.kind << " pool " << c.pool << " rank " << c.rank;
}

TEST(TournamentPrizes, LargestPoolsDoNotOverflowAndNeverPayMoreThanThePool) {
  const int64_t huge = std::numeric_limits<int64_t>::max();
  // The expected value is pool / 100 * 40 plus the remainder's 40 %, because pool * 40 would
  // overflow int64. For the maximum that is 92233720368547758 * 40 + 7 * 40 / 100.
  EXPECT_EQ(VXTournamentPrizes::Chips(0, huge, 1), huge / 100 * 40 + (huge % 100) * 40 / 100);
  for (int32_t kind : {0, 1, 2}) {
    for (int64_t pool : {int64_t{1}, int64_t{99}, int64_t{4000}, int64_t{50000000}, int64_t{50000001},
                         int64_t{500000001}, huge}) {
      // Unpaid is what the rows leave of the pool; rounding down may leave a few chips, but the
      // result stays between zero and the pool.
      const int64_t unpaid = VXTournamentPrizes::Unpaid(kind, pool);
      EXPECT_GE(unpaid, 0) << "kind " << kind << " pool " << pool;
      EXPECT_LE(unpaid, pool);
    }
  }
  // The shares of each band: 100 % for kind 0's three bands and the sit-and-go, 90 % for kind 1.
  EXPECT_EQ(VXTournamentPrizes::Unpaid(0, 50000000), 0);
  EXPECT_EQ(VXTournamentPrizes::Unpaid(0, 500000000), 0);
  EXPECT_EQ(VXTournamentPrizes::Unpaid(0, 600000000), 0);
  EXPECT_EQ(VXTournamentPrizes::Unpaid(2, 4000), 0);
  // Kind 1's four shares add up to 90 %, so a pool of 1000 leaves 100 unpaid.
  EXPECT_EQ(VXTournamentPrizes::Unpaid(1, 1000), 100);
}

TEST(TournamentPrizes, SitAndGoExtraUnitsGoToTheWinners) {
  struct Case {
    int32_t kind, units;
    int32_t rank1, rank2, rank3;
  };
  // For kind 2, rank 2 gets one unit once there are at least three and rank 1 gets the rest, so 5
  // splits 4 and 1, while 2 goes wholly to rank 1. Other kinds, and counts at or below zero, give
  // none.
  const Case cases[] = {
      {2, 3, 2, 1, 0}, {2, 5, 4, 1, 0}, {2, 2, 2, 0, 0}, {2, 1, 1, 0, 0},
      {2, 0, 0, 0, 0}, {2, -4, 0, 0, 0}, {0, 5, 0, 0, 0}, {1, 3, 0, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VXTournamentPrizes::ExtraUnits(c.kind, c.units, 1), c.rank1) << c.kind << "/" << c.units;
    EXPECT_EQ(VXTournamentPrizes::ExtraUnits(c.kind, c.units, 2), c.rank2) << c.kind << "/" << c.units;
    EXPECT_EQ(VXTournamentPrizes::ExtraUnits(c.kind, c.units, 3), c.rank3) << c.kind << "/" << c.units;
  }
}

TEST(TournamentPrizes, ReadFromTheRecordsFields) {
  VXType_tournament_info t;
  t.SetKind(0);
  // The record overloads take the pool as an int64 at offset 96 and the units from offset 84.
  t.Put64(96, 50000001);
  t.Put(84, 3);
  EXPECT_EQ(VXTournamentPrizes::Rows(t), 24);
  EXPECT_EQ(VXTournamentPrizes::Chips(t, 2), 7500000);
  EXPECT_EQ(VXTournamentPrizes::ExtraUnits(t, 1), 0);  // units are for sit-and-go only
  // Kind 3 is handled like kind 2: two rows whatever the pool, and its 3 units split 2 and 1.
  t.SetKind(3);
  EXPECT_EQ(VXTournamentPrizes::Rows(t), 2);
  EXPECT_EQ(VXTournamentPrizes::ExtraUnits(t, 1), 2);
  EXPECT_EQ(VXTournamentPrizes::ExtraUnits(t, 2), 1);
}

}  // namespace
