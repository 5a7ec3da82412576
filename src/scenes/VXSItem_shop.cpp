/*
 * Turns the shop catalogue into offers and draws the shop's rows. OffersOfPage picks a page's
 * offers from the catalogue, and OfferName, OfferDetail, OfferPrice and BonusMultiplier turn an
 * offer into texts. An item row makes those texts once in its constructor and only lays them out
 * in Draw. CheckBalances says whether the player can pay, the card-price row only displays, and
 * the menu row draws one channel button. The Font helper resizes the shared font 0 on every call,
 * so every text sets its size before drawing.
 */
#include "scenes/VXSItem_shop.h"

#include <cstdint>

#include "app/LanguageMessages.h"
#include "framework/StringUtil.h"
#include "gfx/GLFont.h"
#include "gfx/GLSurface.h"
#include "gfx/GLTexture.h"
#include "modes/ModeImages.h"
#include "ui/GLButtonImage.h"
#include "scenes/SceneColours.h"

namespace {

constexpr int kCentred = GLFont::kAlignCentre | GLFont::kAlignVCentre, kMiddle = GLFont::kAlignVCentre;
constexpr float kYellow[4] = {1.0f, 0.86f, 0.2f, 1.0f};
constexpr float kDark[4] = {0.30f, 0.17f, 0.0f, 1.0f};

// Language message ids; CheckBalances returns the two "not enough" ids as its result.
enum Message {
  kChipsLabel = 199, kUses = 132, kUnlimited = 80, kDays = 216, kNotEnoughChips = 86, kNotEnoughRubies = 133,
};
// Days shown for character items (index 11 and up).
constexpr int kCharacterDays = 30;

// The popular page's order: item 5 first, then 0, 2, 3 and 4; item 1 is not listed.
const int kPopularItems[] = {5, 0, 2, 3, 4};

// Skips an index the catalogue lacks or does not sell, so a page may have fewer offers than its
// index range.
void AddItem(std::vector<VXShopOffer>& out, const VXShopCatalogue& c, int index) {
  const VXShopCatalogue::Item* item = c.ItemAt(index);
  if (!item || !item->ForSale()) return;
  VXShopOffer o;
  o.kind = VXShopOffer::kItem;
  o.index = index;
  o.ruby_price = item->ruby_price;
  o.chips = item->chip_price;
  o.quantity = item->quantity;
  out.push_back(o);
}

// Null without a surface or font; the size is set before returning, so the caller only draws.
GLFont* Font(int size) {
  GLSurface* surface = GLSurface::InstanceIfAny();
  GLFont* font = surface ? surface->Font(0) : nullptr;
  if (font) font->SetFaceSize(size);
  return font;
}

void Text(const std::string& text, float x, float y, int size, int flags, const float colour[4]) {
  if (text.empty()) return;
  if (GLFont* font = Font(size)) font->DrawTextAt(x, y, text.c_str(), flags, colour);
}

// The row's plate: the list-bar picture when the kit has it, else a rounded panel.
void DrawPlate(GLTexture* plate, int l, int t, int r, int b, bool pressed) {
  // Without a surface neither the plate nor the panel is drawn.
  GLSurface* surface = GLSurface::InstanceIfAny();
  if (!surface) return;
  const float shade = pressed ? 0.75f : 1.0f;
  // The picture is used only when its frame is at least the row width less 2; narrower pictures or
  // none fall back to the rounded panel, which pressed darkens to 0.75.
  if (plate && plate->FrameWidth() >= static_cast<float>(r - l - 2)) {
    plate->Draw(0, static_cast<float>(l), static_cast<float>(t), 0);
    return;
  }
  surface->DrawRoundRect(l, t, r, b, 14, 12, 2.0f, 0.10f * shade, 0.20f * shade, 0.38f * shade, 0.95f, 0.45f, 0.62f,
                         0.85f, 1.0f);
}

void DrawPriceButton(int l, int t, int r, int b, const std::string& caption, bool pressed) {
  GLSurface* surface = GLSurface::InstanceIfAny();
  if (!surface) return;
  // A pressed button darkens its fill to 0.8, outline unchanged.
  const float shade = pressed ? 0.8f : 1.0f;
  surface->DrawRoundRect(l, t, r, b, 16, 12, 2.0f, 1.0f * shade, 0.80f * shade, 0.18f * shade, 1.0f, 0.55f, 0.35f,
                         0.0f, 1.0f);
  Text(caption, (l + r) / 2.0f, (t + b) / 2.0f, 24, kCentred, kDark);
}

}  // namespace

// Draws only an outline 3 outside the tab's frame rect (fill alpha 0); a null or hidden tab draws
// nothing.
void DrawSelectedTab(const GLButtonImage* tab) {
  GLSurface* surface = GLSurface::InstanceIfAny();
  if (!surface || !tab || tab->m_hidden) return;
  const GLButton::Rect r = tab->GetFrameRect();
  surface->DrawRoundRect(r.left - 3, r.top - 3, r.right + 3, r.bottom + 3, 14, 12, 4.0f, 0, 0, 0, 0, 1.0f, 0.86f, 0.2f,
                         1.0f);
}

// ---------------------------------------------------------------- offers

std::vector<VXShopOffer> OffersOfPage(const VXShopCatalogue& c, int page) {
  // Page 1 lists chip packs, pages 2 and kTablePopular the popular items, 3 items 11 to 22, 4
  // items 6 to 10, kTableAll items 6 to 22; any other page gives an empty list.
  std::vector<VXShopOffer> out;
  switch (page) {
    case 1:
      for (int i = 0; i < c.chip_pack_count; ++i) {
        const VXShopCatalogue::ChipPack& p = c.chip_packs[i];
        // A pack with no ruby price is not offered.
        if (p.ruby_price <= 0) continue;
        VXShopOffer o;
        o.kind = VXShopOffer::kChipPack;
        o.index = i;
        o.ruby_price = p.ruby_price;
        o.chips = p.chips;
        o.bonus = p.bonus;
        // Packs have no use count; -1 marks that.
        o.quantity = -1;
        out.push_back(o);
      }
      break;
    case 2:
    case kTablePopular:
      for (int i : kPopularItems) AddItem(out, c, i);
      break;
    case 3:
      for (int i = 11; i <= 22; ++i) AddItem(out, c, i);
      break;
    case 4:
      for (int i = 6; i <= 10; ++i) AddItem(out, c, i);
      break;
    case kTableAll:
      for (int i = 6; i <= 22; ++i) AddItem(out, c, i);
      break;
    default:
      break;
  }
  return out;
}

// Chips are checked first and only for an offer that costs chips; rubies are always checked.
// Returns the message to show, or 0 when both suffice.
int CheckBalances(const VXShopOffer& offer, int64_t chips, int32_t rubies) {
  if (offer.CostsChips() && chips < offer.chips) return kNotEnoughChips;
  if (rubies < offer.ruby_price) return kNotEnoughRubies;
  return 0;
}

// Gives (base + bonus) / base as a multiplier with two truncated decimals. Base 1000 and bonus 500
// give 150, shown "x 1.50"; bonus 1000 gives 200, shown "x 2"; base 3 and bonus 1 give 400 / 3 =
// 133, shown "x 1.33". No base or no bonus gives no text.
std::string BonusMultiplier(int64_t base, int64_t bonus) {
  if (base <= 0 || bonus <= 0) return std::string();
  // In 128 bits: amounts from the server's catalogue near the int64 limit must not
  // overflow the sum or the product. A multiplier past int64 is not shown.
  const __int128 wide = (static_cast<__int128>(base) + bonus) * 100 / base;
  if (wide > INT64_MAX) return std::string();
  const int64_t m = static_cast<int64_t>(wide);
  if (m % 100 == 0) return FormatString("x %lld", static_cast<long long>(m / 100));
  return FormatString("x %lld.%02lld", static_cast<long long>(m / 100), static_cast<long long>(m % 100));
}

std::string OfferName(const VXShopOffer& o) {
  if (o.kind == VXShopOffer::kChipPack) return FormatNumber(o.chips) + " " + LangMessage(kChipsLabel);
  // Items 0 to 5 use messages 70 to 75, items 6 to 22 messages 219 to 235; any other index gives
  // no name.
  if (o.index >= 0 && o.index <= 5) return LangMessage(70 + o.index);
  if (o.index >= 6 && o.index <= 22) return LangMessage(213 + o.index);
  return std::string();
}

std::string OfferDetail(const VXShopOffer& o) {
  // A pack's detail is its bonus chips, or nothing without a bonus.
  if (o.kind == VXShopOffer::kChipPack)
    return o.bonus > 0 ? "+ " + FormatNumber(o.bonus) + " " + LangMessage(kChipsLabel) : std::string();
  // The branches run from the top index down: 11 and up show the days, 6 to 10 the unlimited text,
  // below 6 the use count.
  if (o.index >= 11) return FormatString(LangMessage(kDays), kCharacterDays);
  if (o.index >= 6) return LangMessage(kUnlimited);
  return FormatString(LangMessage(kUses), o.quantity);
}

std::string OfferPrice(const VXShopOffer& o) {
  // A chip price shows only for an offer that costs chips with a positive amount; everything else
  // shows the ruby price.
  if (o.CostsChips() && o.chips > 0) return FormatNumber(o.chips) + " " + LangMessage(kChipsLabel);
  return FormatString("%s Ruby", FormatNumber(o.ruby_price).c_str());
}

// ---------------------------------------------------------------- VXSItem_shop_item

VXSItem_shop_item::VXSItem_shop_item(const VXShopOffer& o, int height)
    : GLScrollBoxItem(height), offer(o), m_name(OfferName(o)), m_detail(OfferDetail(o)), m_price(OfferPrice(o)) {
  // Rows shorter than kHeight get no plate picture, so DrawPlate draws the rounded panel.
  if (height >= kHeight) m_plate = SharedImageByName("list_bar.png");
  if (o.kind == VXShopOffer::kChipPack) {
    m_icon = SharedImageByName("item/item_icon_chip.png");
    // Chip packs past index 4 all use icon frame 5.
    m_icon_frame = o.index < 5 ? o.index : 5;
    m_multiplier = BonusMultiplier(o.chips, o.bonus);
  } else if (o.index <= 5) {
    m_icon = SharedImageByName("item/item_icon_shop.png");
    m_icon_frame = o.index;
  } else if (o.index <= 10) {
    // Items 6 to 10 use frames 1 to 5 of the emotion sheet, items 11 and up frames 0 and on of the
    // character sheet.
    m_icon = SharedImageByName("item/item_emotion.png");
    m_icon_frame = o.index - 5;
  } else {
    m_icon = SharedImageByName("item/item_icon_char.png");
    m_icon_frame = o.index - 11;
  }
}

int VXSItem_shop_item::Draw() {
  // Only the price button shows the press; the plate is always drawn unpressed.
  const bool pressed = m_state == kPressed;
  // The plate stops 6 above the row's bottom, leaving a gap between rows.
  const int b = m_top + m_height - 6;
  DrawPlate(m_plate, m_left, m_top, m_right, b, false);
  const float mid = (m_top + b) / 2.0f;
  if (m_icon) m_icon->Draw(m_icon_frame, m_left + 62.0f, mid, 1);
  // Below 700 wide the name shrinks to 24, the multiplier moves to 300 and the button narrows to
  // 170.
  const bool narrow = m_right - m_left < 700;
  Text(m_name, m_left + 125.0f, mid - 17, narrow ? 24 : 28, kMiddle, kWhite);
  Text(m_detail, m_left + 125.0f, mid + 20, 20, kMiddle, kMuted);
  if (!m_multiplier.empty()) Text(m_multiplier, m_left + (narrow ? 300.0f : 400.0f), mid, 30, kMiddle, kYellow);
  const int bw = narrow ? 170 : 220;
  // The price button is 56 tall, centred on the middle line and 16 in from the right edge.
  DrawPriceButton(m_right - bw - 16, static_cast<int>(mid) - 28, m_right - 16, static_cast<int>(mid) + 28, m_price,
                  pressed);
  return 1;
}

// A table row always has height kHeight, so it always gets the plate picture.
VXSItem_table_shop_item::VXSItem_table_shop_item(const VXShopOffer& o) : VXSItem_shop_item(o, kHeight) {}

// ---------------------------------------------------------------- VXSItem_shop_mol

VXSItem_shop_mol::VXSItem_shop_mol(const VXShopCardPrice& p)
    : GLScrollBoxItem(kHeight),
      price(p),
      m_rubies(FormatString("%s Ruby", FormatNumber(p.rubies).c_str())),
      m_multiplier(BonusMultiplier(p.rubies, p.bonus)),
      m_baht(FormatString("%s THB", FormatNumber(p.baht).c_str())) {
  m_plate = SharedImageByName("list_bar.png");
  m_icon = SharedImageByName("item/item_icon_ruby.png");
  // Its price button is drawn unpressed.
  m_state = kDisabled;  // display only: a tap buys nothing
}

// The ruby amount picks the frame by bounds: 100 gives 0, 150 gives 1, 1600 gives 4 and 1601 or
// more gives 5.
int VXSItem_shop_mol::IconFrame(int32_t rubies) {
  const int32_t bounds[] = {100, 200, 400, 800, 1600};
  for (int i = 0; i < 5; ++i)
    if (rubies <= bounds[i]) return i;
  return 5;
}

int VXSItem_shop_mol::Draw() {
  const int b = m_top + m_height - 6;
  DrawPlate(m_plate, m_left, m_top, m_right, b, false);
  const float mid = (m_top + b) / 2.0f;
  if (m_icon) m_icon->Draw(IconFrame(price.rubies), m_left + 62.0f, mid, 1);
  // The design's columns: the amount at x 629, the multiplier at 823, the price at 1137
  // (the list starts at x 463).
  Text(m_rubies, m_left + 166.0f, mid, 30, kMiddle, kWhite);
  Text(m_multiplier, m_left + 360.0f, mid, 30, kMiddle, kYellow);
  // The button spans m_left + 574 to m_left + 758.
  DrawPriceButton(m_left + 674 - 100, static_cast<int>(mid) - 28, m_left + 674 + 84, static_cast<int>(mid) + 28,
                  m_baht, false);
  return 1;
}

// ---------------------------------------------------------------- VXSItem_shop_menu

VXSItem_shop_menu::VXSItem_shop_menu(int ch) : GLScrollBoxItem(kHeight), channel(ch) {
  m_icon = SharedImageByName("icon_mol.png");
}

int VXSItem_shop_menu::Draw() {
  GLSurface* surface = GLSurface::InstanceIfAny();
  // Unlike the other rows, this one returns 0 when there is no surface.
  if (!surface) return 0;
  const int b = m_top + m_height - 10;
  // Fill brightness is 0.55 when selected, 0.28 while pressed, 0.18 otherwise; a selected row also
  // gets a thicker yellow outline.
  const float fill = selected ? 0.55f : (m_state == kPressed ? 0.28f : 0.18f);
  surface->DrawRoundRect(m_left + 4, m_top + 4, m_right - 4, b, 16, 12, selected ? 4.0f : 2.0f, 0.12f, fill * 0.9f,
                         fill + 0.2f, 1.0f, selected ? 1.0f : 0.45f, selected ? 0.86f : 0.62f, selected ? 0.2f : 0.85f,
                         1.0f);
  // Middle of the panel, which is inset 4 at the top and ends 10 above the row's bottom.
  const float mid = (m_top + 4 + b) / 2.0f;
  // The channel's badge carries its name.
  if (m_icon)
    m_icon->Draw(channel, (m_left + m_right) / 2.0f, mid, 1);
  else if (channel >= 0 && channel < 5)
    Text(kShopChannels[channel].label, (m_left + m_right) / 2.0f, mid, 26, kCentred, kWhite);
  return 1;
}
