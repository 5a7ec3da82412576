/*
 * Runs the coupon popup. OnClick sends a confirm tap to Redeem, which checks the typed code with
 * CheckCode. It then either shows the refusal or sends the coupon service request, with the code
 * in a fixed 16-byte field. The reply goes to OnRedeemed, which reads the result and shows either
 * a refusal or the reward with its sound; after a reward it clears the field and closes. With no
 * answer, OnNoAnswer shows the network notice. OnHidden makes the lobby mode current once the
 * popup is gone.
 */
#include "scenes/VXScene_coupon.h"

#include <string>

#include "app/GameLogic.h"
#include "app/GameSharedData.h"
#include "app/LanguageMessages.h"
#include "framework/Log.h"
#include "framework/StringUtil.h"
#include "net/messages/VXProtocolTable.h"
#include "net/messages/VXType_user_info.h"
#include "ui/GLInputText.h"

namespace {

using S = VXScene_coupon;
// The input takes up to kMaxChars characters, more than any length CheckCode accepts, so a long
// code is refused with message 93 rather than cut short.
constexpr SceneWidget kLayout[] = {
    Picture("view_coupon_img.png", 283, 134),
    Title(90, 640, 250),
    Input(S::kCode, 455, 296, 826, 371, S::kMaxChars),
    Button(S::kFanPage, "btn_facebook.png", 553, 393),
    Title(92, 640, 475, 20),
    Button(S::kConfirm, "btn_b_y.png", 522, 500, 2, 26),
    Close("btn_close_b.png", 881, 143),
};

// Message 95 takes the server's error code as a number; 96 and 97 take the formatted reward
// amount.
enum Message { kEnterCode = 91, kInvalid = 93, kUsed = 94, kFailedWithCode = 95, kRubies = 96, kChips = 97 };
constexpr int kRewardBox = 2, kErrorBox = 6;
constexpr int kCoinsSound = 8, kRubySound = 28;

// Effects play only while the player has sound turned on.
void PlayEffect(int sound) {
  GameLogic* logic = GameLogic::Instance();
  if (GameSharedData::Instance()->m_sound_on) logic->Hooks().sound->PlayEffect(sound);
}

}  // namespace

VXScene_coupon::VXScene_coupon() : GameScene(kSceneCoupon, kLayout) {}

int VXScene_coupon::CheckCode(const char* code) {
  // Length counts UTF-8 characters, not bytes, and a null pointer counts as empty. Six two-byte
  // characters pass, just as six ASCII ones do.
  const size_t chars = Utf8Length(code ? code : "");
  if (chars == 0) return kEnterCode;
  return chars == 6 || chars == 12 ? 0 : kInvalid;
}

// Both ids are checked on every click; any other id does nothing here.
void VXScene_coupon::OnClick(int id) {
  if (id == kConfirm) Redeem();
  if (id == kFanPage) OpenWebPage("fanpage.htm");
}

void VXScene_coupon::Redeem() {
  GLInputText* field = InputOf(kCode);
  const char* code = field ? field->GetText() : "";
  if (const int refusal = CheckCode(code)) {
    Log(LOG_TRACE, "VXScene_coupon::Redeem| not sent: language message %d", refusal);
    Notice(refusal);
    return;
  }
  Packet request(VX_PROTOCOL_SERVICE);
  request.WriteInt32(VX_SERVICE_COUPON);
  request.WriteFixedText(code, kCodeField);
  RequestOptions options;
  // The request kind joins protocol and service as protocol * 100 + service.
  options.kind = VX_PROTOCOL_SERVICE * 100 + VX_SERVICE_COUPON;
  options.offline_message = kNetworkInactive;
  // The code itself is the player's secret until it is redeemed: it is not logged.
  if (Send(Route::kAsync, request, &VXScene_coupon::OnRedeemed, &VXScene_coupon::OnNoAnswer, options))
    Log(LOG_TRACE, "VXScene_coupon::Redeem| coupon sent");
}

void VXScene_coupon::OnRedeemed(Packet& reply) {
  // The balances were stored by the global handler; the popup tells the player.
  int32_t sub = 0, ok = 0;
  // The reply starts with the sub-service and an ok flag; the sub-service is read only to move
  // past it.
  reply.ReadInt32(&sub);
  reply.ReadInt32(&ok);
  if (!ok) {
    int32_t code = 0;
    reply.ReadInt32(&code);
    Log(LOG_TRACE, "VXScene_coupon::OnRedeemed| refused: %d", code);
    // -2 means used already and -1 invalid; any other code is shown inside message 95.
    if (code == -2) Notice(kUsed, kErrorBox);
    else if (code == -1) Notice(kInvalid, kErrorBox);
    else NoticeText(FormatString(LangMessage(kFailedWithCode), code), kErrorBox);
    return;
  }
  int32_t skipped = 0, rubies = 0;
  int64_t chips = 0;
  // Four int32 fields are skipped. Only the rubies and chips after them decide what the popup
  // shows.
  for (int i = 0; i < 4; ++i) reply.ReadInt32(&skipped);
  reply.ReadInt32(&rubies);
  reply.ReadInt64(&chips);
  // Rubies come first: a coupon granting both shows only the ruby box and sound. One granting
  // neither shows no box, but the popup still closes.
  if (rubies >= 1) {
    NoticeText(FormatString(LangMessage(kRubies), FormatNumber(rubies).c_str()), kRewardBox);
    PlayEffect(kRubySound);
  } else if (chips > 0) {
    NoticeText(FormatString(LangMessage(kChips), FormatNumber(chips).c_str()), kRewardBox);
    PlayEffect(kCoinsSound);
  }
  Log(LOG_TRACE, "VXScene_coupon::OnRedeemed| %d rubies, %lld chips", rubies, static_cast<long long>(chips));
  // Emptied so that reopening the popup does not show the code just redeemed.
  if (GLInputText* field = InputOf(kCode)) field->SetText("");
  Close();
}

void VXScene_coupon::OnNoAnswer() { Notice(kNetworkInactive); }

void VXScene_coupon::OnHidden() {
  GameLogic* logic = GameLogic::Instance();
  GameMode* lobby = logic->LobbyMode();
  if (lobby && logic->CurrentMode() != lobby) logic->SetNextMode(lobby, -1);
}
