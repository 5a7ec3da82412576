/*
 * Rows bounds the table, Percent gives each rank's share only inside those rows, and Chips applies
 * that share to the pool. Unpaid adds Chips over every row and returns what truncation, or a table
 * that sums below 100 %, leaves over. The record overloads only pass the record's kind, pool and
 * units to the same functions.
 */
#include "net/messages/VXTournamentPrizes.h"

#include "net/messages/VXTableRecords.h"

namespace {

constexpr int32_t kFirstSitAndGoKind = 2;

bool IsSitAndGo(int32_t kind) { return kind >= kFirstSitAndGoKind; }

}  // namespace

int VXTournamentPrizes::Rows(int32_t kind, int64_t pool) {
  if (kind < 0) return 0;
  if (IsSitAndGo(kind)) return 2;
  if (kind == 1) return 4;
  if (pool <= kSmallPoolLimit) return 14;
  if (pool <= kLargePoolLimit) return 24;
  return 34;
}

// Percent checks the rank against Rows first, so a rank past the table gets 0 even though the
// switch's default would pay 1.
int VXTournamentPrizes::Percent(int32_t kind, int64_t pool, int rank) {
  if (rank < 1 || rank > Rows(kind, pool)) return 0;
  if (IsSitAndGo(kind)) return rank == 1 ? 75 : 25;
  switch (rank) {
    case 1:
      return pool > kLargePoolLimit ? 40 : 50;
    case 2:
      return pool > kSmallPoolLimit ? 15 : 25;
    case 3:
      return 10;
    case 4:
      return 5;
    default:
      return 1;
  }
}

int64_t VXTournamentPrizes::Chips(int32_t kind, int64_t pool, int rank) {
  if (pool < 1) return 0;
  const int64_t pct = Percent(kind, pool, rank);
  // pool * pct / 100 without the product overflowing for the largest pools.
  return (pool / 100) * pct + (pool % 100) * pct / 100;
}

int32_t VXTournamentPrizes::ExtraUnits(int32_t kind, int32_t units, int rank) {
  if (!IsSitAndGo(kind) || units < 1) return 0;
  // With 3 units rank 1 gets 2 and rank 2 gets 1; with 2 units rank 1 gets both.
  if (units > 2) {
    if (rank == 1) return units - 1;
    return rank == 2 ? 1 : 0;
  }
  return rank == 1 ? units : 0;
}

// Kind 2 with a pool of 199: rank 1 gets 1 * 75 + 99 * 75 / 100 = 149 and rank 2 gets 25 + 24 =
// 49, so 1 chip is unpaid.
int64_t VXTournamentPrizes::Unpaid(int32_t kind, int64_t pool) {
  if (pool < 1) return 0;
  int64_t paid = 0;
  const int rows = Rows(kind, pool);
  for (int r = 1; r <= rows; ++r) paid += Chips(kind, pool, r);
  return pool - paid;
}

int VXTournamentPrizes::Rows(const VXType_tournament_info& t) { return Rows(t.Kind(), t.PrizePool()); }

int64_t VXTournamentPrizes::Chips(const VXType_tournament_info& t, int rank) {
  return Chips(t.Kind(), t.PrizePool(), rank);
}

int32_t VXTournamentPrizes::ExtraUnits(const VXType_tournament_info& t, int rank) {
  return ExtraUnits(t.Kind(), t.ExtraUnits(), rank);
}
