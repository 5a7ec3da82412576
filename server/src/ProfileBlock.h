#pragma once
// The part of the account block that the profiles and the items scene read: statistics,
// likes, the kick value, the characters' time stamps, and the inventory with each
// character's whole days left.
#include <cstdint>

#include "Store.h"

namespace tsrv {

// The days left of character `c` (0 to 11) at `now`: whole days, rounded up; 0 when it is
// not owned and for the two free characters (whose stamp never runs out).
int32_t CharacterDaysLeft(const Account& a, int c, int64_t now);

// Writes the 92-byte inventory block (23 int32 counts, one per item index) into
// `inventory`: the counts of items 0 to 10 and, for each character's item, its days left.
void FillInventory(const Account& a, uint8_t* inventory, int64_t now);

// Writes the statistics, the kick value (rounds played) and, per character, its time stamp
// into `block`, and the inventory block at its place, as of `now`.
void FillProfileBlock(const Account& a, uint8_t* block, int64_t now);

}  // namespace tsrv
