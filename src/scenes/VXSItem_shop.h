#pragma once
// The rows of the shop scenes, and what one offer of the shop is:
//  - VXShopOffer: a chip pack (kind 0) or an item (kind 1) with its prices, built from
//    the login reply's catalogue (GameSharedData::m_catalogue); OffersOfPage lists a
//    page's offers in the shop's order, CheckBalances is the rule a buy tap passes
//    before the confirmation popup opens;
//  - VXSItem_shop_item: one offer (icon, name, quantity or bonus, price button); a tap
//    on the row is the buy button's tap. VXSItem_table_shop_item is the same row in the
//    narrower table shop;
//  - VXSItem_shop_mol: one entry of a card channel's price list (display only);
//  - VXSItem_shop_menu: one card channel in the ruby tab's menu.
// Every text a row shows is formatted once, when the row is made (rows are rebuilt
// whenever a page is).
//
// Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "net/messages/VXShopCatalogue.h"
#include "ui/GLScrollBoxItem.h"

class GLTexture;

struct VXShopOffer {
  enum Kind { kChipPack = 0, kItem = 1 };
  int kind = kItem;
  int32_t ruby_price = 0;
  int64_t chips = 0;     // chip packs: the chips granted; items: the chip price
  int64_t bonus = 0;     // chip packs: the bonus chips; items: 0
  int32_t index = 0;     // item index 0-22, or the pack's place in the catalogue
  int32_t quantity = -1; // items: uses, or days for characters; chip packs: -1

  // Items sold for chips (the game items 0-5) compare the player's chips with `chips`.
  bool CostsChips() const { return kind == kItem && index >= 0 && index <= 5; }
};

// The shop's pages: 1 chip packs, 2 game items (5, 0, 2, 3, 4), 3 characters (11-22),
// 4 emoticon packs (6-10); the table shop's pages are kTablePopular (5, 0, 2, 3, 4) and
// kTableAll (6-22). Items the catalogue does not sell (no price, or past its count) are
// left out.
constexpr int kTablePopular = 100, kTableAll = 101;
std::vector<VXShopOffer> OffersOfPage(const VXShopCatalogue& catalogue, int page);

// 0 when the player may buy the offer; otherwise the language message that says why:
// 86 not enough chips (items sold for chips; exactly enough passes), 133 not enough rubies.
int CheckBalances(const VXShopOffer& offer, int64_t chips, int32_t rubies);

// The bonus multiplier "x 1.15" of `bonus` on `base` (floor((base + bonus) * 100 / base),
// "x 2" when a whole number); empty when there is no bonus, or when the multiplier
// does not fit an int64 (a catalogue near the int64 limit).
std::string BonusMultiplier(int64_t base, int64_t bonus);

// The name of an offer: a pack's chips, an item's language message.
std::string OfferName(const VXShopOffer& offer);
// The line under the name: uses, "unlimited", days, or a pack's bonus chips.
std::string OfferDetail(const VXShopOffer& offer);
// The price button's caption: "%s Ruby", or the chip price of items sold for chips.
std::string OfferPrice(const VXShopOffer& offer);

// The selected tab of a shop: a yellow outline around its button (its label stays as
// legible as the others').
class GLButtonImage;
void DrawSelectedTab(const GLButtonImage* tab);

class VXSItem_shop_item : public GLScrollBoxItem {
 public:
  static constexpr int kHeight = 115;
  explicit VXSItem_shop_item(const VXShopOffer& offer, int height = kHeight);
  int Draw() override;

  VXShopOffer offer;

 protected:
  GLTexture* m_plate = nullptr;
  GLTexture* m_icon = nullptr;
  int m_icon_frame = 0;
  std::string m_name, m_detail, m_price, m_multiplier;
};

class VXSItem_table_shop_item : public VXSItem_shop_item {
 public:
  static constexpr int kHeight = 100;
  explicit VXSItem_table_shop_item(const VXShopOffer& offer);
};

struct VXShopCardPrice {
  int channel = 0;
  int32_t baht = 0, rubies = 0, bonus = 0;
};

class VXSItem_shop_mol : public GLScrollBoxItem {
 public:
  static constexpr int kHeight = 115;
  explicit VXSItem_shop_mol(const VXShopCardPrice& price);
  int Draw() override;
  // The ruby icon's frame for the rubies granted: up to 100, 200, 400, 800, 1600, more.
  static int IconFrame(int32_t rubies);

  VXShopCardPrice price;

 private:
  GLTexture* m_plate = nullptr;
  GLTexture* m_icon = nullptr;
  std::string m_rubies, m_multiplier, m_baht;
};

// The card channels: the name the gateway knows, and the fields the form asks for.
struct VXShopChannel {
  const char* name;
  const char* label;  // shown in the menu
  bool two_fields;    // serial, then PIN
  const char* hint_serial;
  const char* hint_code;
};
inline constexpr VXShopChannel kShopChannels[5] = {
    {"truemoney", "TrueMoney", false, "", "PIN No."},
    {"dtachappy", "dtac happy", false, "", "Serial No. + ID No."},
    {"12call", "12Call", false, "", "PIN No."},
    {"zest", "Zest", true, "Serial No.", "PIN No."},
    {"molpoint", "MOLPoints", true, "Serial No.", "PIN No."},
};

class VXSItem_shop_menu : public GLScrollBoxItem {
 public:
  static constexpr int kHeight = 120;
  explicit VXSItem_shop_menu(int channel);
  int Draw() override;

  int channel;
  bool selected = false;

 private:
  GLTexture* m_icon = nullptr;
};
