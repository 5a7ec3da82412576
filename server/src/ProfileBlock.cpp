/*
 * Writes an account's fields into a caller's byte block as 4-byte integers at fixed offsets, with
 * memcpy so no offset needs alignment. FillProfileBlock writes the statistics, the kick value and
 * one stamp per character, then hands the inventory region to FillInventory, which asks
 * CharacterDaysLeft for each character item's count. The time only matters through `now`, which
 * decides how many days a character has left.
 */
#include "ProfileBlock.h"

#include <algorithm>
#include <cstring>

#include "net/messages/VXItemRules.h"
#include "net/messages/VXType_user_info.h"

namespace tsrv {

namespace {

void Put32(uint8_t* block, size_t off, int32_t v) { std::memcpy(block + off, &v, 4); }

int32_t Clamp32(int64_t v) {
  // Values outside the int32 range are pinned to its ends rather than wrapped.
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

int32_t CharacterDaysLeft(const Account& a, int c, int64_t now) {
  if (c < kFreeCharacters || c >= kCharacters) return 0;
  const int64_t since = a.character_since[static_cast<size_t>(c)];
  if (since <= 0) return 0;
  const int64_t left = since + kCharacterSeconds - now;
  // Rounds up: 1 second left gives (1 + 86399) / 86400 = 1 day, exactly 86400 seconds gives 1, and
  // 86401 gives 2.
  return left > 0 ? Clamp32((left + 86399) / 86400) : 0;
}

void FillInventory(const Account& a, uint8_t* inventory, int64_t now) {
  static_assert(kItemSlots == kItemCount);
  for (int i = 0; i < kItemCount; ++i) {
    const int32_t count =
        IsCharacterItem(i) ? CharacterDaysLeft(a, i - kItemFirstCharacter, now) : a.items[static_cast<size_t>(i)];
    Put32(inventory, 4 * static_cast<size_t>(i), count);
  }
}

void FillProfileBlock(const Account& a, uint8_t* block, int64_t now) {
  static_assert(kUserProfileEnd <= kUserInfoSize);
  Put32(block, kUserGamesPlayed, a.games);
  Put32(block, kUserWins, a.wins);
  Put32(block, kUserDarkKnocks, a.dark_knocks);
  Put32(block, kUserDarkColourKnocks, a.dark_colour_knocks);
  Put32(block, kUserLikes, a.likes);
  // A table's host may kick a player who has played more than ten rounds; never a bot.
  Put32(block, kUserKickValue, a.is_bot ? 0 : a.games);
  for (int c = 0; c < kCharacters; ++c) {
    const int64_t since = a.character_since[static_cast<size_t>(c)];
    // Free characters always carry kCharacterForever; an owned one carries its since value clamped
    // to int32, an unowned one 0.
    const int32_t stamp = c < kFreeCharacters ? kCharacterForever : since > 0 ? Clamp32(since) : 0;
    Put32(block, kUserCharacterStamps + 4 * static_cast<size_t>(c), stamp);
  }
  FillInventory(a, block + kUserInventory, now);
}

}  // namespace tsrv
