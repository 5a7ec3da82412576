#pragma once
// A row of the friend scene's gift page, made from a 463-byte gift record: the other
// party's picture and nickname (the sender of a gift to the player, the recipient of one
// the player sent; a notice gift, flag non-zero, shows the default picture, the sender's
// nickname and the gift's text), the date and what the gift holds (rubies, chips, or an
// item with its name). A gift waiting for the player shows the receive button, any other
// the delete button; gifts not addressed to the player or already received are dimmed.
//
// Main thread only, like the list that owns it.
#include <cstdint>
#include <string>

#include "net/messages/VXGlobalMessages.h"
#include "ui/GLScrollBoxItem.h"

class VXSItem_gift : public GLScrollBoxItem {
 public:
  enum Action { kNone = 0, kReceive, kDelete };
  // The item table has 23 entries (0 to 22): an index outside it carries no item.
  static constexpr int32_t kItemEntries = 23;
  static constexpr int kButtonX = 635;

  explicit VXSItem_gift(const VXType_gift& record);

  // The gift carries an item the table knows: index 0 to 22 with an amount above 0.
  static bool CarriesItem(const VXType_gift& g) {
    return g.ItemIndex() >= 0 && g.ItemIndex() < kItemEntries && g.ItemAmount() > 0;
  }
  // What the gift holds, as the row shows it (empty when it holds nothing known).
  static std::string Contents(const VXType_gift& g);

  const VXType_gift& Record() const { return m_record; }
  int32_t GiftId() const { return m_record.GiftId(); }
  bool ForMe() const { return m_for_me; }
  // A gift for the player still waiting to be received: the receive button.
  bool Receivable() const { return m_for_me && m_record.State() == 1; }
  // The 159 reply: the gift is received; the row switches to its delete button.
  void SetReceived();
  Action ButtonAt(int x, int y) const;
  int Draw() override;

 private:
  void MakeTexts();

  VXType_gift m_record;
  bool m_for_me;
  std::string m_party_id, m_title, m_contents;
  int32_t m_party_mark = 0;
};
