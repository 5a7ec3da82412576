/*
 * Decodes the login reply's shop blocks into the catalogue's fixed arrays. Each reader empties its
 * part before checking the length, so a missing or short block leaves it empty and returns false.
 * Otherwise the wire count is clamped and every array slot is read regardless of it, and the
 * accessors' count checks decide what is visible.
 */
#include "net/messages/VXShopCatalogue.h"

#include <cstring>

namespace {

int32_t Int32At(const uint8_t* p, size_t off) {
  int32_t v;
  std::memcpy(&v, p + off, 4);
  return v;
}

int64_t Int64At(const uint8_t* p, size_t off) {
  int64_t v;
  std::memcpy(&v, p + off, 8);
  return v;
}

// A negative count reads as 0 and one above the array size reads as that size, so 25 card prices
// read as 20.
int32_t Clamp(int32_t count, int32_t most) { return count < 0 ? 0 : count > most ? most : count; }

}  // namespace

bool VXShopCatalogue::ReadCardPrices(int channel, const uint8_t* block, size_t len) {
  if (channel < 0 || channel >= kChannels) return false;
  CardPrices& list = cards[channel];
  list = CardPrices();
  if (!block || len < kCardListBytes) return false;
  list.count = Clamp(Int32At(block, 0), kMaxCardPrices);
  for (int i = 0; i < kMaxCardPrices; ++i) {
    const size_t at = 4 + 4 * static_cast<size_t>(i);
    list.baht[i] = Int32At(block, at);
    list.rubies[i] = Int32At(block, at + 4 * kMaxCardPrices);
    list.bonus[i] = Int32At(block, at + 8 * kMaxCardPrices);
  }
  return true;
}

bool VXShopCatalogue::ReadItems(const uint8_t* block, size_t len) {
  item_count = 0;
  for (Item& item : items) item = Item();
  if (!block || len < kItemTableBytes) return false;
  item_count = Clamp(Int32At(block, 0), kItems);
  for (int i = 0; i < kItems; ++i) {
    const uint8_t* r = block + 4 + kItemRecordBytes * static_cast<size_t>(i);
    items[i].ruby_price = Int32At(r, 0);
    items[i].chip_price = Int64At(r, 8);
    items[i].quantity = Int32At(r, 16);
  }
  return true;
}

bool VXShopCatalogue::ReadChipPacks(const uint8_t* block, size_t len) {
  chip_pack_count = 0;
  for (ChipPack& pack : chip_packs) pack = ChipPack();
  if (!block || len < kChipPackBytes) return false;
  chip_pack_count = Clamp(Int32At(block, 0), kMaxChipPacks);
  for (int i = 0; i < kMaxChipPacks; ++i) {
    const size_t n = static_cast<size_t>(i);
    chip_packs[i].ruby_price = Int32At(block, 4 + 4 * n);
    // Chips follow the ten ruby prices at byte 44, and bonus follows the ten chip amounts at 124;
    // 124 + 80 ends the block at 204.
    chip_packs[i].chips = Int64At(block, 4 + 4 * kMaxChipPacks + 8 * n);
    chip_packs[i].bonus = Int64At(block, 4 + 4 * kMaxChipPacks + 8 * kMaxChipPacks + 8 * n);
  }
  return true;
}
