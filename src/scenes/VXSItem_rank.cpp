#include "scenes/VXSItem_rank.h"

#include "framework/StringUtil.h"
#include "gfx/GLFont.h"
#include "gfx/GLSurface.h"
#include "gfx/GLTexture.h"
#include "media/GamePlayerImage.h"
#include "modes/ModeImages.h"
#include "scenes/SceneList.h"
#include "scenes/SceneColours.h"

namespace {

}  // namespace

VXSItem_rank::VXSItem_rank(const VXRankRow& row)
    : GLScrollBoxItem(kHeight),
      m_row(row),
      m_rank_text(FormatNumber(row.rank)),
      m_level_text(FormatString("Lv. %d", row.level + 1)),
      m_value_text(FormatNumber(row.value)) {}

int VXSItem_rank::Draw() {
  if (m_hidden) return 0;
  const float l = static_cast<float>(m_left), t = static_cast<float>(m_top);
  if (GLTexture* plate = SharedImageByName("list_bar.png")) plate->Draw(0, l, t, 0);
  const float mid = t + 55.0f;
  if (m_row.rank >= 1 && m_row.rank <= 3) {
    if (GLTexture* medals = SharedImageByName("view_rank_icon.png")) medals->Draw(m_row.rank - 1, l + 14, mid - 30, 0);
  } else {
    DrawSceneText(m_rank_text, l + 44, mid, 28, GLFont::kAlignCentre | GLFont::kAlignVCentre, kWhite);
  }
  PlayerPictureRecord picture;
  picture.id = m_row.account_id.c_str();
  picture.picture_enabled = m_row.picture_mark > 0 ? 1 : 0;
  GamePlayerImage::Instance()->DrawAvatar(&picture, l + 132, mid, 84, 84);
  DrawSceneText(m_row.nickname, l + 195, mid - 16, 26, GLFont::kAlignVCentre, kWhite);
  DrawSceneText(m_level_text, l + 195, mid + 20, 20, GLFont::kAlignVCentre, kDim);
  DrawSceneText(m_value_text, l + 745, mid, 28, GLFont::kAlignRight | GLFont::kAlignVCentre, kGold);
  return 1;
}
