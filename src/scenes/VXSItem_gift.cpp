/*
 * Builds the gift page's rows from a gift record. The constructor sets m_for_me by comparing the
 * recipient id with the player's own account id, then MakeTexts picks which party to show and
 * makes the title and contents once. Each frame, Draw reads those texts with the record's flag and
 * state to choose dimming, icon and button, and ButtonAt uses the same Receivable test.
 * SetReceived only changes the state, which the texts do not depend on, so nothing is remade.
 */
#include "scenes/VXSItem_gift.h"

#include <cstring>

#include "app/GameSharedData.h"
#include "app/LanguageMessages.h"
#include "framework/StringUtil.h"
#include "gfx/GLFont.h"
#include "gfx/GLTexture.h"
#include "modes/ModeImages.h"
#include "net/messages/VXSocialRecords.h"
#include "scenes/SceneList.h"
#include "scenes/VXSItem_friend.h"
#include "scenes/VXSItem_sms.h"
#include "scenes/SceneColours.h"

namespace {
constexpr float kDimmed[4] = {0.6f, 0.6f, 0.65f, 1.0f};
// Language message for the receive button's label.
constexpr int kReceiveText = 123;
// Item indexes 0 to kLastItem are named by message kItemNames + index; 6 to kLastEmoticon use
// kEmoticonText and higher indexes kCharacterText.
constexpr int kItemNames = 70, kEmoticonText = 76, kCharacterText = 77;
constexpr int32_t kLastItem = 5, kLastEmoticon = 10;
using G = VXFriendRowGeometry;

}  // namespace

// Rubies win over chips, and chips over an item. For example 0 rubies and 500 chips give
// FormatNumber(500); item 3 with amount 2 gives "[<message 73>] 2"; item 8 gives message 76 and
// item 15 message 77. CarriesItem already limits the index to 0 to 22.
std::string VXSItem_gift::Contents(const VXType_gift& g) {
  if (g.Rubies() >= 1) return FormatNumber(g.Rubies());
  if (g.Chips() > 0) return FormatNumber(g.Chips());
  if (!CarriesItem(g)) return std::string();
  const int32_t item = g.ItemIndex();
  if (item <= kLastItem)
    return FormatString("[%s] %s", LangMessage(kItemNames + item), FormatNumber(g.ItemAmount()).c_str());
  return LangMessage(item <= kLastEmoticon ? kEmoticonText : kCharacterText);
}

VXSItem_gift::VXSItem_gift(const VXType_gift& record)
    : GLScrollBoxItem(G::kHeight),
      m_record(record),
      m_for_me(RecordText(record.raw, VXType_gift::kRecipientId, VXType_gift::kIdSize) == GameSharedData::Instance()->OwnAccountId()) {
  MakeTexts();
}

void VXSItem_gift::MakeTexts() {
  // A notice gift, flag non-zero, has no party id and mark 0, so the default picture shows; its
  // name is the sender's and its contents are the record's own text.
  const bool notice = m_record.Flag() != 0;
  // For a gift to the player the sender is shown, for one the player sent the recipient.
  const bool show_sender = m_for_me || notice;
  m_party_id = notice ? std::string()
                      : RecordText(m_record.raw, show_sender ? VXType_gift::kSenderId : VXType_gift::kRecipientId,
                                   VXType_gift::kIdSize);
  m_party_mark = notice ? 0 : m_record.Get(show_sender ? VXType_gift::kSenderMark : VXType_gift::kRecipientMark);
  const std::string name = RecordText(m_record.raw, show_sender ? VXType_gift::kSenderName : VXType_gift::kRecipientName,
                                      VXType_gift::kNameSize);
  // Title is "<name> (<date text>)".
  m_title = FormatString("%s (%s)", name.c_str(), VXSItem_sms::DateText(m_record.Time()).c_str());
  m_contents = notice ? RecordText(m_record.raw, VXType_gift::kText, VXType_gift::kTextSize) : Contents(m_record);
}

// Receivable needs state 1, so after this the row's button becomes delete.
void VXSItem_gift::SetReceived() { m_record.SetState(2); }

// The row has one button; it means receive or delete depending on Receivable at the time of the
// tap.
VXSItem_gift::Action VXSItem_gift::ButtonAt(int x, int y) const {
  if (!social_row::Inside(x, y, m_left + kButtonX, m_top + G::kButtonTop, G::kButtonWidth, G::kButtonHeight))
    return kNone;
  return Receivable() ? kReceive : kDelete;
}

int VXSItem_gift::Draw() {
  if (m_hidden) return 0;
  const float l = static_cast<float>(m_left), t = static_cast<float>(m_top);
  const float mid = t + G::kHeight / 2.0f;
  // State 0 or 1 of a gift for the player draws bright; anything sent by the player or past state
  // 1 is dimmed.
  const bool dimmed = !m_for_me || m_record.State() > 1;
  social_row::Plate(l, t);
  social_row::Picture(m_party_id, m_party_mark, l + 20, t + (G::kHeight - G::kPicture) / 2.0f);
  DrawSceneText(m_title, l + 130, mid - 22, 24, GLFont::kAlignVCentre, dimmed ? kDimmed : kWhite);
  float text_x = l + 130;
  if (m_record.Flag() == 0) {
    // The icon follows the same rubies, chips, item order as Contents, so icon and amount agree;
    // notice gifts get no icon.
    const char* icon = m_record.Rubies() >= 1 ? "item/item_icon_ruby.png"
                       : m_record.Chips() > 0 ? "item/item_icon_chip.png"
                       : CarriesItem(m_record) ? "item/item_icon_shop.png"
                                               : nullptr;
    // Same save, resize and restore as the row buttons, since the texture is shared; the contents
    // then move right 42 (34 icon plus 8).
    if (GLTexture* t_icon = icon ? SharedImageByName(icon) : nullptr) {
      const float fw = t_icon->m_display_width, fh = t_icon->m_display_height;
      t_icon->SetFrameSize(34, 34);
      t_icon->Draw(0, text_x, mid + 1, 0);
      t_icon->SetSize(fw, fh);
      text_x += 42;
    }
  }
  DrawSceneText(m_contents, text_x, mid + 18, 22, GLFont::kAlignVCentre, dimmed ? kDimmed : kGold);
  if (Receivable()) {
    social_row::RowButton("btn_s_y.png", kReceiveText, l + kButtonX, t + G::kButtonTop, false);
  } else {
    social_row::RowButton("btn_b_g.png", -1, l + kButtonX, t + G::kButtonTop, false);
    DrawSceneText("X", l + kButtonX + G::kButtonWidth / 2.0f, t + G::kButtonTop + G::kButtonHeight / 2.0f, 26,
                     GLFont::kAlignCentre | GLFont::kAlignVCentre, kWhite);
  }
  return 1;
}
