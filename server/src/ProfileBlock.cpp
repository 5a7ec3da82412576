#include "ProfileBlock.h"

#include <algorithm>
#include <cstring>

#include "net/messages/VXItemRules.h"
#include "net/messages/VXType_user_info.h"

namespace tsrv {

namespace {

void Put32(uint8_t* block, size_t off, int32_t v) { std::memcpy(block + off, &v, 4); }

int32_t Clamp32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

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
    const size_t item = static_cast<size_t>(kItemFirstCharacter + c);
    int32_t stamp = 0, days = 0;
    if (c < kFreeCharacters) {
      stamp = kCharacterForever;
    } else if (const int64_t since = a.character_since[static_cast<size_t>(c)]; since > 0) {
      stamp = Clamp32(since);
      const int64_t left = since + kCharacterSeconds - now;
      if (left > 0) days = Clamp32((left + 86399) / 86400);
    }
    Put32(block, kUserCharacterStamps + 4 * static_cast<size_t>(c), stamp);
    Put32(block, kUserInventory + 4 * item, days);
  }
}

}  // namespace tsrv
