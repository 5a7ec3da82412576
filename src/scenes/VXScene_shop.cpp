/*
 * Runs the shop. The tabs and the channel menu choose a page; SetIndex rebuilds that page's list
 * from the shared catalogue and shows the card form on card pages, and Update keeps the ruby and
 * chip texts current. A card top-up goes in two stages: TopUp checks the form and asks the server
 * for a verify record, then OnVerifyRecord posts the card to the gateway on a background worker,
 * and OnGatewayAnswer reports the result on the main thread. m_gateway_busy and the pending
 * request kind stop a second top-up from starting while one is under way, and ForgetCard drops the
 * copied serial and PIN once they are no longer needed.
 */
#include "scenes/VXScene_shop.h"

#include "app/GameLogic.h"
#include "app/GameSharedData.h"
#include "app/LanguageMessages.h"
#include "framework/Clock.h"
#include "framework/Log.h"
#include "framework/StringUtil.h"
#include "gfx/GLFont.h"
#include "gfx/GLTexture.h"
#include "net/messages/VXProtocolTable.h"
#include "net/messages/VXType_mol_verify.h"
#include "platform/GameBillMOL.h"
#include "ui/GLButtonImage.h"
#include "ui/GLInputText.h"
#include "scenes/SceneColours.h"

namespace {

using S = VXScene_shop;
// Tab i sits at x = 52 + 196 * i, so the fifth tab is at 836.
constexpr int kTabX = 52, kTabStep = 196, kTabY = 22;
// The tab captions sit on the plates' body under the gloss band (the kit's light
// labels), which this size fits with the Thai marks above and below.
constexpr int kTabCaptionSize = 18;
// Card lists start lower than item lists, which leaves room for the serial and PIN fields above
// them.
constexpr int kListL = 463, kListR = 1236, kListB = 690, kItemListT = 113, kCardListT = 233;

// There are ten list slots, one per page: pages 0 to 4 use the item-list area and pages 5 to 9 the
// card-list area.
constexpr auto kLayout = Join(std::array{Picture("sub_bg.png", 0, 0)},
                              Lists<5>(S::kPage, kListL, kItemListT, kListR, kListB),
                              Lists<5>(S::kPage + 5, kListL, kCardListT, kListR, kListB),
                              std::array{
                                  List(S::kMenu, 52, 251, 420, 690),
                                  Button(S::kTab + 0, "btn_n_b.png", kTabX + 0 * kTabStep, kTabY, 129, kTabCaptionSize, LabelStyle::kLight),
                                  Button(S::kTab + 1, "btn_n_b.png", kTabX + 1 * kTabStep, kTabY, 130, kTabCaptionSize, LabelStyle::kLight),
                                  Button(S::kTab + 2, "btn_n_b.png", kTabX + 2 * kTabStep, kTabY, 131, kTabCaptionSize, LabelStyle::kLight),
                                  Button(S::kTab + 3, "btn_n_b.png", kTabX + 3 * kTabStep, kTabY, 77, kTabCaptionSize, LabelStyle::kLight),
                                  Button(S::kTab + 4, "btn_n_b.png", kTabX + 4 * kTabStep, kTabY, 76, kTabCaptionSize, LabelStyle::kLight),
                                  Input(S::kSerial, 654, 120, 1025, 166, S::kSerialChars, 26),
                                  Input(S::kCode, 654, 169, 1025, 215, S::kCodeChars, 26),
                                  Button(S::kTopup, "btn_s_y.png", 1051, 141),
                                  Close("btn_close_b.png", 1152, 20),
                                  Text(S::kRubiesText, 70, 150, 30, GLFont::kAlignVCentre, kWhite),
                                  Text(S::kChipsText, 70, 205, 30, GLFont::kAlignVCentre, kWhite),
                              });

enum Message {
  kHeading = 7, kEnterPin = 11, kEnterPinAndSerial = 12, kErrorWithCode = 49,
};
constexpr int kVerifyExceptionCode = 14;
// One top-up's verify record is asked for at a time.
constexpr int32_t kTopupKind = VX_PROTOCOL_BILLING * 100 + VX_BILLING_TOPUP;
constexpr int kBalanceBox = 6, kFormBox = 0;
constexpr int kMinChars = 5;  // a serial or PIN must be longer
// Grey: the field is light.
constexpr float kHintColour[4] = {0.45f, 0.45f, 0.45f, 1.0f};

// Page 0 and any page outside 0 to kPages - 1 become page 5, the first card channel, so the first
// tab opens the card pages.
int ClampPage(int page) { return page == 0 ? 5 : (page < 0 || page >= S::kPages ? 5 : page); }

}  // namespace

VXScene_shop::VXScene_shop() : GameScene(kSceneShop, kLayout) {}

int VXScene_shop::BuildWidgets() {
  // The balance texts are made on the next frame.
  m_shown_rubies = -1;
  // Both shown balances start at -1, which matches no real balance, so the first Update writes
  // both texts.
  m_shown_chips = -1;
  if (GLButtonImage* topup = ButtonOf(kTopup)) topup->SetLabel("TOPUP", 30, 5);
  // The code field holds the card's PIN: it shows asterisks, never the digits typed.
  if (GLInputText* code = InputOf(kCode)) code->m_password = 1;
  if (SceneList* menu = ListOf(kMenu)) {
    menu->Clear();
    // Row i stands for channel i, the order OnRowClick relies on.
    for (int channel = 0; channel < 5; ++channel) menu->AddRow(new VXSItem_shop_menu(channel));
  }
  return 1;
}

int VXScene_shop::CheckTopUpFields(bool two_fields, const char* serial, const char* code) {
  // Length is counted in UTF-8 characters and must exceed kMinChars: "12345" is refused and
  // "123456" passes, and a null text counts as empty. The result is 0, or the message to show.
  const auto longer = [](const char* t) { return Utf8Length(t ? t : "") > static_cast<size_t>(kMinChars); };
  if (two_fields) return longer(serial) && longer(code) ? 0 : kEnterPinAndSerial;
  return longer(code) ? 0 : kEnterPin;
}

std::string VXScene_shop::TopUpFailureText(int code, const std::string& failure) {
  std::string text = LangMessage(kHeading);
  // Codes 100 to 109 map to messages 13 to 22, and a kBillFailed code that comes with gateway text
  // appends that text. Any other code shows the heading alone.
  if (code >= 100 && code <= 109)
    text += std::string("\n\n") + LangMessage(code - 87);
  else if (code == kBillFailed && !failure.empty())
    text += "\n\n" + failure;
  return text;
}

void VXScene_shop::OnShown() { SetIndex(show_param); }

void VXScene_shop::OnInvalidate(int reason) {
  // Passing -1 rebuilds the current page from the catalogue without changing the page, and this
  // happens only while the scene is shown.
  if (reason == kChangeModel && IsShow()) SetIndex(-1);
}

void VXScene_shop::SetIndex(int page) {
  const int arg = page;
  // -1 keeps the current page; show_param always follows the page actually shown.
  if (page != -1) m_page = ClampPage(page);
  show_param = m_page;
  // All tabs go back to normal here, and the selected one is marked in DrawOverWidgets instead.
  for (int i = 0; i < kTabs; ++i)
    if (GLButtonImage* tab = ButtonOf(kTab + i)) tab->SetState(GLButton::kNormal);
  GLInputText* serial = InputOf(kSerial);
  GLInputText* code = InputOf(kCode);
  GLButtonImage* topup = ButtonOf(kTopup);
  // The form is hidden first, and only card pages show it again below.
  for (ZBEventCtrl* c : {static_cast<ZBEventCtrl*>(serial), static_cast<ZBEventCtrl*>(code),
                         static_cast<ZBEventCtrl*>(topup)})
    if (c) c->m_hidden = 1;
  SceneList* menu = ListOf(kMenu);
  const GameSharedData* d = GameSharedData::Instance();
  SceneList* list = ListOf(kPage + m_page);
  int rows = 0;
  if (m_page >= 1 && m_page <= 4) {
    if (menu) menu->m_hidden = 1;
    if (list) {
      list->Clear();
      for (const VXShopOffer& o : OffersOfPage(d->m_catalogue, m_page)) list->AddRow(new VXSItem_shop_item(o));
      rows = list->RowCount();
    }
  } else {
    // Pages 5 to 9 are channels 0 to 4; the channel indexes both kShopChannels and the catalogue's
    // card prices.
    const int channel = m_page - 5;
    const VXShopChannel& ch = kShopChannels[channel];
    // The PIN field shows on every card page; on a channel with no serial field it moves up into
    // the space the two fields would share. Page 7, channel 2, gets its own PIN length.
    if (code) {
      code->m_hidden = 0;
      code->SetCharLimit(m_page == 7 ? kCodeChars12Call : kCodeChars);
      code->SetPlaceholder(ch.hint_code, kHintColour[0], kHintColour[1], kHintColour[2], kHintColour[3]);
      if (ch.two_fields)
        code->SetRect(654, 169, 1025, 215);
      else
        code->SetRect(654, 133, 1025, 208);
    }
    if (serial && ch.two_fields) {
      serial->m_hidden = 0;
      serial->SetCharLimit(kSerialChars);
      serial->SetPlaceholder(ch.hint_serial, kHintColour[0], kHintColour[1], kHintColour[2], kHintColour[3]);
    }
    if (topup) topup->m_hidden = 0;
    if (menu) {
      menu->m_hidden = 0;
      // Only the current channel's menu row is marked selected.
      for (int i = 0; i < menu->RowCount(); ++i)
        if (auto* row = static_cast<VXSItem_shop_menu*>(menu->Row(i))) row->selected = i == channel;
    }
    if (list) {
      list->Clear();
      const VXShopCatalogue::CardPrices& prices = d->m_catalogue.cards[channel];
      for (int i = 0; i < prices.count; ++i) {
        VXShopCardPrice p;
        p.channel = channel;
        p.baht = prices.baht[i];
        p.rubies = prices.rubies[i];
        p.bonus = prices.bonus[i];
        list->AddRow(new VXSItem_shop_mol(p));
      }
      rows = list->RowCount();
    }
  }
  Log(LOG_WARNING, "VXScene_table_shop::SetIndex(%d:%d) BEGIN 4", m_page, arg);
  Log(LOG_TRACE, "VXScene_shop::SetIndex| page %d, %d rows", m_page, rows);
  // Only the current page's list is shown and takes input.
  for (int p = 0; p < kPages; ++p) {
    if (SceneList* l = ListOf(kPage + p)) {
      l->m_hidden = p == m_page ? 0 : 1;
      l->m_enabled = p == m_page ? 1 : 0;
    }
  }
}

void VXScene_shop::OnClick(int id) {
  if (id >= kTab && id < kTab + kTabs) {
    SetIndex(id - kTab);
  } else if (id == kTopup) {
    TopUp();
  }
}

void VXScene_shop::OnRowClick(int list, int index) {
  if (list == kMenu) {
    // Menu row i opens page i + 5; an index outside 0 to 4 is ignored.
    if (index >= 0 && index < 5) SetIndex(index + 5);
    return;
  }
  // Only the item lists of pages 1 to 4 open a purchase; card-price rows and any other list do
  // nothing here.
  if (list < kPage + 1 || list > kPage + 4) return;
  SceneList* l = ListOf(list);
  auto* row = l ? static_cast<VXSItem_shop_item*>(l->Row(index)) : nullptr;
  if (!row) return;
  ShowWith<kSceneItemBuy>(row->offer);
}

void VXScene_shop::TopUp() {
  if (m_page < 5 || m_page > 9) return;
  // One top-up at a time: a gateway call still running, or a verify request still pending, blocks
  // a new one.
  if (m_gateway_busy || Pending(kTopupKind)) {
    Log(LOG_TRACE, "VXScene_shop::TopUp| a top-up is under way: nothing sent");
    return;
  }
  if (!GameConnection(true)) {
    Notice(kNetworkInactive, kFormBox);
    return;
  }
  // The channel and the card texts are copied here, so the later stages use them even if the page
  // or the fields change in the meantime.
  m_topup_channel = m_page - 5;
  const VXShopChannel& ch = kShopChannels[m_topup_channel];
  GLInputText* serial = InputOf(kSerial);
  GLInputText* code = InputOf(kCode);
  m_serial = ch.two_fields && serial ? serial->GetText() : "";
  m_code = code ? code->GetText() : "";
  if (const int refusal = CheckTopUpFields(ch.two_fields, m_serial.c_str(), m_code.c_str())) {
    Notice(refusal, kFormBox);
    // On a refusal the copies are dropped, while the fields keep what was typed.
    ForgetCard();
    return;
  }
  Packet request(VX_PROTOCOL_BILLING);
  request.WriteInt32(VX_BILLING_TOPUP);
  request.WriteBytes(nullptr, 12);
  RequestOptions options;
  options.timeout_ms = kTopupWaitMs;
  options.offline_message = kNetworkInactive;
  options.kind = kTopupKind;
  options.show_indicator = true;
  Log(LOG_TRACE, "VXScene_shop::TopUp| channel %s: asking for the verify record", ch.name);
  // Waited for on a runner worker: the window keeps drawing meanwhile.
  if (!Send(Route::kJob, request, &VXScene_shop::OnVerifyRecord, &VXScene_shop::OnNoVerifyRecord, options))
    ForgetCard();
}

void VXScene_shop::OnVerifyRecord(Packet& reply) {
  int32_t result = 0, ignored = 0;
  reply.ReadInt32(&result);
  VXType_mol_verify record;
  // A zero result, a missing integer after it, or a record that cannot be read all lead to the
  // same error notice, and the card is forgotten.
  if (result == 0 || !reply.ReadInt32(&ignored) || !record.Read(reply)) {
    ForgetCard();
    Log(LOG_WARNING, "[WARNING]: VXScene_shop::OnVerifyRecord| no verify record (result %d)", result);
    NoticeText(FormatString(LangMessage(kErrorWithCode), kVerifyExceptionCode), kFormBox);
    return;
  }
  const char* channel = kShopChannels[m_topup_channel].name;
  std::string body = BuildMolVerifyBody(record, channel, m_serial.c_str(), m_code.c_str());
  // After this, the serial and PIN exist only inside the body handed to the worker.
  ForgetCard();
  // The gateway may take up to its time-out: the exchange runs on a runner worker with
  // the loading overlay up, and its answer comes back here on the main thread.
  m_gateway_busy = true;
  // The start tick and the frame count are used only for the trace of how long the gateway took
  // and how many frames were drawn meanwhile.
  const uint32_t started = GetTickMs();
  const uint32_t frames = FramesPresented();
  const bool queued = RunInBackground(
      [this, url = record.gateway_url, body = std::move(body), channel, started, frames]() -> std::function<void()> {
        std::string failure;
        const int code = Game_Interface_BillMOL(url.c_str(), body, &failure);
        // The worker returns this closure, which carries only the reason code and the failure text
        // back to the main thread.
        return [this, code, failure, channel, started, frames] {
          Log(LOG_TRACE, "VXScene_shop::TopUp| channel %s: gateway reason code %d after %u ms, %u frames drawn meanwhile",
              channel, code, GetTickMs() - started, FramesPresented() - frames);
          OnGatewayAnswer(code, failure);
        };
      },
      kGatewayOverlayMs);
  // If nothing was queued, no answer will come, so the busy flag is released to allow another try.
  if (!queued) m_gateway_busy = false;
}

void VXScene_shop::OnGatewayAnswer(int code, const std::string& failure) {
  m_gateway_busy = false;
  if (code == 0) {
    // Reason code 0 empties both fields; any other code shows the failure text.
    ClearForm();
    return;
  }
  NoticeText(TopUpFailureText(code, failure), kFormBox);
}

void VXScene_shop::OnNoVerifyRecord() {
  ForgetCard();
  Notice(kNetworkInactive, kFormBox);
}

// Only the copies are cleared; ClearForm is what empties the visible fields.
void VXScene_shop::ForgetCard() {
  m_serial.clear();
  m_code.clear();
}

uint32_t VXScene_shop::FramesPresented() {
  GameLogic* logic = GameLogic::InstanceIfAny();
  // Returns 0 when there is no game logic or no screen hook.
  return logic && logic->Hooks().screen ? logic->Hooks().screen->FramesPresented() : 0;
}

void VXScene_shop::ClearForm() {
  if (GLInputText* f = InputOf(kSerial)) f->SetText("");
  if (GLInputText* f = InputOf(kCode)) f->SetText("");
}

// Card pages highlight tab 0, the tab that leads to them.
int VXScene_shop::SelectedTab() const { return m_page >= 5 ? 0 : m_page; }

void VXScene_shop::DrawOverWidgets() { DrawSelectedTab(ButtonOf(kTab + SelectedTab())); }

int VXScene_shop::Update() {
  const GameSharedData* d = GameSharedData::Instance();
  // Each text is rewritten only when its balance differs from the one last shown.
  if (d->Rubies() != m_shown_rubies) {
    m_shown_rubies = d->Rubies();
    SetText(kRubiesText, FormatNumber(m_shown_rubies) + " Ruby");
  }
  if (d->Chips() != m_shown_chips) {
    m_shown_chips = d->Chips();
    SetText(kChipsText, FormatNumber(m_shown_chips) + " " + LangMessage(199));
  }
  return GameScene::Update();
}
