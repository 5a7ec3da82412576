#pragma once
// The prize table of a tournament, computed from its record: how many ranks are paid and
// what each one gets from the prize pool. The server pays by it and the client shows it,
// so both read this one definition.
//
// Rows: a sit-and-go (kind 2 and above) pays 2 ranks, kind 1 pays 4, kind 0 pays 14 up to
// a pool of 50 000 000, 24 up to 500 000 000 and 34 above. Shares of the pool, truncated
// to whole chips:
//   sit-and-go                  75 % 25 %
//   pool up to 50 000 000       50 % 25 % 10 % 5 %, then 1 % each
//   up to 500 000 000           50 % 15 % 10 % 5 %, then 1 % each
//   above 500 000 000           40 % 15 % 10 % 5 %, then 1 % each
// A sit-and-go's extra prize units go to its winners: with more than 2 units rank 1 gets
// all but one and rank 2 gets one, otherwise rank 1 gets them all.
#include <cstdint>

struct VXType_tournament_info;

class VXTournamentPrizes {
 public:
  static constexpr int64_t kSmallPoolLimit = 50000000;
  static constexpr int64_t kLargePoolLimit = 500000000;

  // Ranks paid (0 for a negative kind).
  static int Rows(int32_t kind, int64_t pool);
  // Chips for 1-based `rank`; 0 outside the paid ranks or for a pool below 1.
  static int64_t Chips(int32_t kind, int64_t pool, int rank);
  // Extra prize units for `rank` of a sit-and-go holding `units`; 0 for other kinds.
  static int32_t ExtraUnits(int32_t kind, int32_t units, int rank);
  // The whole paid table adds up to at most the pool; what it leaves is this.
  static int64_t Unpaid(int32_t kind, int64_t pool);

  // The same, read from a tournament record (kind at 12, pool at 96, units at 84).
  static int Rows(const VXType_tournament_info& t);
  static int64_t Chips(const VXType_tournament_info& t, int rank);
  static int32_t ExtraUnits(const VXType_tournament_info& t, int rank);

 private:
  // Share of the pool for `rank`, in percent (0 when not paid).
  static int Percent(int32_t kind, int64_t pool, int rank);
};
