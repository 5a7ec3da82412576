#pragma once
// What the items of a player mean, shared by the client and the local server so that both
// judge ownership the same way: the item table's 23 indices, the emoticon packs that unlock
// the emotion sets, the characters with their 30-day time stamps, the statistics the
// account block carries for the profiles, and the bounds of a table chat line.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "framework/StringUtil.h"
#include "net/messages/VXType_user_info.h"

// Item indices (the item table and the inventory block: one int32 count per index).
constexpr int kItemCount = 23;            // indices 0 to 22
constexpr int kItemKick = 3;              // "kick out": one is used per kick
constexpr int kItemFirstEmoticonPack = 6; // 6 to 10 unlock emotion sets 1 to 5
constexpr int kEmotionSets = 6;           // set 0 is every player's
constexpr int kItemFirstCharacter = 11;   // 11 to 22 are characters 0 to 11
constexpr int kCharacters = 12;
// Characters 0 and 1 are the two avatars of the registration: every player's, for good.
constexpr int kFreeCharacters = 2;
// A character is owned for 30 days from its time stamp.
constexpr int64_t kCharacterSeconds = 30 * 86400;
// The time stamp of a character that never runs out (the free avatars).
constexpr int32_t kCharacterForever = INT32_MAX;

inline bool IsItemIndex(int item) { return item >= 0 && item < kItemCount; }
inline bool IsCharacterItem(int item) { return item >= kItemFirstCharacter && item < kItemFirstCharacter + kCharacters; }

// The inventory count of an item in an account block.
inline int32_t InventoryCount(const uint8_t* user_info, int item) {
  int32_t v = 0;
  if (IsItemIndex(item)) std::memcpy(&v, user_info + kUserInventory + 4 * static_cast<size_t>(item), 4);
  return v;
}

// Emotion set 0 is always usable; sets 1 to 5 need one emoticon pack of item index 5 + set.
inline bool EmotionSetOwned(const uint8_t* user_info, int set) {
  if (set == 0) return true;
  if (set < 0 || set >= kEmotionSets) return false;
  return InventoryCount(user_info, kItemFirstEmoticonPack - 1 + set) >= 1;
}

// A character is owned when its time stamp lies in the future or at most 30 days back.
inline bool CharacterStampOwned(int64_t stamp, int64_t now) {
  return stamp > 0 && now - stamp <= kCharacterSeconds;
}

// Account-block bytes that the server fills for the profiles and the items scene (the
// block's bytes that the login and table records leave to the server). All int32.
enum UserProfileOffset : size_t {
  kUserGamesPlayed = 396,        // rounds played (also at kUserKickValue)
  kUserWins = 400,               // rounds won
  kUserDarkKnocks = 404,         // rounds won with a dark knock (a dark colour knock included)
  kUserDarkColourKnocks = 408,   // rounds won with a dark colour knock
  kUserLikes = 412,              // likes received
  kUserCharacterStamps = 416,    // 12 time stamps (seconds since 1970), one per character
};
constexpr size_t kUserProfileEnd = kUserCharacterStamps + 4 * kCharacters;  // 464

inline int32_t CharacterStamp(const uint8_t* user_info, int character) {
  int32_t v = 0;
  if (character >= 0 && character < kCharacters)
    std::memcpy(&v, user_info + kUserCharacterStamps + 4 * static_cast<size_t>(character), 4);
  return v;
}

// A table chat line: 1 to 253 bytes of UTF-8 in a 255-byte field.
constexpr size_t kChatMinBytes = 1;
constexpr size_t kChatMaxBytes = 253;

// A chat line as it may go out or be shown: the text up to its first zero byte (at most
// `field_bytes` bytes are looked at) is 1 to 253 bytes of valid UTF-8.
inline bool ChatLineValid(const char* field, size_t field_bytes) {
  if (!field) return false;
  const size_t n = strnlen(field, field_bytes);
  if (n < kChatMinBytes || n > kChatMaxBytes || n == field_bytes) return false;
  return Utf8Length(field) > 0;
}
