#pragma once
// The rows of the friend scene's first two pages, both made from a 108-byte friend
// record: the player's picture, nickname, "Lv. %d" (level + 1) and "Exp. %s".
//  - VXSItem_friend (a friend): send message, send gift and delete buttons; for a
//    quick-start player the send-gift button is disabled and drawn grey.
//  - VXSItem_friend_wait (a request): accept and refuse buttons; a tap on the picture
//    column opens the requester's profile.
// A row only says what was hit (ButtonAt); the scene acts on it. Texts are made when the
// row is made, not per frame.
//
// Main thread only, like the list that owns it.
#include <string>

#include "app/GameSharedData.h"
#include "ui/GLScrollBoxItem.h"

// Row-local design units shared by the friend scene's rows.
struct VXFriendRowGeometry {
  static constexpr int kHeight = 115;
  static constexpr int kButtonTop = 23;
  static constexpr int kButtonWidth = 135, kButtonHeight = 70;
  static constexpr int kPicture = 90;
};

class VXSItem_friend : public GLScrollBoxItem {
 public:
  enum Action { kNone = 0, kMessage, kGift, kDelete };
  // Left edges of the three buttons, relative to the row.
  static constexpr int kButtonX[3] = {345, 490, 635};

  explicit VXSItem_friend(const FriendRecord& record);

  const FriendRecord& Record() const { return m_record; }
  std::string AccountId() const { return m_record.AccountId(); }
  // The button under the surface point (x, y), kNone outside them; a disabled gift
  // button is kNone.
  Action ButtonAt(int x, int y) const;
  bool GiftEnabled() const { return m_gift_enabled; }
  int Draw() override;

 private:
  FriendRecord m_record;
  bool m_gift_enabled;
  std::string m_name, m_level, m_experience;
};

class VXSItem_friend_wait : public GLScrollBoxItem {
 public:
  enum Action { kNone = 0, kAccept, kRefuse, kProfile };
  static constexpr int kButtonX[2] = {490, 635};
  // The picture column that opens the profile: x within it and at most 45 above or
  // below the row's centre.
  static constexpr int kProfileLeft = 20, kProfileRight = 110, kProfileReach = 45;

  explicit VXSItem_friend_wait(const FriendRecord& record);

  const FriendRecord& Record() const { return m_record; }
  std::string AccountId() const { return m_record.AccountId(); }
  Action ButtonAt(int x, int y) const;
  int Draw() override;

 private:
  FriendRecord m_record;
  std::string m_name, m_level, m_experience;
};

// Shared drawing of the social rows: the plate, a player's picture and the row buttons.
namespace social_row {
void Plate(float left, float top);
void Picture(const std::string& account_id, int32_t mark, float left, float top);
// A button plate of the rows with its label (language message, -1 none); `grey` dims it.
void RowButton(const char* image, int message, float x, float y, bool grey);
// The same with a text of the screen's own (dark on the light plates).
void RowButtonText(const char* image, const char* text, float x, float y);
bool Inside(int x, int y, int left, int top, int width, int height);
}  // namespace social_row
