#pragma once
// The ranking boards as data: the four categories with their captions, the rows of a 194
// reply, the refresh rule and the player's own place. The ranking scene draws them; this
// holds what can be judged without a screen.
//
// A reply is read defensively: the row count is bounded by the rows the packet holds
// and by the longest board shown, the texts always end inside their fields, and each
// row's rank is its 1-based position (the server's own rank field is not trusted).
#include <cstdint>
#include <string>
#include <vector>

#include "net/Packet.h"

struct VXRankRow {
  static constexpr size_t kSize = 172;
  static constexpr size_t kAccountId = 4;    // text 30
  static constexpr size_t kNickname = 34;    // text 50
  static constexpr size_t kPictureMark = 84;
  static constexpr size_t kLevel = 88;
  static constexpr size_t kRank = 112;
  static constexpr size_t kValue = 164;      // int64

  std::string account_id;
  std::string nickname;
  int32_t picture_mark = 0;
  int32_t level = 0;  // shown as level + 1
  int32_t rank = 0;   // 1-based position in its board
  int64_t value = 0;  // chips, experience, streak or likes by category
};

class VXRankingBoard {
 public:
  static constexpr int kCategories = 4;
  // The server's category ids, in the order of the buttons; captions are language
  // messages 108 money, 109 experience, 110 win streak, 111 likes.
  static constexpr int32_t kCategoryIds[kCategories] = {0, 1, 3, 4};
  static constexpr int kCaptions[kCategories] = {108, 109, 110, 111};
  // A board is asked for again only after this many milliseconds.
  static constexpr uint32_t kRefreshMs = 300000;
  // Rows kept of one reply (the server sends at most 50).
  static constexpr int kMaxRows = 100;
  // Places shown as a number; a later place (or none) shows "[50+]".
  static constexpr int kShownPlaces = 50;

  // The button slot of a server category, -1 for one the boards do not show.
  static int SlotOf(int32_t category);
  // True when the board last asked for at tick `last` (0: never) is due at tick `now`.
  static bool Due(uint32_t last, uint32_t now);
  // Reads a 194 reply: int32 category, two int32 skipped, int32 count, the rows.
  // False (nothing read) for a reply too short for its header.
  static bool Parse(Packet& reply, int32_t* category, std::vector<VXRankRow>* rows);
  // One row from its 172 bytes; `position` is its 0-based place in the reply.
  static VXRankRow ParseRow(const uint8_t* raw, int position);
  // The 1-based place of the row whose account id is `own_id`, 0 when none.
  static int OwnPlace(const std::vector<VXRankRow>& rows, const std::string& own_id);
  // "My Ranking %d" for places 1 to 50, otherwise "My Ranking [50+]".
  static std::string PlaceText(int place);
};
