/*
 * Fills the client's message records from the server's account and table model, and reads the
 * client's byte stream back into packets and moves. FillUserInfo writes the fixed-size account
 * block field by field at the offsets its headers name, takes each mission's progress from
 * MissionProgress and leaves the tail to FillProfileBlock; FillPublicUserInfo reuses it and then
 * blanks the user number. Table state goes through FillHand and FillMelds into FillDeck, which
 * builds each card record with MakeCard. On the way in, CheckFrame judges a stream position from
 * its header alone, ParseFrame then parses the bytes it accepted, and ReadMove turns a move
 * request into a BotMove.
 */
#include "Wire.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <iterator>

#include "ProfileBlock.h"
#include "net/messages/VXType_user_info.h"
#include "net/messages/VXPlayerAction.h"

namespace tsrv {

namespace {

// The whole field is cleared, then a text shorter than `width` is copied whole and a longer one is
// cut to width-1 bytes, so a cut text still ends in a zero byte; e.g. width 30 and a 40-byte id
// copy 29 bytes, and byte 29 stays 0.
void PutText(uint8_t* block, size_t off, size_t width, const std::string& s) {
  std::memset(block + off, 0, width);
  std::memcpy(block + off, s.data(), s.size() < width ? s.size() : width - 1);
}

// memcpy writes the int32 in host byte order at any offset, with no alignment needed.
void Put32(uint8_t* block, size_t off, int32_t v) { std::memcpy(block + off, &v, 4); }

}  // namespace

int32_t MissionProgress(const Account& a, int type) {
  // A mission paid stays complete, also when its count falls again (a streak broken).
  if (a.missions_paid & (1u << type)) return kMissions[type].goal;
  // Types 2 and 4 have no counter here and fall to the default branch, so they report 0 until
  // paid.
  int64_t v = 0;
  switch (type) {
    case 0: v = a.games; break;
    case 1: v = a.wins; break;
    case 3: v = a.dark_knocks; break;
    case 5: v = a.streak; break;
    default: break;
  }
  // Capped at the goal: 14 games against a goal of 10 report 10.
  return static_cast<int32_t>(std::min<int64_t>(v, kMissions[type].goal));
}

// Five int32 per mission for all six missions, 120 bytes in table order, with the second word
// always 0.
void WriteMissionRecords(Packet& p) {
  for (const MissionDef& m : kMissions) {
    p.WriteInt32(m.period);
    p.WriteInt32(0);
    p.WriteInt32(m.goal);
    p.WriteInt32(m.reward_chips);
    p.WriteInt32(m.reward_rubies);
  }
}

void FillPublicUserInfo(const Account& a, uint8_t* u) {
  FillUserInfo(a, u);
  // Only the user number is overwritten after the full fill, so the public block differs from the
  // player's own in that field alone.
  Put32(u, kUserNumber, 0);
}

void FillUserInfo(const Account& a, uint8_t* u) {
  static_assert(kUserInfoSize == GameVXPlayer::kProfileSize);
  // Zeroing first leaves every field that is not written below at 0.
  std::memset(u, 0, kUserInfoSize);
  PutText(u, kUserAccountId, 30, a.account_id);
  PutText(u, kUserNickname, 50, a.nickname);
  Put32(u, kUserNumber, static_cast<int32_t>(a.id));
  Put32(u, kUserCharacter, a.character);
  Put32(u, kUserAccountType, a.account_type);
  Put32(u, kUserMarker, kClientProtocolVersion);
  Put32(u, kUserLanguage, 1);  // Thai
  Put32(u, kUserRuby, a.rubies);
  // All 8 bytes of the account's chips field are copied, unlike the 4-byte fields around it.
  std::memcpy(u + kUserChips, &a.chips, 8);
  Put32(u, kUserExperience, a.exp);
  Put32(u, kUserLevel, a.level);
  Put32(u, kUserSeatedKind, 0);  // not seated anywhere
  Put32(u, kUserRoomSelector1, -1);
  Put32(u, kUserRoomSelector2, -1);
  Put32(u, kUserTournamentId, 0);
  static_assert(kItemSlots == static_cast<int>(kInventoryCounts));
  // Each mission takes 8 bytes from kMissionProgress, so six missions end at 468 + 48 = 516, which
  // this assert keeps inside the block.
  static_assert(kMissionProgress + 8 * std::size(kMissions) <= kUserInfoSize);
  for (int t = 0; t < static_cast<int>(std::size(kMissions)); ++t) {
    Put32(u, kMissionProgress + 8 * t, MissionProgress(a, t));
    Put32(u, kMissionProgress + 8 * t + 4, 0);  // start time: the missions never expire
  }
  // Statistics, likes, character stamps and the inventory (characters in days left).
  FillProfileBlock(a, u, static_cast<int64_t>(std::time(nullptr)));
}

VXType_card MakeCard(int code, int owner, int in_hand, int turn_mark) {
  VXType_card c;
  c.code = code;
  c.owner_seat = owner;
  c.in_hand = in_hand;
  c.turn_mark = turn_mark;
  return c;
}

bool FillDeck(GameVXCardDeck& deck, int kind, int index, int turn_mark,
              const std::vector<TableCard>& cards, int in_hand) {
  // The deck is emptied first, so afterwards it holds only the records built from `cards`.
  deck.Clear(true);
  deck.not_owner = 0;
  deck.kind = kind;
  deck.index = index;
  deck.turn_mark = turn_mark;
  bool all = true;
  for (const TableCard& tc : cards) {
    auto* c = new VXType_card(MakeCard(tc.code, tc.owner, in_hand, tc.turn_mark));
    if (!deck.Add_Card(c)) {
      // A record the deck refused is deleted here, and the loop goes on, so the cards that fit
      // stay in the deck.
      delete c;
      all = false;
    }
  }
  return all;
}

bool FillHand(GameVXCardDeck& deck, const std::vector<int>& hand, int owner, bool hidden) {
  std::vector<TableCard> cards;
  cards.reserve(hand.size());
  // A hidden hand keeps its length, with every code replaced by kHiddenCard; each record's turn
  // mark is 0.
  for (int code : hand) cards.push_back(TableCard{hidden ? kHiddenCard : code, owner, 0});
  return FillDeck(deck, GameVXCardDeck::KIND_HAND, 0, 0, cards, 1);
}

bool FillMelds(GameVXPlayer& player, const std::vector<Meld>& melds) {
  bool all = true;
  for (size_t i = 0; i < melds.size(); ++i) {
    GameVXCardDeck* d = player.Add_Meld(melds[i].kind);
    // A meld the player refuses stops the fill at once and leaves the earlier melds in place,
    // while a card refused inside a meld only clears `all`.
    if (!d) return false;
    // FillDeck comes before `&& all`, so each meld is still filled after an earlier one lost
    // cards; its wire index is its position in `melds`.
    all = FillDeck(*d, melds[i].kind, static_cast<int>(i), melds[i].turn_mark, melds[i].cards, 0) && all;
  }
  return all;
}

bool AcceptsEmptyPayload(uint16_t id) {
  switch (id) {
    case kMsgHeartbeat:
    case VX_PROTOCOL_ACCOUNT_REFRESH:
    case kMsgLeaveServer:
    case VX_PROTOCOL_ROOM_LEAVE:
      return true;
    default:
      return false;
  }
}

Frame CheckFrame(const uint8_t* bytes, size_t avail, uint16_t* length) {
  uint16_t magic = 0, len = 0, id = 0;
  // The header is judged before the body is awaited, so a stream with a bad header is closed at
  // once instead of waiting for its claimed length.
  if (!Packet::PeekHeader(bytes, avail, &magic, &len, &id)) return Frame::kIncomplete;
  // `len` counts the header too: a length below the header size, above kPacketMaxPayload, or an id
  // outside 1 to 999 is bad.
  if (magic != kPacketMagic || len < kPacketHeaderSize || len > kPacketMaxPayload || id < 1 || id > 999)
    return Frame::kBad;
  // A header-only packet is bad unless its id is one that takes an empty payload.
  if (len == kPacketHeaderSize && !AcceptsEmptyPayload(id)) return Frame::kBad;
  if (avail < len) return Frame::kIncomplete;
  // `length` may be null when the caller wants only the verdict.
  if (length) *length = len;
  return Frame::kPacket;
}

bool ParseFrame(const uint8_t* bytes, size_t length, Packet* out) {
  // A packet with a payload goes to the client's parser, which must return 1.
  if (length != kPacketHeaderSize) return out->ParseFrom(bytes, length) == 1;
  uint16_t magic = 0, len = 0, id = 0;
  // The header checks are repeated here, so a header-only frame is taken only for the ids of
  // AcceptsEmptyPayload.
  if (!Packet::PeekHeader(bytes, length, &magic, &len, &id) || magic != kPacketMagic ||
      len != kPacketHeaderSize || !AcceptsEmptyPayload(id))
    return false;
  out->Init(id);
  // Header bytes 6 to 9 are copied raw into `enciphered` and `mark`; the payload stays empty.
  std::memcpy(&out->enciphered, bytes + 6, 2);
  std::memcpy(&out->mark, bytes + 8, 2);
  return true;
}

bool ReadMove(Packet& p, BotMove* mv, int32_t* action) {
  *action = -1;
  // `start` lets the number of bytes the request used be measured afterwards.
  const uint32_t start = p.read_pos;
  VXMsg_player_action_request req;
  const int complete = req.Read(p);
  // The action is reported whenever any bytes were read, even from a request cut short, so the
  // refusal can name it.
  if (p.read_pos > start) *action = req.action;
  if (!complete) return false;
  // The fields before the deck: the action and the knock flag of a down; the action, the
  // target seat, the meld index and the knock flag of an attach.
  size_t other_fields = 0;
  // Draw, throw and end need only the fields already read; down and attach go on to check their
  // deck.
  switch (req.action) {
    case VX_ACTION_DRAW:
      mv->action = BotMove::kDraw;
      return true;
    case VX_ACTION_DOWN:
      mv->action = BotMove::kDown;
      other_fields = 8;
      break;
    case VX_ACTION_ATTACH:
      mv->action = BotMove::kAttach;
      other_fields = 16;
      break;
    case VX_ACTION_THROW:
      mv->action = BotMove::kThrow;
      mv->cards = {req.card.code};
      return true;
    case VX_ACTION_END:
      mv->action = BotMove::kEnd;
      return true;
    default:
      return false;
  }
  // The deck reader drops cards whose code it refuses; a request that lost cards on the
  // way is refused as a whole rather than judged without them.
  const size_t deck_bytes = p.read_pos - start - other_fields;
  // The deck's bytes less its 16 fixed bytes, divided by the card size, give the cards that were
  // on the wire; e.g. a down with three cards on the wire of which the reader kept two gives
  // on_wire 3 against a count of 2, and the request is refused.
  const size_t on_wire = (deck_bytes - 16) / kCardWireSize;
  if (on_wire != static_cast<size_t>(req.cards.count)) return false;
  mv->cards.clear();
  for (int i = 0; i < req.cards.count; ++i) mv->cards.push_back(req.cards.cards[i]->code);
  mv->kind = req.cards.kind;
  mv->knock_flag = req.knock != 0;
  mv->target_seat = req.target_seat;
  mv->meld_index = req.target_meld;
  return true;
}

// Hex digit pairs are read up to `n` or a zero byte, each byte is XORed with bits 8 to 15 of the
// running key and then folded into the key, so every output byte depends on all earlier input; any
// non-hex digit yields an empty string, and an odd last byte is ignored.
std::string UnscrambleUserId(const uint8_t* hex, size_t n) {
  auto nib = [](uint8_t h) -> int {
    if (h >= '0' && h <= '9') return h - '0';
    if (h >= 'A' && h <= 'F') return h - 'A' + 10;
    if (h >= 'a' && h <= 'f') return h - 'a' + 10;
    return -1;
  };
  std::string out;
  uint32_t k = 51367;
  for (size_t i = 0; i + 1 < n; i += 2) {
    if (hex[i] == 0) break;
    int hi = nib(hex[i]), lo = nib(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::string();
    uint8_t c = static_cast<uint8_t>(hi * 16 + lo);
    out.push_back(static_cast<char>(c ^ ((k >> 8) & 0xFF)));
    k = (k + c) * 91823u + 22691u;
  }
  return out;
}

// Selector 1 is always 0; the caller chooses the host, port, kind and selector 2.
ServerInfo MakeServerInfo(const std::string& host, int port, int kind, int selector) {
  ServerInfo si;
  si.SetHost(host.c_str());
  si.SetSelector1(0);
  si.SetSelector2(selector);
  si.SetPort(port);
  si.SetKind(kind);
  return si;
}

}  // namespace tsrv
