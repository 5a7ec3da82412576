/*
 * Builds a tournament card's texts once, when a record is stored, and draws the card from those
 * cached strings every frame. Store must run again whenever the entry changes; the constructor
 * calls it once. Draw stacks the dark plate, a band coloured by kind, the kind's art, the name,
 * the time and date or the fee, the entrants, a fill bar for sit-and-go, the pool and the state
 * label. When Dimmed() holds, the plate and art are drawn fainter.
 */
#include "scenes/VXButton_tm.h"

#include <ctime>

#include "app/LanguageMessages.h"
#include "framework/StringUtil.h"
#include "gfx/GLFont.h"
#include "gfx/GLSurface.h"
#include "gfx/GLTexture.h"
#include "modes/ModeImages.h"
#include "scenes/SceneList.h"
#include "scenes/SceneColours.h"

namespace {

constexpr float kPale[4] = {0.85f, 0.9f, 1.0f, 1.0f};
constexpr float kGreen[4] = {0.55f, 1.0f, 0.6f, 1.0f};

// Truncates the float corners to ints and spreads both colour arrays into FillRect's scalar
// arguments. The card passes 1 for the outlined plate and well, and 0 for the band and the bar's
// fill.
void Fill(GLSurface* s, int border, float l, float t, float r, float b, const float fill[4], const float edge[4]) {
  s->FillRect(border, static_cast<int>(l), static_cast<int>(t), static_cast<int>(r), static_cast<int>(b), fill[0],
              fill[1], fill[2], fill[3], edge[0], edge[1], edge[2], edge[3]);
}

}  // namespace

VXButton_tm::VXButton_tm(const VXTournamentEntry& entry) : GLScrollBoxItem(kWidth) { Store(entry); }

void VXButton_tm::Store(const VXTournamentEntry& entry) {
  m_record = entry.record;
  m_registered = entry.registered;
  // Kinds 2 and above are sit-and-go; every other kind is a scheduled event. The same test picks
  // the name prefix here and the band, art and texts in Draw.
  const bool sng = m_record.Kind() >= 2;
  m_name = FormatString(sng ? "SNG%07d" : "MTT%07d", m_record.TournamentId());
  const time_t start = static_cast<time_t>(m_record.StartTime());
  struct tm local = {};
  // Converts the start time in the device's time zone. tm_mon is 0-based, which is why the date
  // adds 1 (month index 2 shows as 03).
  localtime_r(&start, &local);
  m_time = FormatString("%02d:%02d", local.tm_hour, local.tm_min);
  m_date = FormatString("%02d/%02d", local.tm_mday, local.tm_mon + 1);
  m_entrants = FormatString("%lld / %d", static_cast<long long>(m_record.Entrants()), m_record.Capacity());
  m_pool = FormatNumber(m_record.PrizePool());
  m_fee = FormatNumber(m_record.EntryFee());
}

// Registration is checked before fullness, so a registered player on a full event still sees 160,
// or 161 while the status is 5.
int VXButton_tm::StateMessage() const {
  const int32_t status = m_record.Status();
  if (m_registered) return status == 5 ? 161 : 160;
  if (Full()) return 162;
  if (status == 5) return 161;
  return -1;
}

int VXButton_tm::Draw() {
  if (m_hidden) return 0;
  GLSurface* surface = GLSurface::InstanceIfAny();
  const float l = static_cast<float>(m_left) + 8.0f, t = static_cast<float>(m_top);
  // The card is inset 8 units on the left and ends 16 short of the item's right edge. With kWidth
  // 370 that makes a card 346 units wide and 300 tall.
  const float r = l + kWidth - 24.0f, b = t + 300.0f;
  const bool sng = m_record.Kind() >= 2;
  const float alpha = Dimmed() ? 0.55f : 0.92f;
  // The card: a dark plate with a coloured band at the top.
  const float none[4] = {0, 0, 0, 0};
  if (surface) {
    const float plate[4] = {0.07f, 0.09f, 0.2f, alpha}, edge[4] = {0.75f, 0.75f, 0.9f, 0.9f};
    const float band_sng[4] = {0.0f, 0.36f, 0.36f, alpha}, band_mtt[4] = {0.34f, 0.12f, 0.46f, alpha};
    Fill(surface, 1, l, t, r, b, plate, edge);
    Fill(surface, 0, l, t, r, t + 52.0f, sng ? band_sng : band_mtt, none);
  }
  if (GLTexture* art = SharedImageByName(sng ? "btni_main_tm_sng.png" : "btni_main_tm_big.png")) {
    // The tint goes back to opaque white after drawing, so the next draw with the same texture is
    // not left faded.
    art->SetColor(1, 1, 1, Dimmed() ? 0.5f : 1.0f);
    art->Draw(0, l + 6.0f, t + 58.0f, 0);
    art->SetColor(1, 1, 1, 1);
  }
  const float cx = (l + r) / 2.0f;
  DrawSceneText(m_name.c_str(), cx, t + 26.0f, 26, GLFont::kAlignCentre | GLFont::kAlignVCentre, kWhite);
  const float tx = r - 12.0f;
  if (sng) {
    DrawSceneText(LangMessage(158), tx, t + 80.0f, 20, GLFont::kAlignRight | GLFont::kAlignVCentre, kPale);
    DrawSceneText(m_fee.c_str(), tx, t + 112.0f, 26, GLFont::kAlignRight | GLFont::kAlignVCentre, kGoldSoft);
  } else {
    DrawSceneText(m_time.c_str(), tx, t + 80.0f, 30, GLFont::kAlignRight | GLFont::kAlignVCentre, kWhite);
    DrawSceneText(m_date.c_str(), tx, t + 112.0f, 22, GLFont::kAlignRight | GLFont::kAlignVCentre, kPale);
  }
  DrawSceneText(m_entrants.c_str(), tx, t + 150.0f, 24, GLFont::kAlignRight | GLFont::kAlignVCentre, kWhite);
  if (sng && surface && m_record.Capacity() > 0) {
    // The fill bar: current / capacity.
    const float bl = l + 14.0f, br = r - 14.0f, bt = t + 176.0f;
    // The Capacity() > 0 test above keeps this division away from zero. Example: 7 entrants of 9
    // give part 0.78, so the green fill covers 78% of the well. The clamps keep an over-full or
    // negative count inside the bar.
    double part = static_cast<double>(m_record.Entrants()) / m_record.Capacity();
    if (part > 1.0) part = 1.0;
    if (part < 0.0) part = 0.0;
    const float well[4] = {0.15f, 0.15f, 0.25f, 1.0f}, rim[4] = {0.6f, 0.6f, 0.7f, 1.0f};
    const float filled[4] = {0.3f, 0.85f, 0.45f, 1.0f};
    Fill(surface, 1, bl, bt, br, bt + 12.0f, well, rim);
    Fill(surface, 0, bl, bt, bl + static_cast<float>((br - bl) * part), bt + 12.0f, filled, none);
  }
  DrawSceneText(LangMessage(152), l + 14.0f, t + 222.0f, 20, GLFont::kAlignVCentre, kPale);
  DrawSceneText(m_pool.c_str(), tx, t + 222.0f, 28, GLFont::kAlignRight | GLFont::kAlignVCentre, kGoldSoft);
  const int state = StateMessage();
  // The label is drawn only when StateMessage gives a message; -1 leaves the bottom line empty.
  if (state >= 0) DrawSceneText(LangMessage(state), cx, t + 270.0f, 24, GLFont::kAlignCentre | GLFont::kAlignVCentre, kGreen);
  return 1;
}
