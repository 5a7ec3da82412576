/*
 * Builds one ranking-board row: the constructor makes the rank, level and value texts once. Draw
 * puts the plate, gathers the row's strings by pointer into a VXRankedPlayer for DrawRankedPlayer,
 * then draws the value right-aligned at l + 745.
 */
#include "scenes/VXSItem_rank.h"

#include "framework/StringUtil.h"
#include "gfx/GLFont.h"
#include "gfx/GLSurface.h"
#include "gfx/GLTexture.h"
#include "media/GamePlayerImage.h"
#include "modes/ModeImages.h"
#include "scenes/SceneList.h"
#include "scenes/SceneColours.h"

VXSItem_rank::VXSItem_rank(const VXRankRow& row)
    : GLScrollBoxItem(kHeight),
      m_row(row),
      m_rank_text(FormatNumber(row.rank)),
      m_level_text(FormatString("Lv. %d", row.level + 1)),
      m_value_text(FormatNumber(row.value)) {}

// Every string pointer in p is dereferenced without a check, so all must be set; places 1 to 3
// draw medal frames 0 to 2 instead of the rank text.
void DrawRankedPlayer(const VXRankedPlayer& p, const char* medals, float l, float mid, const float level_colour[4]) {
  if (p.rank >= 1 && p.rank <= 3) {
    if (GLTexture* sheet = SharedImageByName(medals)) sheet->Draw(p.rank - 1, l + 14, mid - 30, 0);
  } else {
    DrawSceneText(*p.rank_text, l + 44, mid, 28, GLFont::kAlignCentre | GLFont::kAlignVCentre, kWhite);
  }
  PlayerPictureRecord picture;
  picture.id = p.account_id->c_str();
  picture.picture_enabled = p.picture_mark > 0 ? 1 : 0;
  // The 84-unit avatar is centred at l + 132 on the middle line.
  GamePlayerImage::Instance()->DrawAvatar(&picture, l + 132, mid, 84, 84);
  DrawSceneText(*p.nickname, l + 195, mid - 16, 26, GLFont::kAlignVCentre, kWhite);
  DrawSceneText(*p.level_text, l + 195, mid + 20, 20, GLFont::kAlignVCentre, level_colour);
}

int VXSItem_rank::Draw() {
  if (m_hidden) return 0;
  const float l = static_cast<float>(m_left), t = static_cast<float>(m_top);
  if (GLTexture* plate = SharedImageByName("list_bar.png")) plate->Draw(0, l, t, 0);
  // The middle line sits 55 below the top of the 114-unit row.
  const float mid = t + 55.0f;
  // The pointers refer to this row's members and are used only during this call.
  const VXRankedPlayer player{m_row.rank, &m_row.account_id, m_row.picture_mark, &m_row.nickname, &m_rank_text,
                              &m_level_text};
  DrawRankedPlayer(player, "view_rank_icon.png", l, mid, kDim);
  DrawSceneText(m_value_text, l + 745, mid, 28, GLFont::kAlignRight | GLFont::kAlignVCentre, kGold);
  return 1;
}
