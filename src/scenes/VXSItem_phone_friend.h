#pragma once
// A row of the friend scene's invitation page: one of the player's contacts (the
// default picture, the name and the phone number) with its SMS-invite button
// (language message 114). The row only says what was hit (ButtonAt); the scene records
// the invitation. The name is fitted to its space when the row is made, not per frame.
//
// Main thread only, like the list that owns it.
#include <string>

#include "platform/VCardReader.h"
#include "ui/GLScrollBoxItem.h"

class VXSItem_phone_friend : public GLScrollBoxItem {
 public:
  enum Action { kNone = 0, kInvite };
  // Left edge of the invite button, relative to the row (where the friend rows have
  // their last button).
  static constexpr int kButtonX = 635;
  static constexpr int kTextLeft = 130;

  explicit VXSItem_phone_friend(const VCardContact& contact);

  const VCardContact& Contact() const { return m_contact; }
  const std::string& Phone() const { return m_contact.phone; }
  // kInvite when the surface point (x, y) is on the invite button.
  Action ButtonAt(int x, int y) const;
  int Draw() override;

 private:
  VCardContact m_contact;
  std::string m_name;  // fitted
};
