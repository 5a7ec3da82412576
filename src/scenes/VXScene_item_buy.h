#pragma once
// The purchase popup (scene 15, lobby and table play): shows one offer of the shop or
// the table shop (its picture, name, quantity or bonus, and price) and buys it. Buy
// sends 175/1 (a chip pack) or 175/2 (an item) with the offer's index; the reply goes
// to the central dispatch, which stores the new balances (and the inventory), tells the
// player and closes this popup. One purchase is pending at a time: a second tap on Buy
// while one is out sends nothing. Without an answer in 15 s the player is told the
// network is inactive and may try again. Cancel and close just close it.
//
// Shown with its offer (ShowWith<kSceneItemBuy>, from the rows of the shops); the
// balances are checked first and a refused offer shows an error box in its place.
//
// Main thread only.
#include <cstdint>
#include <string>

#include "net/messages/VXProtocolTable.h"
#include "scenes/GameScene.h"
#include "scenes/VXSItem_shop.h"

class GLTexture;

class VXScene_item_buy : public GameScene {
 public:
  enum Control { kBuy = 1, kCancel };
  // The kind of a purchase request: both sub-commands count as one.
  static constexpr int32_t kPurchaseKind = VX_PROTOCOL_SERVICE * 100 + VX_SERVICE_BUY_CHIPS;

  VXScene_item_buy();

  void SetOffer(const VXShopOffer& offer);
  const VXShopOffer& CurrentOffer() const { return m_offer; }
  bool PurchasePending() const { return Pending(kPurchaseKind); }

 protected:
  int BuildWidgets() override;
  void DrawScene() override;
  void OnClick(int id) override;
  void OnHidden() override;
  // The balance check (language message 86 or 133 in an error box), then the offer.
  bool OnSubject(bool showing) override;

 private:
  void Buy();
  void OnNoAnswer();

  VXShopOffer m_offer;
  std::string m_name, m_detail, m_price, m_multiplier;
  GLTexture* m_icons[4] = {};  // chip packs, game items, emoticon packs, characters
};
