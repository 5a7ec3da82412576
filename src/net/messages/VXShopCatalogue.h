#pragma once
// The shop's catalogue as the master's login reply carries it (server/RULES.md, "Shop"):
//  - the five card price lists (one 244-byte list per card channel): count (at most 20),
//    price in baht x 20, rubies granted x 20, bonus rubies x 20;
//  - the item table (556 bytes): count (at most 23), then 23 records of 24 bytes indexed
//    by item index: ruby price, unused, chip price (int64), quantity, unused;
//  - the chip packs (204 bytes, the reply's last bytes; absent from older servers):
//    count (at most 10), ruby price x 10, chips granted (int64) x 10, bonus chips
//    (int64) x 10.
// Counts outside their bounds are clamped (a negative count is 0), so no reader ever
// walks past the arrays; a block that is missing or cut short reads as empty.
// All fields little-endian. Plain data, copied freely.
#include <cstddef>
#include <cstdint>

struct VXShopCatalogue {
  static constexpr int kChannels = 5;
  static constexpr int kMaxCardPrices = 20;
  static constexpr int kItems = 23;
  static constexpr int kMaxChipPacks = 10;
  static constexpr size_t kCardListBytes = 244;
  static constexpr size_t kItemRecordBytes = 24;
  static constexpr size_t kItemTableBytes = 556;
  static constexpr size_t kChipPackBytes = 204;

  struct CardPrices {
    int32_t count = 0;
    int32_t baht[kMaxCardPrices] = {};
    int32_t rubies[kMaxCardPrices] = {};
    int32_t bonus[kMaxCardPrices] = {};
  };
  struct Item {
    int32_t ruby_price = 0;
    int64_t chip_price = 0;
    int32_t quantity = 0;
    // Neither price set: the server does not sell it.
    bool ForSale() const { return ruby_price > 0 || chip_price > 0; }
  };
  struct ChipPack {
    int32_t ruby_price = 0;
    int64_t chips = 0;
    int64_t bonus = 0;
  };

  CardPrices cards[kChannels];
  int32_t item_count = 0;
  Item items[kItems];
  int32_t chip_pack_count = 0;
  ChipPack chip_packs[kMaxChipPacks];

  // One card price list of `len` bytes into channel `channel` (0-4); false (the list
  // emptied) when the block is short or the channel out of range.
  bool ReadCardPrices(int channel, const uint8_t* block, size_t len);
  // The item table; false (emptied) when shorter than 556 bytes.
  bool ReadItems(const uint8_t* block, size_t len);
  // The chip packs; false (none) when shorter than 204 bytes.
  bool ReadChipPacks(const uint8_t* block, size_t len);
  void Clear() { *this = VXShopCatalogue(); }

  // The item record of `index`, null outside the table's count.
  const Item* ItemAt(int index) const { return index >= 0 && index < item_count ? &items[index] : nullptr; }
  const ChipPack* PackAt(int index) const {
    return index >= 0 && index < chip_pack_count ? &chip_packs[index] : nullptr;
  }
  const CardPrices* CardsOf(int channel) const {
    return channel >= 0 && channel < kChannels ? &cards[channel] : nullptr;
  }
};
