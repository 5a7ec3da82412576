/*
 * One row of the blocked-players list. The constructor fits the name and builds the id line once.
 * Draw paints them on the social row plate with an unblock button. ButtonAt maps a touch to
 * unblock, profile or nothing.
 */
#include "scenes/VXSItem_blocked.h"

#include "app/LanguageMessages.h"
#include "gfx/GLFont.h"
#include "scenes/BlockChange.h"
#include "scenes/SceneColours.h"
#include "scenes/SceneList.h"
#include "scenes/VXSItem_friend.h"

namespace {
using G = VXFriendRowGeometry;
constexpr int kNameWidth = 470;
}  // namespace

VXSItem_blocked::VXSItem_blocked(const BlockList::Entry& entry)
    : GLScrollBoxItem(G::kHeight),
      m_entry(entry),
      m_name(FitSceneText(entry.nickname.empty() ? entry.account_id : entry.nickname, 26, kNameWidth)),
      m_id_line("ID : " + entry.account_id),
      m_unblock(EditionOf(block_change::kUnblock)) {}

VXSItem_blocked::Action VXSItem_blocked::ButtonAt(int x, int y) const {
  // The button is tested first, so a touch inside it counts as unblock even where the profile area
  // overlaps it.
  if (social_row::Inside(x, y, m_left + kButtonX, m_top + G::kButtonTop, G::kButtonWidth, G::kButtonHeight))
    return kUnblock;
  // The profile area is a band kProfileReach above and below the row's vertical centre, between
  // kProfileLeft and kProfileRight.
  const int centre = m_top + G::kHeight / 2;
  if (x >= m_left + kProfileLeft && x <= m_left + kProfileRight && y >= centre - kProfileReach &&
      y <= centre + kProfileReach)
    return kProfile;
  return kNone;
}

int VXSItem_blocked::Draw() {
  if (m_hidden) return 0;
  const float l = static_cast<float>(m_left), t = static_cast<float>(m_top);
  social_row::Plate(l, t);
  social_row::Picture(m_entry.account_id, 0, l + 20, t + (G::kHeight - G::kPicture) / 2.0f);
  const float mid = t + G::kHeight / 2.0f;
  DrawSceneText(m_name, l + 130, mid - 16, 26, GLFont::kAlignVCentre, kWhite);
  DrawSceneText(m_id_line, l + 130, mid + 20, 20, GLFont::kAlignVCentre, kDim);
  social_row::RowButtonText("btn_s_y.png", m_unblock.c_str(), l + kButtonX, t + G::kButtonTop);
  return 1;
}
