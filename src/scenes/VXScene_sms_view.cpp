/*
 * Shows one mail record in a popup. OnShown copies the record it was shown with, fills the party
 * and date texts, sets the two buttons and asks the service for the message text. OnRead later
 * fills m_text and the wrapped m_lines, and DrawScene paints them, so the body stays blank until
 * that reply arrives. Received() decides both things that depend on direction: whether the sender
 * or the recipient name is shown, and whether the reply and add-friend buttons are enabled.
 */
#include "scenes/VXScene_sms_view.h"

#include <cstring>

#include "app/GameLogic.h"
#include "app/GameSharedData.h"
#include "framework/Log.h"
#include "framework/StringUtil.h"
#include "gfx/GLFont.h"
#include "gfx/TextWrapper.h"
#include "net/messages/VXProtocolTable.h"
#include "scenes/VXSItem_sms.h"
#include "ui/GLButtonImage.h"
#include "scenes/SceneColours.h"

namespace {

using S = VXScene_sms_view;

// The party name is left-aligned from x 260 and the date right-aligned to x 1020, both on row y
// 150.
constexpr SceneWidget kLayout[] = {
    Picture("popup_big.png", 184, 31),
    Title(47, 640, 85),
    // The other party and the date.
    Text(S::kPartyText, 260, 150, 28, GLFont::kAlignVCentre, kWhite),
    Text(S::kDateText, 1020, 150, 22, GLFont::kAlignRight | GLFont::kAlignVCentre, kDim),
    Button(S::kReply, "btn_b_y.png", 380, 570, 82, 24),
    Button(S::kAddFriend, "btn_b_y.png", 700, 570, 83, 24),
    Close("btn_close_b.png", 1030, 45),
};

// A null button is ignored. A disabled button also makes OnClick drop the click.
void SetEnabled(GLButtonImage* b, bool enabled) {
  if (b) b->SetState(enabled ? GLButton::kNormal : GLButton::kDisabled);
}

}  // namespace

VXScene_sms_view::VXScene_sms_view() : GameScene(kSceneSmsView, kLayout) {}

bool VXScene_sms_view::Received() const {
  return VXSItem_sms::Received(m_record, GameSharedData::Instance()->OwnAccountId());
}

void VXScene_sms_view::OnShown() {
  // The message it was shown with (ShowWith<kSceneSmsView>).
  m_record = Subject<kSceneSmsView>() ? *Subject<kSceneSmsView>() : VXType_mail{};
  // Both are cleared before the request goes out, so the previous message's body is not drawn
  // while this one's text is on its way.
  m_text.clear();
  m_lines.clear();
  const bool received = Received();
  // A received message shows who sent it; a sent one shows its recipient.
  const size_t party = received ? VXType_mail::kSenderName : VXType_mail::kRecipientName;
  SetText(kPartyText, RecordText(m_record.raw, party, VXType_mail::kNameSize));
  SetText(kDateText, VXSItem_sms::DateText(m_record.Time()));
  SetButtons();
  GameSharedData* d = GameSharedData::Instance();
  Packet request(VX_PROTOCOL_MAIL_READ);
  // The request holds the account id in a 30-byte fixed field, then the user number, then the mail
  // id. The reply goes to OnRead.
  request.WriteFixedText(GameSharedData::Instance()->OwnAccountId().c_str(), 30);
  request.WriteInt32(d->UserNumber());
  request.WriteInt32(m_record.MailId());
  RequestOptions options;
  options.needs_login = false;
  if (Send(Route::kService, request, &VXScene_sms_view::OnRead, options))
    Log(LOG_TRACE, "VXScene_sms_view::OnShown| 186 message %d", m_record.MailId());
}

std::string VXScene_sms_view::ReadText(Packet& reply) {
  // The field is read whole and ended here: a peer's text without its zero byte stops at
  // the field's end.
  char text[kMailTextSize + 1] = {};
  // A reply shorter than the field yields an empty text.
  if (!reply.ReadBytes(text, kMailTextSize)) return std::string();
  // strnlen stops at the first zero byte or at kMailTextSize, whichever comes first. The text
  // array has one extra zeroed byte beyond the field.
  return Utf8Prefix(std::string(text, strnlen(text, kMailTextSize)), kMailTextSize);
}

std::vector<std::string> VXScene_sms_view::WrapText(const std::string& text, size_t line_chars) {
  // Lines of at most line_chars character cells, broken between words.
  return TextWrapper::Wrap(text, static_cast<int>(line_chars), &TextWrapper::CountCells);
}

void VXScene_sms_view::OnRead(Packet& reply) {
  int32_t ok = 0;
  // A missing or zero status leaves the text empty.
  if (!reply.ReadInt32(&ok) || !ok) return;
  VXType_mail record;
  // The reply's copy of the record only moves the read position past it. m_record is kept as it
  // is.
  if (!reply.ReadBytes(record.raw, record.kSize)) return;
  m_text = ReadText(reply);
  m_lines = WrapText(m_text, kLineChars);
  Log(LOG_TRACE, "VXScene_sms_view::OnRead| message %d: %zu bytes of text", m_record.MailId(), m_text.size());
}

void VXScene_sms_view::SetButtons() {
  GameSharedData* d = GameSharedData::Instance();
  const std::string sender = m_record.SenderId();
  // Only received messages whose kind is not 1 can be answered.
  const bool can_answer = Received() && m_record.Kind() != 1;
  SetEnabled(ButtonOf(kReply), can_answer);
  // Friend lists 0 and 2 are both checked. OnClick adds the sender to list 2 once the request goes
  // out, so a second view of the message keeps this button disabled.
  SetEnabled(ButtonOf(kAddFriend), can_answer && !d->FindFriend(0, sender.c_str()) && !d->FindFriend(2, sender.c_str()));
}

void VXScene_sms_view::OnClick(int id) {
  GLButtonImage* b = ButtonOf(id);
  if (!b || b->State() == GLButton::kDisabled) return;
  GameSharedData* d = GameSharedData::Instance();
  const std::string sender = m_record.SenderId();
  if (id == kReply) {
    // Without a GameLogic nothing is sent, but the view still closes.
    if (GameLogic* logic = GameLogic::InstanceIfAny())
      logic->Hooks().platform->Execute(kPlatformMessagePlayer, 0, 0, sender.c_str(), "", 0);
  } else if (id == kAddFriend) {
    Packet request(VX_PROTOCOL_FRIEND_REQUEST);
    request.WriteFixedText(GameSharedData::Instance()->OwnAccountId().c_str(), 30);
    request.WriteInt32(d->UserNumber());
    request.WriteFixedText(RecordText(d->m_user_info, kUserNickname, 50).c_str(), 50);
    request.WriteFixedText(sender.c_str(), 30);
    RequestOptions options;
    options.needs_login = false;
    options.central = true;
    options.survives_hide = true;
    // The sender is recorded in list 2 only when Send accepted the request.
    if (Send(Route::kService, request, SceneReplyHandler(), SceneTimeoutHandler(), options)) {
      const std::string name = RecordText(m_record.raw, VXType_mail::kSenderName, VXType_mail::kNameSize);
      d->AddFriend(2, sender.c_str(), name.c_str(), 0);
    }
  } else {
    // Clicks on other ids leave the view open.
    return;
  }
  Close();
}

void VXScene_sms_view::DrawScene() {
  const int flags = GLFont::kAlignVCentre;
  float y = 210.0f;
  for (const std::string& line : m_lines) {
    // Lines start at y 210 and step by 34. Drawing stops once y passes 530: 210 + 34 × 9 = 516 is
    // the last row drawn, so at most 10 lines show.
    if (y > 530.0f) break;
    DrawText(line.c_str(), 260.0f, y, 24, flags, kWhite);
    y += 34.0f;
  }
}
