/*
 * Runs the chip-gift popup. OnSubject lets it open only for a recipient with an account id.
 * OnShown fills in the recipient's id and name and the own chips, then resets the amount. The step
 * buttons grow the amount through SetAmount, and SendGift checks the minimum and the fee before
 * sending the record made by BuildRecord. m_amount and the amount text stay in step only because
 * every change goes through SetAmount.
 */
#include "scenes/VXScene_send_gift.h"

#include <cstring>

#include "app/GameSharedData.h"
#include "app/VXProfileTarget.h"
#include "app/LanguageMessages.h"
#include "framework/Log.h"
#include "framework/StringUtil.h"
#include "gfx/GLFont.h"
#include "media/GamePlayerImage.h"
#include "net/messages/VXProtocolTable.h"
#include "net/messages/VXSocialRecords.h"
#include "ui/GLButtonImage.h"
#include "scenes/SceneColours.h"

namespace {

using S = VXScene_send_gift;
constexpr int kStepY = 400, kStepX[4] = {290, 490, 690, 890};

constexpr SceneWidget kLayout[] = {
    Picture("popup_big.png", 184, 31),
    Title(84, 640, 85),
    Button(S::kAdd0, "btn_n_b.png", kStepX[0], kStepY),
    Button(S::kAdd1, "btn_n_b.png", kStepX[1], kStepY),
    Button(S::kAdd2, "btn_n_b.png", kStepX[2], kStepY),
    Button(S::kReset, "btn_n_b.png", kStepX[3], kStepY),
    Button(S::kSend, "btn_b_y.png", 380, 560, 84, 24),
    Button(S::kCancel, "btn_b_g.png", 700, 560, 4, 24, LabelStyle::kLight),
    Close("btn_close_b.png", 1030, 45),
    // Right of the recipient's picture: who, and the player's own chips; the amount.
    Text(S::kToText, 410, 195, 28, GLFont::kAlignVCentre, kWhite),
    Text(S::kOwnText, 410, 245, 24, GLFont::kAlignVCentre, kGold),
    Text(S::kAmountText, 640, 335, 40, GLFont::kAlignCentre | GLFont::kAlignVCentre, kGold),
};

constexpr int kTooLittle = 127, kNotEnoughChips = 86;
constexpr int kBoxType = 6;
// Drawn over the four step buttons in DrawOverWidgets, in the order kAdd0, kAdd1, kAdd2, kReset.
const char* const kStepTexts[4] = {"+100,000", "+1,000,000", "+10,000,000", "RESET"};

}  // namespace

VXScene_send_gift::VXScene_send_gift() : GameScene(kSceneSendGift, kLayout) {}

VXType_gift VXScene_send_gift::BuildRecord(int64_t amount, const std::string& id, const std::string& name) {
  VXType_gift g;
  // The record is zeroed first, so any byte no setter writes, including the tail of a short text,
  // goes out as 0.
  std::memset(g.raw, 0, g.kSize);
  g.SetChips(amount);
  PutRecordText(g.raw, VXType_gift::kRecipientId, VXType_gift::kIdSize, id);
  PutRecordText(g.raw, VXType_gift::kRecipientName, VXType_gift::kNameSize, name);
  return g;
}

bool VXScene_send_gift::OnSubject(bool showing) {
  (void)showing;
  const VXGiftRecipient* to = Subject<kSceneSendGift>();
  // A missing recipient or an empty account id returns false.
  return to && !to->account_id.empty();
}

void VXScene_send_gift::OnShown() {
  GameSharedData* d = GameSharedData::Instance();
  const VXGiftRecipient* to = Subject<kSceneSendGift>();
  m_id = to ? to->account_id.substr(0, VXType_gift::kIdSize) : std::string();
  m_name = to ? to->nickname.substr(0, VXType_gift::kNameSize) : std::string();
  // An empty nickname is looked up in the friend list; failing that, the account id is shown as
  // the name.
  if (m_name.empty())
    if (const FriendRecord* f = d->FindFriend(0, m_id.c_str())) m_name = f->Nickname();
  if (m_name.empty()) m_name = m_id;
  SetText(kToText, FormatString("To : %s", m_name.c_str()));
  SetText(kOwnText, FormatString(LangMessage(126), FormatNumber(d->Chips()).c_str()));
  SetAmount(0);
}

void VXScene_send_gift::SetAmount(int64_t amount) {
  m_amount = amount;
  SetText(kAmountText, FormatNumber(m_amount));
}

void VXScene_send_gift::OnClick(int id) {
  const int64_t chips = GameSharedData::Instance()->Chips();
  switch (id) {
    case kAdd0:
    case kAdd1:
    case kAdd2: {
      const int64_t step = kSteps[id - kAdd0];
      // An amount the step would push past the own chips becomes all the chips, or 0 when the
      // chips are not positive. With 550,000 chips and 500,000 chosen, +100,000 gives 550,000;
      // with 400,000 chosen, it gives 500,000.
      SetAmount(m_amount > chips - step ? (chips > 0 ? chips : 0) : m_amount + step);
      break;
    }
    case kReset:
      SetAmount(0);
      break;
    case kSend:
      SendGift();
      break;
    case kCancel:
      Close();
      break;
  }
}

bool VXScene_send_gift::SendGift() {
  if (m_amount < kMinimum) {
    NoticeText(FormatString(LangMessage(kTooLittle), FormatNumber(kMinimum).c_str()), kBoxType);
    return false;
  }
  // The fee is a tenth of the amount, truncated, on top of it: a gift of 1,000,000 needs 1,100,000
  // chips in hand.
  if (GameSharedData::Instance()->Chips() < m_amount + Fee(m_amount)) {
    Notice(kNotEnoughChips, kBoxType);
    return false;
  }
  const VXType_gift g = BuildRecord(m_amount, m_id, m_name);
  Packet request(VX_PROTOCOL_GIFT_SEND);
  request.WriteBytes(g.raw, g.kSize);
  RequestOptions options;
  // The success reply is handled centrally, and that handler closes the popup, so this scene does
  // no follow-up of its own.
  options.central = true;
  options.survives_hide = true;
  options.offline_message = kNetworkInactive;
  if (!Send(Route::kAsync, request, SceneReplyHandler(), SceneTimeoutHandler(), options)) return false;
  Log(LOG_TRACE, "VXScene_send_gift::SendGift| 158 %lld chips to %s", static_cast<long long>(m_amount), m_id.c_str());
  return true;
}

void VXScene_send_gift::DrawScene() {
  PlayerPictureRecord picture;
  picture.id = m_id.c_str();
  // The recipient's picture is found by account id alone and drawn in a 110-unit square at (330,
  // 220).
  GamePlayerImage::Instance()->DrawAvatar(&picture, 330.0f, 220.0f, 110.0f, 110.0f);
}

void VXScene_send_gift::DrawOverWidgets() {
  for (int i = 0; i < 4; ++i) {
    const GLButtonImage* b = ButtonOf(kAdd0 + i);
    if (!b) continue;
    // Each label is centred on the plate's body rather than on the whole button frame.
    const GLButton::Rect body = GLButtonImage::PlateBody(*b);
    DrawText(kStepTexts[i], (body.left + body.right) / 2.0f, (body.top + body.bottom) / 2.0f, 20,
             GLFont::kAlignCentre | GLFont::kAlignVCentre, kWhite);
  }
}
