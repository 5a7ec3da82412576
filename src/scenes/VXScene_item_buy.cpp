/*
 * The purchase popup's code, from showing an offer to sending the request. When the popup is about
 * to show, OnSubject takes the offer from the scene's subject and checks the shared chip and ruby
 * balances against it. A refused offer only gets a notice in an error box; an accepted one goes
 * through SetOffer, which builds every drawn string once, so DrawScene only draws them. Buy sends
 * one service request with a sub-command and the offer's index, and does nothing to the offer or
 * the balances itself.
 */
#include "scenes/VXScene_item_buy.h"

#include "app/GameLogic.h"
#include "app/GameSharedData.h"
#include "app/LanguageMessages.h"
#include "framework/Log.h"
#include "framework/StringUtil.h"
#include "gfx/GLFont.h"
#include "gfx/GLTexture.h"
#include "net/messages/VXProtocolTable.h"
#include "scenes/SceneColours.h"

namespace {

using S = VXScene_item_buy;
constexpr SceneWidget kLayout[] = {
    Picture("popup_normal_b.png", 283, 134),
    Button(S::kBuy, "btn_b_y.png", 390, 480, 134, 26),
    Button(S::kCancel, "btn_b_g.png", 655, 480, 4, 26),
    Close("btn_close_b.png", 881, 143),
};

constexpr int kPriceLabel = 139, kErrorBox = 6;
constexpr int kCentred = GLFont::kAlignCentre | GLFont::kAlignVCentre;
constexpr float kYellow[4] = {1.0f, 0.86f, 0.2f, 1.0f};
constexpr const char* kIconSheets[4] = {"item/item_icon_chip.png", "item/item_icon_shop.png",
                                        "item/item_emotion.png", "item/item_icon_char.png"};

// Returns the icon sheet and writes the frame through `frame`, using the comma operator. A chip
// pack uses sheet 0 with its index capped at 5. Other offers are split by index: 0 to 5 use sheet
// 1 at that frame, 6 to 10 use sheet 2 (index 7 gives frame 2), and 11 and up use sheet 3 (index
// 11 gives frame 0).
int Sheet(const VXShopOffer& o, int* frame) {
  if (o.kind == VXShopOffer::kChipPack) return *frame = o.index < 5 ? o.index : 5, 0;
  if (o.index <= 5) return *frame = o.index, 1;
  if (o.index <= 10) return *frame = o.index - 5, 2;
  return *frame = o.index - 11, 3;
}

}  // namespace

VXScene_item_buy::VXScene_item_buy() : GameScene(kSceneItemBuy, kLayout) {}

int VXScene_item_buy::BuildWidgets() {
  // The binding order matches Sheet's return values, so m_icons[sheet] picks the right sheet. A
  // sheet that fails to bind stays null and DrawScene skips it; the build still reports success.
  for (int i = 0; i < 4; ++i) m_icons[i] = BindImage(kIconSheets[i]);
  return 1;
}

bool VXScene_item_buy::OnSubject(bool showing) {
  (void)showing;
  const VXShopOffer* offer = Subject<kSceneItemBuy>();
  if (!offer) return false;
  const GameSharedData* d = GameSharedData::Instance();
  // A non-zero value from CheckBalances is the message to show. `showing` is ignored, and the
  // offer is left unchanged on refusal.
  if (const int refusal = CheckBalances(*offer, d->Chips(), d->Rubies())) {
    Notice(refusal, kErrorBox);
    return false;
  }
  SetOffer(*offer);
  return true;
}

void VXScene_item_buy::SetOffer(const VXShopOffer& offer) {
  m_offer = offer;
  m_name = OfferName(offer);
  m_detail = OfferDetail(offer);
  // For example, the label message, then " : ", then the formatted price.
  m_price = std::string(LangMessage(kPriceLabel)) + " : " + OfferPrice(offer);
  // Only chip packs have a multiplier; the empty string for the other kinds tells DrawScene to
  // skip that text.
  m_multiplier = offer.kind == VXShopOffer::kChipPack ? BonusMultiplier(offer.chips, offer.bonus) : std::string();
}

void VXScene_item_buy::OnClick(int id) {
  if (id == kBuy) Buy();
  if (id == kCancel) Close();
}

void VXScene_item_buy::Buy() {
  // Nothing is sent without a game connection.
  if (!GameConnection(true)) return;
  // Both sub-commands are sent under the single kPurchaseKind, so PurchasePending covers either
  // one.
  const int32_t sub = m_offer.kind == VXShopOffer::kChipPack ? VX_SERVICE_BUY_CHIPS : VX_SERVICE_BUY_ITEM;
  Packet request(VX_PROTOCOL_SERVICE);
  request.WriteInt32(sub);
  request.WriteInt32(m_offer.index);
  RequestOptions options;
  options.kind = kPurchaseKind;
  options.central = true;
  // The empty reply handler leaves the reply to the central dispatch. The log line is written only
  // when Send accepted the request.
  if (Send(Route::kAsync, request, {}, [this] { OnNoAnswer(); }, options))
    Log(LOG_TRACE, "VXScene_item_buy::Buy| 175/%d for %d sent", sub, m_offer.index);
}

void VXScene_item_buy::OnHidden() { Log(LOG_TRACE, "VXScene_item_buy::OnHidden| closed"); }

// The offer stays set, so Buy can be pressed again after this notice.
void VXScene_item_buy::OnNoAnswer() { Notice(kNetworkInactive); }

void VXScene_item_buy::DrawScene() {
  int frame = 0;
  const int sheet = Sheet(m_offer, &frame);
  if (m_icons[sheet]) m_icons[sheet]->Draw(frame, 640.0f, 265.0f, 1);
  DrawText(m_name.c_str(), 640, 345, 32, kCentred, kWhite);
  DrawText(m_detail.c_str(), 640, 385, 22, kCentred, kMuted);
  DrawText(m_price.c_str(), 640, 430, 26, kCentred, kYellow);
  if (!m_multiplier.empty()) DrawText(m_multiplier.c_str(), 800, 265, 34, kCentred, kYellow);
}
