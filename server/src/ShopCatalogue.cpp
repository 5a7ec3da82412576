#include "ShopCatalogue.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>

#include "net/Packet.h"
#include "net/messages/VXItemRules.h"
#include "net/messages/VXType_user_info.h"

namespace tsrv {

namespace {

// Rubies buy chips: the more rubies, the larger the bonus.
constexpr ChipPack kChipPacks[] = {
    {10, 100000, 0},
    {30, 300000, 15000},
    {50, 500000, 50000},
    {100, 1000000, 150000},
    {300, 3000000, 600000},
    {500, 5000000, 1500000},
};
static_assert(std::size(kChipPacks) <= ShopCatalogue::kMaxChipPacks);
static_assert(ShopCatalogue::kItems == kItemCount);

// Item index: 0-5 game items (paid in chips), 6-10 emoticon packs, 11-22 characters
// (paid in rubies). Item 1, the card change, is given by the tables, never sold; nor are
// characters 0 and 1 (items 11 and 12), every player's for good.
constexpr ItemOffer kItemOffers[ShopCatalogue::kItems] = {
    {0, 5000, 5},     // 0 auto arrow, 5 uses
    {0, 0, 0},        // 1 card change: not for sale
    {0, 9000, 10},    // 2 auto arrow, 10 uses
    {0, 20000, 3},    // 3 kick, 3 uses
    {0, 10000, 5},    // 4 shoot coupon, 5 uses
    {0, 24000, 30},   // 5 auto arrow, 30 uses
    {30, 0, 1},       // 6-10 emoticon packs (sets 1-5), owned for good
    {30, 0, 1},
    {50, 0, 1},
    {50, 0, 1},
    {80, 0, 1},
    {0, 0, 0},        // 11-12 characters 0-1: every player's, not for sale
    {0, 0, 0},
    {50, 0, 30},      // 13-22 characters 2-11, 30 days each
    {50, 0, 30},
    {50, 0, 30},
    {50, 0, 30},
    {80, 0, 30},
    {80, 0, 30},
    {80, 0, 30},
    {80, 0, 30},
    {120, 0, 30},
    {120, 0, 30},
};

struct Channel {
  const char* name;
  bool two_fields;
  CardPrice prices[ShopCatalogue::kMaxCardPrices];
  int count;
};

constexpr Channel kCardChannels[ShopCatalogue::kChannels] = {
    {"truemoney", false, {{50, 50, 0}, {90, 90, 5}, {150, 150, 15}, {300, 300, 45}, {500, 500, 100}, {1000, 1000, 300}}, 6},
    {"dtachappy", false, {{50, 50, 0}, {100, 100, 5}, {300, 300, 45}, {500, 500, 100}}, 4},
    {"12call", false, {{50, 50, 0}, {100, 100, 5}, {300, 300, 45}, {500, 500, 100}}, 4},
    {"zest", true, {{50, 50, 0}, {90, 90, 5}, {150, 150, 15}, {300, 300, 45}, {500, 500, 100}, {1000, 1000, 300}}, 6},
    {"molpoint", true, {{50, 50, 0}, {100, 100, 5}, {200, 200, 20}, {500, 500, 100}, {1000, 1000, 300}, {2000, 2000, 700}}, 6},
};

bool ValidChannel(int channel) { return channel >= 0 && channel < ShopCatalogue::kChannels; }

}  // namespace

int ShopCatalogue::ChipPackCount() { return static_cast<int>(std::size(kChipPacks)); }

std::optional<ChipPack> ShopCatalogue::FindChipPack(int index) {
  if (index < 0 || index >= ChipPackCount()) return std::nullopt;
  return kChipPacks[index];
}

ItemKind ShopCatalogue::KindOf(int index) {
  if (IsCharacterItem(index)) return ItemKind::kCharacter;
  if (index >= kItemFirstEmoticonPack) return ItemKind::kEmoticonPack;
  return ItemKind::kUses;
}

std::optional<ItemOffer> ShopCatalogue::FindItem(int index) {
  if (index < 0 || index >= kItems) return std::nullopt;
  const ItemOffer& o = kItemOffers[index];
  if ((o.rubies <= 0 && o.chips <= 0) || o.quantity <= 0) return std::nullopt;
  return o;
}

std::optional<int32_t> ShopCatalogue::CountAfterPurchase(int index, int32_t before) {
  const auto offer = FindItem(index);
  if (!offer) return std::nullopt;
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
  int64_t after = 0;
  switch (KindOf(index)) {
    case ItemKind::kUses:
      after = static_cast<int64_t>(std::max<int32_t>(before, 0)) + offer->quantity;
      break;
    case ItemKind::kEmoticonPack: {
      // Owned by the one rule the client and the table judge the emotion sets by.
      uint8_t block[kUserInfoSize] = {};
      std::memcpy(block + kUserInventory + 4 * static_cast<size_t>(index), &before, 4);
      if (EmotionSetOwned(block, index - kItemFirstEmoticonPack + 1)) return std::nullopt;
      after = 1;
      break;
    }
    case ItemKind::kCharacter:
      return std::nullopt;  // bought as days, not as a count
  }
  if (after > kMax || after < 0) return std::nullopt;
  return static_cast<int32_t>(after);
}

const char* ShopCatalogue::ChannelName(int channel) {
  return ValidChannel(channel) ? kCardChannels[channel].name : "";
}

int ShopCatalogue::ChannelByName(const std::string& name) {
  for (int c = 0; c < kChannels; ++c)
    if (name == kCardChannels[c].name) return c;
  return -1;
}

bool ShopCatalogue::TwoFieldChannel(int channel) { return ValidChannel(channel) && kCardChannels[channel].two_fields; }

std::optional<CardPrice> ShopCatalogue::FindCardPrice(int channel, int32_t baht) {
  if (!ValidChannel(channel)) return std::nullopt;
  const Channel& ch = kCardChannels[channel];
  for (int i = 0; i < ch.count; ++i)
    if (ch.prices[i].baht == baht) return ch.prices[i];
  return std::nullopt;
}

void ShopCatalogue::WriteChipPacks(Packet& p) {
  // A count, then three parallel arrays of ten: ruby prices, chips, bonus chips.
  p.WriteInt32(ChipPackCount());
  for (int i = 0; i < kMaxChipPacks; ++i) p.WriteInt32(i < ChipPackCount() ? kChipPacks[i].rubies : 0);
  for (int i = 0; i < kMaxChipPacks; ++i) p.WriteInt64(i < ChipPackCount() ? kChipPacks[i].chips : 0);
  for (int i = 0; i < kMaxChipPacks; ++i) p.WriteInt64(i < ChipPackCount() ? kChipPacks[i].bonus : 0);
}

void ShopCatalogue::WriteItemTable(Packet& p) {
  // A count, then 24 bytes per item: rubies, 0, chips (int64), quantity, 0. An item not
  // for sale has both prices 0.
  p.WriteInt32(kItems);
  for (int i = 0; i < kItems; ++i) {
    const ItemOffer& o = kItemOffers[i];
    p.WriteInt32(o.rubies);
    p.WriteInt32(0);
    p.WriteInt64(o.chips);
    p.WriteInt32(o.quantity);
    p.WriteInt32(0);
  }
}

void ShopCatalogue::WriteCardPriceLists(Packet& p) {
  // In the place of the bonus records: their count (5), then one 244-byte list per
  // channel: count, then three parallel arrays of twenty: baht, rubies, bonus rubies.
  p.WriteInt32(kChannels);
  for (const Channel& ch : kCardChannels) {
    p.WriteInt32(ch.count);
    for (int i = 0; i < kMaxCardPrices; ++i) p.WriteInt32(i < ch.count ? ch.prices[i].baht : 0);
    for (int i = 0; i < kMaxCardPrices; ++i) p.WriteInt32(i < ch.count ? ch.prices[i].rubies : 0);
    for (int i = 0; i < kMaxCardPrices; ++i) p.WriteInt32(i < ch.count ? ch.prices[i].bonus : 0);
  }
}

}  // namespace tsrv
