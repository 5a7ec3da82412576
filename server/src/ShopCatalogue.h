#pragma once
// What the shop sells and for how much: the chip packs bought with rubies, the 23 items
// (game items, emoticon packs, characters) and the price lists of the five prepaid-card
// channels. The master's login reply carries all three (RULES.md, "Shop"); purchases and
// top-ups are judged against the same tables.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

class Packet;

namespace tsrv {

struct ChipPack {
  int32_t rubies;  // price
  int64_t chips;   // granted
  int64_t bonus;   // bonus chips, granted too
};

// How buying an item changes its inventory count.
enum class ItemKind {
  kUses,          // game items 0-5: the count of uses grows by the quantity
  kEmoticonPack,  // 6-10: owned (count 1) once bought; a second purchase is refused
  kCharacter,     // 11-22: characters 0-11; a purchase adds days (Store::GrantCharacterDays's
                  // rule), and the inventory shows the days left
};

struct ItemOffer {
  int32_t rubies;    // price in rubies (0: not paid in rubies)
  int64_t chips;     // price in chips (0: not paid in chips)
  int32_t quantity;  // uses, 1 for a pack, days for a character
};

struct CardPrice {
  int32_t baht;    // the card's face value
  int32_t rubies;  // granted
  int32_t bonus;   // bonus rubies, granted too
};

class ShopCatalogue {
 public:
  static constexpr int kMaxChipPacks = 10;
  static constexpr int kItems = 23;
  static constexpr int kChannels = 5;
  static constexpr int kMaxCardPrices = 20;
  // Sizes of the blocks in the login reply.
  static constexpr size_t kChipPackBlock = 4 + kMaxChipPacks * (4 + 8 + 8);                   // 204
  static constexpr size_t kItemRecord = 24;
  static constexpr size_t kItemTableBlock = 4 + kItems * kItemRecord;                        // 556
  static constexpr size_t kCardPriceBlock = 4 + kMaxCardPrices * 3 * 4;                      // 244

  static int ChipPackCount();
  static std::optional<ChipPack> FindChipPack(int index);
  static ItemKind KindOf(int index);
  // The offer of item `index`, or nothing when the index is out of range or the item is
  // not for sale.
  static std::optional<ItemOffer> FindItem(int index);
  // The inventory count of a counted item (0 to 10) after buying it once, from the count
  // before; nothing when the purchase must be refused (an emoticon pack already owned, a
  // count that would overflow) and for the characters, which are bought as days.
  static std::optional<int32_t> CountAfterPurchase(int index, int32_t before);

  // Card channels: 0 "truemoney", 1 "dtachappy", 2 "12call", 3 "zest", 4 "molpoint".
  static const char* ChannelName(int channel);
  static int ChannelByName(const std::string& name);  // -1 when unknown
  // Channels 3 and 4 take a serial and a PIN; the others one code.
  static bool TwoFieldChannel(int channel);
  static std::optional<CardPrice> FindCardPrice(int channel, int32_t baht);

  // The blocks of the master's login reply.
  static void WriteChipPacks(Packet& p);       // 204 bytes
  static void WriteItemTable(Packet& p);       // 556 bytes
  static void WriteCardPriceLists(Packet& p);  // int32 5, then 5 x 244 bytes
};

}  // namespace tsrv
