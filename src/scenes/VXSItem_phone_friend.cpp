/*
 * Draws one invitation row for a phone contact and hit-tests its single invite button. The
 * constructor fits the contact's name to the space left of the button once, and Draw shows the
 * plate, an avatar without a player record, the fitted name, the phone number and the invite
 * button at kButtonX.
 */
#include "scenes/VXSItem_phone_friend.h"

#include "gfx/GLFont.h"
#include "media/GamePlayerImage.h"
#include "scenes/SceneList.h"
#include "scenes/VXSItem_friend.h"
#include "scenes/SceneColours.h"

namespace {
constexpr int kInviteCaption = 114;
constexpr int kNameSize = 26, kPhoneSize = 20;
using G = VXFriendRowGeometry;
}  // namespace

// The name may use kButtonX - kTextLeft - 20 = 635 - 130 - 20 = 485 units at size 26 before the
// button.
VXSItem_phone_friend::VXSItem_phone_friend(const VCardContact& contact)
    : GLScrollBoxItem(G::kHeight),
      m_contact(contact),
      m_name(FitSceneText(contact.name, kNameSize, kButtonX - kTextLeft - 20)) {}

// Uses the same half-open rectangle as the friend rows' buttons, so x from 635 to 769 past m_left
// is a hit.
VXSItem_phone_friend::Action VXSItem_phone_friend::ButtonAt(int x, int y) const {
  return social_row::Inside(x, y, m_left + kButtonX, m_top + G::kButtonTop, G::kButtonWidth, G::kButtonHeight)
             ? kInvite
             : kNone;
}

int VXSItem_phone_friend::Draw() {
  if (m_hidden) return 0;
  const float l = static_cast<float>(m_left), t = static_cast<float>(m_top);
  social_row::Plate(l, t);
  const float half = G::kPicture / 2.0f;
  // No player record is passed, and the centre is 20 + 45 from the left and 12.5 + 45 from the
  // top.
  GamePlayerImage::Instance()->DrawAvatar(nullptr, l + 20 + half, t + (G::kHeight - G::kPicture) / 2.0f + half,
                                          G::kPicture, G::kPicture);
  const float mid = t + G::kHeight / 2.0f;
  DrawSceneText(m_name, l + kTextLeft, mid - 16, kNameSize, GLFont::kAlignVCentre, kWhite);
  DrawSceneText(m_contact.phone, l + kTextLeft, mid + 20, kPhoneSize, GLFont::kAlignVCentre, kDim);
  social_row::RowButton("btn_s_y.png", kInviteCaption, l + kButtonX, t + G::kButtonTop, false);
  return 1;
}
