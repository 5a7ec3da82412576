/*
 * Builds and draws one message row. The constructor decides once whether the record was received,
 * and MakeTexts takes the other party's id, nickname and picture mark from the record's sender or
 * recipient fields, then formats the title and state captions. MarkRead sets the read flag and
 * reformats, so the caption changes from the unread text to the read one. Draw only paints the
 * cached strings. ButtonAt tells the scene whether a tap hit the delete button or the rest of the
 * row.
 */
#include "scenes/VXSItem_sms.h"

#include <ctime>

#include "app/GameSharedData.h"
#include "app/LanguageMessages.h"
#include "framework/StringUtil.h"
#include "gfx/GLFont.h"
#include "scenes/SceneList.h"
#include "scenes/VXSItem_friend.h"
#include "scenes/SceneColours.h"

namespace {
// Language messages for the state caption: 124 alone for read or sent messages, 125 put before the
// text's start for unread received ones.
constexpr int kReadText = 124, kUnreadText = 125;
// Bytes of the text's start a row shows (it ends before the delete button).
constexpr size_t kShownStart = 36;
using G = VXFriendRowGeometry;

}  // namespace

// A kind-1 message counts as received even when its sender id is the player's own, so the row then
// shows the sender's fields.
bool VXSItem_sms::Received(const VXType_mail& m, const std::string& own_id) {
  return m.Kind() == 1 || m.SenderId() != own_id;
}

// gmtime_r converts in UTC whatever the device's zone is. If it fails, the title shows empty
// parentheses. Example: time 0 gives 01/01/1970 00:00.
std::string VXSItem_sms::DateText(int32_t time) {
  const time_t t = static_cast<time_t>(time);
  struct tm u {};
  if (!gmtime_r(&t, &u)) return std::string();
  return FormatString("%02d/%02d/%04d %02d:%02d", u.tm_mday, u.tm_mon + 1, u.tm_year + 1900, u.tm_hour, u.tm_min);
}

VXSItem_sms::VXSItem_sms(const VXType_mail& record)
    : GLScrollBoxItem(G::kHeight), m_record(record), m_received(Received(record, GameSharedData::Instance()->OwnAccountId())) {
  MakeTexts();
}

void VXSItem_sms::MakeTexts() {
  // All three offsets switch on the same m_received, so id, name and mark always come from one
  // party: the sender for received messages, the recipient for sent ones.
  const size_t id_at = m_received ? VXType_mail::kSenderId : VXType_mail::kRecipientId;
  const size_t name_at = m_received ? VXType_mail::kSenderName : VXType_mail::kRecipientName;
  const size_t mark_at = m_received ? VXType_mail::kSenderMark : VXType_mail::kRecipientMark;
  m_party_id = RecordText(m_record.raw, id_at, VXType_mail::kIdSize);
  m_party_mark = m_record.Get(mark_at);
  m_title = FormatString("%s (%s)", RecordText(m_record.raw, name_at, VXType_mail::kNameSize).c_str(),
                         DateText(m_record.Time()).c_str());
  // Unread holds only for received messages whose read flag is 0 or below, so sent messages always
  // show the read caption.
  if (Unread())
    m_state = std::string(LangMessage(kUnreadText)) + "  " + Utf8Prefix(m_record.TextStart(), kShownStart);
  else
    m_state = LangMessage(kReadText);
}

// Only the row's own copy of the record changes; the new caption shows on the next Draw.
void VXSItem_sms::MarkRead() {
  m_record.SetReadFlag(1);
  MakeTexts();
}

// ButtonAt never reports kNone: any point outside the delete button, even one outside the row,
// reports kOpen.
VXSItem_sms::Action VXSItem_sms::ButtonAt(int x, int y) const {
  if (social_row::Inside(x, y, m_left + kDeleteX, m_top + G::kButtonTop, G::kButtonWidth, G::kButtonHeight))
    return kDelete;
  return kOpen;
}

// A hidden row draws nothing and returns 0. The second line is gold or dim according to Unread.
int VXSItem_sms::Draw() {
  if (m_hidden) return 0;
  const float l = static_cast<float>(m_left), t = static_cast<float>(m_top);
  const float mid = t + G::kHeight / 2.0f;
  social_row::Plate(l, t);
  social_row::Picture(m_party_id, m_party_mark, l + 20, t + (G::kHeight - G::kPicture) / 2.0f);
  DrawSceneText(m_title, l + 130, mid - 22, 24, GLFont::kAlignVCentre, kWhite);
  DrawSceneText(m_state, l + 130, mid + 18, 20, GLFont::kAlignVCentre, Unread() ? kGold : kDim);
  social_row::RowButton("btn_b_g.png", -1, l + kDeleteX, t + G::kButtonTop, false);
  DrawSceneText("X", l + kDeleteX + G::kButtonWidth / 2.0f, t + G::kButtonTop + G::kButtonHeight / 2.0f, 26,
                   GLFont::kAlignCentre | GLFont::kAlignVCentre, kWhite);
  return 1;
}
