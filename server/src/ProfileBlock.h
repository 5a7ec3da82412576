#pragma once
// The part of the account block that the profiles and the items scene read: statistics,
// likes, the kick value and the characters' time stamps with their days left.
#include <cstdint>

#include "Store.h"

namespace tsrv {

// Writes the statistics, the kick value (rounds played) and, per character, its time stamp
// and whole days left (the inventory count of its item) into `block`, as of `now`.
void FillProfileBlock(const Account& a, uint8_t* block, int64_t now);

}  // namespace tsrv
