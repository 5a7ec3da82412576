#pragma once
// A row of the friend scene's page of blocked players, made from an entry of the block
// list: the player's picture, nickname and account id, and the Unblock button. A tap on
// the picture column opens the player's profile. A row only says what was hit
// (ButtonAt); the scene acts on it. Texts are made when the row is made, not per frame.
//
// Main thread only, like the list that owns it.
#include <string>

#include "app/BlockList.h"
#include "ui/GLScrollBoxItem.h"

class VXSItem_blocked : public GLScrollBoxItem {
 public:
  enum Action { kNone = 0, kUnblock, kProfile };
  // The Unblock button's left edge, relative to the row (the friend rows' last button).
  static constexpr int kButtonX = 635;
  static constexpr int kProfileLeft = 20, kProfileRight = 110, kProfileReach = 45;

  explicit VXSItem_blocked(const BlockList::Entry& entry);

  const std::string& AccountId() const { return m_entry.account_id; }
  const BlockList::Entry& Entry() const { return m_entry; }
  Action ButtonAt(int x, int y) const;
  int Draw() override;

 private:
  BlockList::Entry m_entry;
  std::string m_name, m_id_line, m_unblock;
};
