/*
 * Reads ranking replies into rows and answers the ranking screen's small questions: a category's
 * button slot, whether a board is due again, and the player's own place. Parse checks the header,
 * bounds the row count, then turns each fixed-size record into a row through ParseRow.
 */
#include "scenes/VXRankingBoard.h"

#include <cstring>

#include "framework/StringUtil.h"

namespace {

// memcpy reads the field whatever its alignment in the buffer, and keeps the host's byte order.
int32_t Int32At(const uint8_t* raw, size_t off) {
  int32_t v;
  std::memcpy(&v, raw + off, 4);
  return v;
}

std::string TextAt(const uint8_t* raw, size_t off, size_t width) {
  const char* field = reinterpret_cast<const char*>(raw + off);
  // strnlen stops at the field's width, so a field with no terminator never reads past its end.
  return std::string(field, strnlen(field, width));
}

}  // namespace

int VXRankingBoard::SlotOf(int32_t category) {
  for (int i = 0; i < kCategories; ++i)
    if (kCategoryIds[i] == category) return i;
  return -1;
}

bool VXRankingBoard::Due(uint32_t last, uint32_t now) {
  // Tick differences wrap with the 32-bit clock.
  return last == 0 || static_cast<uint32_t>(now - last) > kRefreshMs;
}

VXRankRow VXRankingBoard::ParseRow(const uint8_t* raw, int position) {
  VXRankRow r;
  r.account_id = TextAt(raw, VXRankRow::kAccountId, 30);
  r.nickname = TextAt(raw, VXRankRow::kNickname, 50);
  r.picture_mark = Int32At(raw, VXRankRow::kPictureMark);
  r.level = Int32At(raw, VXRankRow::kLevel);
  if (r.level < 0) r.level = 0;
  r.rank = position + 1;
  std::memcpy(&r.value, raw + VXRankRow::kValue, 8);
  return r;
}

bool VXRankingBoard::Parse(Packet& reply, int32_t* category, std::vector<VXRankRow>* rows) {
  int32_t cat = 0, skipped = 0, count = 0;
  // The second and third int32 are both read into `skipped` and dropped.
  if (!reply.ReadInt32(&cat) || !reply.ReadInt32(&skipped) || !reply.ReadInt32(&skipped) || !reply.ReadInt32(&count))
    return false;
  *category = cat;
  rows->clear();
  if (count <= 0) return true;
  const size_t fit = reply.Remaining() / VXRankRow::kSize;
  // Example: count 60 with bytes for only 40 rows keeps 40. kMaxRows then caps any count at 100.
  size_t n = static_cast<size_t>(count) < fit ? static_cast<size_t>(count) : fit;
  if (n > static_cast<size_t>(kMaxRows)) n = kMaxRows;
  rows->reserve(n);
  uint8_t raw[VXRankRow::kSize];
  for (size_t i = 0; i < n; ++i) {
    if (!reply.ReadBytes(raw, sizeof(raw))) break;
    rows->push_back(ParseRow(raw, static_cast<int>(i)));
  }
  return true;
}

int VXRankingBoard::OwnPlace(const std::vector<VXRankRow>& rows, const std::string& own_id) {
  // An empty own id returns 0 at once, so it never matches a row with an empty account field.
  if (own_id.empty()) return 0;
  for (const VXRankRow& r : rows)
    if (r.account_id == own_id) return r.rank;
  return 0;
}

std::string VXRankingBoard::PlaceText(int place) {
  if (place >= 1 && place <= kShownPlaces) return FormatString("My Ranking %d", place);
  return "My Ranking [50+]";
}
