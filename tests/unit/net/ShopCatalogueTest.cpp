// The shop catalogue's three blocks as the master's login reply lays them out: counts
// beyond their arrays are clamped, blocks cut short read as empty.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "net/messages/VXShopCatalogue.h"

namespace {

using C = VXShopCatalogue;

// Stores v in host byte order at byte offset off, so off plus 4 must lie inside b; the catalogue
// is expected to read the same order back.
void Put32(std::vector<uint8_t>& b, size_t off, int32_t v) { std::memcpy(b.data() + off, &v, 4); }
void Put64(std::vector<uint8_t>& b, size_t off, int64_t v) { std::memcpy(b.data() + off, &v, 8); }

// Builds a card-price block of kCardListBytes: the count at 0, then three int32 arrays starting at
// 4, 84 and 164, so 80 bytes or 20 entries each. Entry i holds 50 * (i + 1) in the first two
// arrays and i in the third, so entry 5 reads 300, 300 and 5.
std::vector<uint8_t> CardList(int32_t count) {
  std::vector<uint8_t> b(C::kCardListBytes, 0);
  Put32(b, 0, count);
  for (int i = 0; i < C::kMaxCardPrices; ++i) {
    Put32(b, 4 + 4 * i, 50 * (i + 1));
    Put32(b, 84 + 4 * i, 50 * (i + 1));
    Put32(b, 164 + 4 * i, i);
  }
  return b;
}

// Builds the item table: the count at 0, then kItems rows of 24 bytes from offset 4. Rows 0-5
// carry only a 64-bit chip price above 2^32, later rows only a ruby price of 30 + i, and every
// row's quantity is i + 1.
std::vector<uint8_t> ItemTable(int32_t count) {
  std::vector<uint8_t> b(C::kItemTableBytes, 0);
  Put32(b, 0, count);
  for (int i = 0; i < C::kItems; ++i) {
    const size_t r = 4 + 24 * static_cast<size_t>(i);
    Put32(b, r, i >= 6 ? 30 + i : 0);
    Put32(b, r + 4, -7);  // unused: never read as a price
    Put64(b, r + 8, i < 6 ? 5000000000LL + i : 0);
    Put32(b, r + 16, i + 1);
    Put32(b, r + 20, -9);
  }
  return b;
}

// Chip pack block: the count at 0, then int32 ruby prices from 4, int64 chip amounts from 44 and
// int64 bonuses from 124, which leaves room for ten of each.
std::vector<uint8_t> ChipPacks(int32_t count) {
  std::vector<uint8_t> b(C::kChipPackBytes, 0);
  Put32(b, 0, count);
  for (int i = 0; i < C::kMaxChipPacks; ++i) {
    Put32(b, 4 + 4 * i, 10 * (i + 1));
    Put64(b, 44 + 8 * i, 3000000000LL * (i + 1));  // past 32 bits
    Put64(b, 124 + 8 * i, 1000 * i);
  }
  return b;
}

TEST(ShopCatalogueTest, ReadsEachBlockAtItsOffsets) {
  C c;
  const auto cards = CardList(6);
  const auto items = ItemTable(23);
  const auto packs = ChipPacks(6);
  // Each read returns true for a whole block; the card block goes to channel 4 only, so the other
  // channels stay untouched.
  ASSERT_TRUE(c.ReadCardPrices(4, cards.data(), cards.size()));
  ASSERT_TRUE(c.ReadItems(items.data(), items.size()));
  ASSERT_TRUE(c.ReadChipPacks(packs.data(), packs.size()));

  EXPECT_EQ(c.cards[4].count, 6);
  EXPECT_EQ(c.cards[4].baht[5], 300);
  EXPECT_EQ(c.cards[4].rubies[5], 300);
  EXPECT_EQ(c.cards[4].bonus[5], 5);
  EXPECT_EQ(c.item_count, 23);
  EXPECT_EQ(c.items[5].chip_price, 5000000005LL);
  EXPECT_EQ(c.items[22].ruby_price, 52);
  EXPECT_EQ(c.items[22].quantity, 23);
  EXPECT_EQ(c.items[0].ruby_price, 0);
  EXPECT_EQ(c.chip_pack_count, 6);
  EXPECT_EQ(c.chip_packs[5].ruby_price, 60);
  // Pack 5 holds 3000000000 * 6, which comes back intact only through a 64-bit read.
  EXPECT_EQ(c.chip_packs[5].chips, 18000000000LL);
  EXPECT_EQ(c.chip_packs[5].bonus, 5000);
  ASSERT_NE(c.PackAt(5), nullptr);
  // PackAt is bounded by the count read, not by the array: with six packs read, index 6 is null.
  EXPECT_EQ(c.PackAt(6), nullptr);
}

struct ClampCase {
  int32_t sent;
  int32_t packs, cards, items;
};

// The same count goes into all three blocks, and each block clamps it to its own array: 21 gives
// 10 packs, 20 cards and 21 items, and any count at or below zero gives none.
TEST(ShopCatalogueTest, CountsAreClampedToTheirArrays) {
  const ClampCase cases[] = {
      {11, 10, 11, 11}, {21, 10, 20, 21}, {24, 10, 20, 23}, {1000000, 10, 20, 23}, {-3, 0, 0, 0}, {0, 0, 0, 0},
  };
  for (const ClampCase& k : cases) {
    SCOPED_TRACE(k.sent);
    C c;
    const auto cards = CardList(k.sent);
    const auto items = ItemTable(k.sent);
    const auto packs = ChipPacks(k.sent);
    c.ReadCardPrices(0, cards.data(), cards.size());
    c.ReadItems(items.data(), items.size());
    c.ReadChipPacks(packs.data(), packs.size());
    EXPECT_EQ(c.chip_pack_count, k.packs);
    EXPECT_EQ(c.cards[0].count, k.cards);
    EXPECT_EQ(c.item_count, k.items);
    // ItemAt stops at the clamped count, so the item just past it is null while the one before it
    // exists.
    EXPECT_EQ(c.ItemAt(k.items), nullptr);
    if (k.items > 0) EXPECT_NE(c.ItemAt(k.items - 1), nullptr);
  }
}

TEST(ShopCatalogueTest, AShortOrMissingBlockReadsAsEmpty) {
  C c;
  const auto cards = CardList(6);
  const auto items = ItemTable(23);
  const auto packs = ChipPacks(6);
  ASSERT_TRUE(c.ReadCardPrices(1, cards.data(), cards.size()));
  ASSERT_TRUE(c.ReadItems(items.data(), items.size()));
  ASSERT_TRUE(c.ReadChipPacks(packs.data(), packs.size()));
  // A reply cut inside each block: what an earlier read left is not kept either.
  EXPECT_FALSE(c.ReadCardPrices(1, cards.data(), cards.size() - 1));
  EXPECT_FALSE(c.ReadItems(items.data(), items.size() - 1));
  EXPECT_FALSE(c.ReadChipPacks(packs.data(), packs.size() - 1));
  EXPECT_FALSE(c.ReadChipPacks(nullptr, 0));
  // Channel 1 held six prices from the first read; after the failed read both its count and its
  // first price read zero.
  EXPECT_EQ(c.cards[1].count, 0);
  EXPECT_EQ(c.cards[1].baht[0], 0);
  EXPECT_EQ(c.item_count, 0);
  EXPECT_EQ(c.items[5].chip_price, 0);
  EXPECT_EQ(c.ItemAt(5), nullptr);
  EXPECT_EQ(c.chip_pack_count, 0);
  EXPECT_EQ(c.PackAt(0), nullptr);
  // A channel outside 0-4 is refused and touches nothing.
  EXPECT_FALSE(c.ReadCardPrices(5, cards.data(), cards.size()));
  EXPECT_FALSE(c.ReadCardPrices(-1, cards.data(), cards.size()));
}

}  // namespace
