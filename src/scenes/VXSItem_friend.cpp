/*
 * Draws and hit-tests the friend scene's friend rows and request rows, and holds the social_row
 * helpers that the other social rows share. Each row builds its texts once in its constructor.
 * Draw then lays the plate, picture and three text lines through DrawPlayer and adds buttons at
 * kButtonX offsets from the row's m_left and m_top. ButtonAt tests those same rectangles with
 * social_row::Inside, so a tap matches what was drawn. RowButton and RowButtonText both end in
 * RowPlate, which resizes and tints a shared texture for one draw and then puts it back.
 */
#include "scenes/VXSItem_friend.h"

#include "app/LanguageMessages.h"
#include "framework/StringUtil.h"
#include "gfx/GLFont.h"
#include "gfx/GLSurface.h"
#include "gfx/GLTexture.h"
#include "media/GamePlayerImage.h"
#include "modes/ModeImages.h"
#include "net/messages/VXType_user_info.h"
#include "scenes/SceneList.h"
#include "scenes/SceneColours.h"

namespace {
// Label colour on the normal button plates; kGrey below is for a disabled plate.
constexpr float kDark[4] = {0.25f, 0.15f, 0.05f, 1.0f};
constexpr float kGrey[4] = {0.55f, 0.55f, 0.55f, 1.0f};
// An AccountType() equal to this turns the friend row's gift button off.
constexpr int kQuickStartAccount = 1;
using G = VXFriendRowGeometry;

// Picture at l + 20 and (115 - 90) / 2 = 12.5 below the top; the three lines sit at mid - 28, mid
// + 4 and mid + 32, with mid = t + 57.5.
void DrawPlayer(const FriendRecord& r, const std::string& name, const std::string& level, const std::string& exp,
                float l, float t) {
  social_row::Plate(l, t);
  social_row::Picture(r.AccountId(), r.PictureMark(), l + 20, t + (G::kHeight - G::kPicture) / 2.0f);
  const float mid = t + G::kHeight / 2.0f;
  DrawSceneText(name, l + 130, mid - 28, 26, GLFont::kAlignVCentre, kWhite);
  DrawSceneText(level, l + 130, mid + 4, 20, GLFont::kAlignVCentre, kDim);
  DrawSceneText(exp, l + 130, mid + 32, 20, GLFont::kAlignVCentre, kDim);
}
}  // namespace

namespace social_row {

void Plate(float left, float top) {
  // With no list_bar.png found, the row is drawn without a plate.
  if (GLTexture* plate = SharedImageByName("list_bar.png")) plate->Draw(0, left, top, 0);
}

// DrawAvatar takes the picture's centre, so half of kPicture (45) is added to both edges;
// picture_enabled is 1 only for a positive mark, and picture.id borrows account_id's buffer for
// the call.
void Picture(const std::string& account_id, int32_t mark, float left, float top) {
  PlayerPictureRecord picture;
  picture.id = account_id.c_str();
  picture.picture_enabled = mark > 0 ? 1 : 0;
  const float half = G::kPicture / 2.0f;
  GamePlayerImage::Instance()->DrawAvatar(&picture, left + half, top + half, G::kPicture, G::kPicture);
}

namespace {
// The texture comes from the shared image table, so its display size is saved, set to the button's
// 135 x 70 for this draw and restored after; a grey plate is tinted to half and then reset to
// white.
void RowPlate(const char* image, const char* text, float x, float y, bool grey) {
  if (GLTexture* plate = SharedImageByName(image)) {
    const float fw = plate->m_display_width, fh = plate->m_display_height;
    plate->SetFrameSize(G::kButtonWidth, G::kButtonHeight);
    if (grey) plate->SetColor(0.5f, 0.5f, 0.5f, 1.0f);
    plate->Draw(0, x, y, 0);
    if (grey) plate->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    plate->SetSize(fw, fh);
  }
  // A null text draws the plate alone; the delete and refuse buttons use this and put an "X" on
  // top.
  if (text)
    DrawSceneText(text, x + G::kButtonWidth / 2.0f, y + G::kButtonHeight / 2.0f, 18,
                  GLFont::kAlignCentre | GLFont::kAlignVCentre, grey ? kGrey : kDark);
}
}  // namespace

void RowButton(const char* image, int message, float x, float y, bool grey) {
  // A negative message id, as -1, means no label.
  RowPlate(image, message >= 0 ? LangMessage(message) : nullptr, x, y, grey);
}

void RowButtonText(const char* image, const char* text, float x, float y) { RowPlate(image, text, x, y, false); }

// Half-open on the right and bottom: with left 635 and width 135, x from 635 to 769 is inside and
// 770 is not.
bool Inside(int x, int y, int left, int top, int width, int height) {
  return x >= left && x < left + width && y >= top && y < top + height;
}

}  // namespace social_row

// ---------------------------------------------------------------- a friend

VXSItem_friend::VXSItem_friend(const FriendRecord& record)
    : GLScrollBoxItem(G::kHeight),
      m_record(record),
      m_gift_enabled(GameSharedData::Instance()->AccountType() != kQuickStartAccount),
      m_name(record.Nickname()),
      m_level(FormatString("Lv. %d", record.Level() + 1)),
      m_experience(FormatString("Exp. %s", FormatNumber(record.Experience()).c_str())) {}

// Button i maps to kMessage + i, so the Action order kMessage, kGift, kDelete must follow
// kButtonX's order; the three spans (345, 490, 635, each 135 wide) do not overlap, so at most one
// matches.
VXSItem_friend::Action VXSItem_friend::ButtonAt(int x, int y) const {
  for (int i = 0; i < 3; ++i) {
    if (!social_row::Inside(x, y, m_left + kButtonX[i], m_top + G::kButtonTop, G::kButtonWidth, G::kButtonHeight))
      continue;
    const Action a = static_cast<Action>(kMessage + i);
    // A hit on a disabled gift button returns kNone at once instead of testing further buttons.
    return a == kGift && !m_gift_enabled ? kNone : a;
  }
  return kNone;
}

// Returns 0 and draws nothing for a hidden row, 1 otherwise; the gift plate is greyed from
// m_gift_enabled, read once at construction.
int VXSItem_friend::Draw() {
  if (m_hidden) return 0;
  const float l = static_cast<float>(m_left), t = static_cast<float>(m_top);
  DrawPlayer(m_record, m_name, m_level, m_experience, l, t);
  social_row::RowButton("btn_s_y.png", 82, l + kButtonX[0], t + G::kButtonTop, false);
  social_row::RowButton("btn_s_y.png", 84, l + kButtonX[1], t + G::kButtonTop, !m_gift_enabled);
  social_row::RowButton("btn_b_g.png", -1, l + kButtonX[2], t + G::kButtonTop, false);
  // The "X" is centred on the third button's plate.
  DrawSceneText("X", l + kButtonX[2] + G::kButtonWidth / 2.0f, t + G::kButtonTop + G::kButtonHeight / 2.0f, 26,
                   GLFont::kAlignCentre | GLFont::kAlignVCentre, kWhite);
  return 1;
}

// ---------------------------------------------------------------- a request

VXSItem_friend_wait::VXSItem_friend_wait(const FriendRecord& record)
    : GLScrollBoxItem(G::kHeight),
      m_record(record),
      m_name(record.Nickname()),
      m_level(FormatString("Lv. %d", record.Level() + 1)),
      m_experience(FormatString("Exp. %s", FormatNumber(record.Experience()).c_str())) {}

// Both buttons are tested before the picture column; the column test uses inclusive bounds, so
// with m_top 0 the centre is 57 and y from 12 to 102 with x from 20 to 110 opens the profile.
VXSItem_friend_wait::Action VXSItem_friend_wait::ButtonAt(int x, int y) const {
  if (social_row::Inside(x, y, m_left + kButtonX[0], m_top + G::kButtonTop, G::kButtonWidth, G::kButtonHeight))
    return kAccept;
  if (social_row::Inside(x, y, m_left + kButtonX[1], m_top + G::kButtonTop, G::kButtonWidth, G::kButtonHeight))
    return kRefuse;
  const int centre = m_top + G::kHeight / 2;
  if (x >= m_left + kProfileLeft && x <= m_left + kProfileRight && y >= centre - kProfileReach &&
      y <= centre + kProfileReach)
    return kProfile;
  return kNone;
}

int VXSItem_friend_wait::Draw() {
  if (m_hidden) return 0;
  const float l = static_cast<float>(m_left), t = static_cast<float>(m_top);
  DrawPlayer(m_record, m_name, m_level, m_experience, l, t);
  // Language message 9 labels the accept button; the refuse button is the labelless plate with the
  // "X" drawn over it.
  social_row::RowButton("btn_s_y.png", 9, l + kButtonX[0], t + G::kButtonTop, false);
  social_row::RowButton("btn_b_g.png", -1, l + kButtonX[1], t + G::kButtonTop, false);
  DrawSceneText("X", l + kButtonX[1] + G::kButtonWidth / 2.0f, t + G::kButtonTop + G::kButtonHeight / 2.0f, 26,
                   GLFont::kAlignCentre | GLFont::kAlignVCentre, kWhite);
  return 1;
}
