#pragma once
// A row of the friend scene's message page, made from a 288-byte message record: the
// other party's picture (the sender of a received message, the recipient of one the
// player sent), "%s (%s)" with that party's nickname and the date, and "read" for read
// or sent messages, or "unread" with the start of the text for unread received ones;
// one delete button. The scene acts on what ButtonAt reports.
//
// Main thread only, like the list that owns it.
#include <cstdint>
#include <string>

#include "net/messages/VXSocialRecords.h"
#include "ui/GLScrollBoxItem.h"

class VXSItem_sms : public GLScrollBoxItem {
 public:
  enum Action { kNone = 0, kOpen, kDelete };
  static constexpr int kDeleteX = 635;

  explicit VXSItem_sms(const VXType_mail& record);

  // Received: kind 1, or a sender other than the own account.
  static bool Received(const VXType_mail& m, const std::string& own_id);
  // "%02d/%02d/%04d %02d:%02d" (day, month, year, hour, minute) in UTC.
  static std::string DateText(int32_t time);

  const VXType_mail& Record() const { return m_record; }
  bool Received() const { return m_received; }
  bool Unread() const { return m_received && m_record.ReadFlag() <= 0; }
  // Marks the message read in the row (its caption follows).
  void MarkRead();
  Action ButtonAt(int x, int y) const;
  int Draw() override;

 private:
  void MakeTexts();

  VXType_mail m_record;
  bool m_received;
  std::string m_party_id, m_title, m_state;
  int32_t m_party_mark = 0;
};
