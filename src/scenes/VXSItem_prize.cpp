/*
 * Builds one prize-table row: the rank text and prize text are made once in the constructor, and
 * Draw fills a panel inset by 4, puts a cup for places 1 to 3, the rank on the left and the prize
 * right-aligned.
 */
#include "scenes/VXSItem_prize.h"

#include "app/LanguageMessages.h"
#include "framework/StringUtil.h"
#include "gfx/GLFont.h"
#include "gfx/GLSurface.h"
#include "gfx/GLTexture.h"
#include "modes/ModeImages.h"
#include "scenes/SceneList.h"
#include "scenes/SceneColours.h"

// With no rubies only the chips show; chips 5000 and rubies 20 give FormatNumber(5000) + " + " +
// FormatNumber(20) + " Ruby".
std::string PrizeText(int64_t chips, int64_t rubies) {
  return rubies > 0 ? FormatNumber(chips) + " + " + FormatNumber(rubies) + " Ruby" : FormatNumber(chips);
}

// The row's units are passed as the rubies part of the prize text.
VXSItem_prize::VXSItem_prize(const VXPrizeRow& row)
    : GLScrollBoxItem(kHeight),
      m_row(row),
      m_rank_text(FormatString(LangMessage(159), row.rank)),
      m_prize_text(PrizeText(row.chips, row.units)) {}

int VXSItem_prize::Draw() {
  if (m_hidden) return 0;
  const float l = static_cast<float>(m_left), t = static_cast<float>(m_top), r = static_cast<float>(m_right);
  const float mid = t + kHeight / 2.0f;
  if (GLSurface* s = GLSurface::InstanceIfAny())
    s->FillRect(0, m_left + 4, m_top + 4, m_right - 4, m_bottom - 4, 0.1f, 0.12f, 0.26f, 0.9f, 0, 0, 0, 0);
  // Places 1 to 3 use cup frames 0 to 2; other places show only the text.
  if (m_row.rank >= 1 && m_row.rank <= 3) {
    if (GLTexture* cups = SharedImageByName("icon_tm_rank.png")) cups->Draw(m_row.rank - 1, l + 12, mid - 30, 0);
  }
  DrawSceneText(m_rank_text, l + 90, mid, 26, GLFont::kAlignVCentre, kWhite);
  DrawSceneText(m_prize_text, r - 20, mid, 26, GLFont::kAlignRight | GLFont::kAlignVCentre, kGoldSoft);
  return 1;
}
