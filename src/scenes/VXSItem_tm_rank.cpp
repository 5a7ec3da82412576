/*
 * Turns tournament records into ranking rows and draws them. VXTournamentPlace::From copies the
 * fields a place row needs out of the raw result record. VXSItem_tm_rank formats its rank, level
 * and prize captions once in its constructor, then draws them through the shared ranked-player
 * painter. VXSItem_tm_rank_menu names a tournament by its kind and id and formats its start in
 * local time. Its owner sets m_selected_row, which switches the row's fill.
 */
#include "scenes/VXSItem_tm_rank.h"

#include <cstring>
#include <ctime>

#include "framework/StringUtil.h"
#include "gfx/GLFont.h"
#include "gfx/GLSurface.h"
#include "gfx/GLTexture.h"
#include "media/GamePlayerImage.h"
#include "modes/ModeImages.h"
#include "scenes/SceneList.h"
#include "scenes/VXSItem_prize.h"
#include "scenes/VXSItem_rank.h"
#include "scenes/SceneColours.h"

namespace {
// The pale blue used for the menu's date and for the ranking row's secondary texts.
constexpr float kPale[4] = {0.8f, 0.86f, 1.0f, 1.0f};

// strnlen stops at the first zero byte or at width, whichever comes first, so a field filled to
// its full width with no terminator is still read without going past it.
std::string FieldText(const uint8_t* raw, size_t off, size_t width) {
  const char* p = reinterpret_cast<const char*>(raw + off);
  return std::string(p, strnlen(p, width));
}
}  // namespace

// The two text fields are read by offset and width: 4/30 and 34/50. The numbers come through the
// record's accessors.
VXTournamentPlace VXTournamentPlace::From(const VXType_tournament_result& row) {
  VXTournamentPlace p;
  p.account_id = FieldText(row.raw, 4, 30);
  p.nickname = FieldText(row.raw, 34, 50);
  p.picture_mark = row.Get(84);
  p.level = row.Get(88);
  p.rank = row.Rank();
  p.chips = row.Chips();
  p.rubies = row.Rubies();
  return p;
}

VXSItem_tm_rank_menu::VXSItem_tm_rank_menu(const VXType_tournament_info& record)
    : GLScrollBoxItem(kHeight), m_record(record) {
  // Kinds 2 and above are named SNG, lower kinds MTT, and the id is zero-padded to seven digits.
  // Example: id 42 of kind 2 gives SNG0000042.
  m_name = FormatString(record.Kind() >= 2 ? "SNG%07d" : "MTT%07d", record.TournamentId());
  const time_t start = static_cast<time_t>(record.StartTime());
  struct tm local = {};
  // Converted in local time, so the start shows in the device's zone, unlike the UTC dates of the
  // message rows.
  localtime_r(&start, &local);
  m_date = FormatString("%02d/%02d/%04d %02d:%02d", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900,
                        local.tm_hour, local.tm_min);
}

int VXSItem_tm_rank_menu::Draw() {
  if (m_hidden) return 0;
  const float l = static_cast<float>(m_left), t = static_cast<float>(m_top);
  if (GLSurface* s = GLSurface::InstanceIfAny()) {
    // The selected row gets a purple fill with a gold second colour. Other rows get the dark blue
    // fill with the second colour all zero.
    if (m_selected_row)
      s->FillRect(1, m_left + 4, m_top + 4, m_right - 4, m_bottom - 4, 0.3f, 0.16f, 0.5f, 0.95f, 1, 0.86f, 0.35f, 1);
    else
      s->FillRect(0, m_left + 4, m_top + 4, m_right - 4, m_bottom - 4, 0.1f, 0.12f, 0.26f, 0.9f, 0, 0, 0, 0);
  }
  DrawSceneText(m_name, l + 20, t + 30, 24, GLFont::kAlignVCentre, kWhite);
  DrawSceneText(m_date, l + 20, t + 62, 20, GLFont::kAlignVCentre, kPale);
  return 1;
}

// Levels are stored from 0, so the caption adds one: level 4 shows as Lv. 5.
VXSItem_tm_rank::VXSItem_tm_rank(const VXTournamentPlace& place)
    : GLScrollBoxItem(kHeight),
      m_place(place),
      m_rank_text(FormatNumber(place.rank)),
      m_level_text(FormatString("Lv. %d", place.level + 1)),
      m_prize_text(PrizeText(place.chips, place.rubies)) {}

int VXSItem_tm_rank::Draw() {
  if (m_hidden) return 0;
  const float l = static_cast<float>(m_left), t = static_cast<float>(m_top), r = static_cast<float>(m_right);
  const float mid = t + kHeight / 2.0f;
  if (GLSurface* s = GLSurface::InstanceIfAny())
    s->FillRect(0, m_left + 4, m_top + 4, m_right - 4, m_bottom - 4, 0.1f, 0.12f, 0.26f, 0.9f, 0, 0, 0, 0);
  // The painter gets pointers into this row's own members, so those strings last as long as the
  // row does.
  const VXRankedPlayer player{m_place.rank,     &m_place.account_id, m_place.picture_mark,
                              &m_place.nickname, &m_rank_text,       &m_level_text};
  DrawRankedPlayer(player, "icon_tm_rank.png", l, mid, kPale);
  DrawSceneText(m_prize_text, r - 20, mid, 28, GLFont::kAlignRight | GLFont::kAlignVCentre, kGoldSoft);
  return 1;
}
