/*
 * Turns rounds into little-endian bytes and back, frames them in a history file, and replays a
 * round move by move. Out appends fields to a string. In reads from a fixed buffer and stops for
 * good at its first failed read. DecodeRound checks every count, code and seat before anything is
 * stored, so a damaged round is refused as a whole. EncodeFile and DecodeFile write and read a
 * header, a round count and length-prefixed rounds. Load and Append build on them, and Append
 * rewrites the whole file each time.
 */
#include "app/RoundHistory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "framework/Log.h"
#include "framework/Paths.h"

namespace round_history {

namespace {

// The first four bytes of every history file; DecodeFile refuses a file that starts otherwise.
constexpr char kMagic[4] = {'T', 'V', 'R', 'H'};

// Little-endian writer.
class Out {
 public:
  // Every wider write goes through here a byte at a time, lowest byte first: U32(0x01020304)
  // appends 04 03 02 01.
  void U8(uint8_t v) { s.push_back(static_cast<char>(v)); }
  void I8(int8_t v) { U8(static_cast<uint8_t>(v)); }
  void U16(uint16_t v) {
    U8(static_cast<uint8_t>(v));
    U8(static_cast<uint8_t>(v >> 8));
  }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
  }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void I64(int64_t v) {
    const uint64_t u = static_cast<uint64_t>(v);
    for (int i = 0; i < 8; ++i) U8(static_cast<uint8_t>(u >> (8 * i)));
  }
  void Cards(const std::vector<int8_t>& c) {
    // Capping at kMaxCardsPerList keeps the count within one byte and within what In::Cards
    // accepts; a longer list loses its tail.
    const size_t n = std::min<size_t>(c.size(), kMaxCardsPerList);
    U8(static_cast<uint8_t>(n));
    for (size_t i = 0; i < n; ++i) I8(c[i]);
  }
  void Text(const std::string& t) {
    // A name is cut at kNameBytes bytes, so its length fits the one-byte prefix that In::Text
    // checks.
    const size_t n = std::min(t.size(), kNameBytes);
    U8(static_cast<uint8_t>(n));
    s.append(t, 0, n);
  }
  std::string s;
};

// Bounded reader: every read checks what is left; once a read fails, all fail.
class In {
 public:
  In(const uint8_t* d, size_t n) : p(d), left(n) {}
  bool Bytes(void* out, size_t n) {
    // Failure sticks: once `ok` is false, every later read fails and leaves its zeroed buffer, so
    // the numeric readers return 0.
    if (!ok || n > left) return ok = false;
    std::memcpy(out, p, n);
    p += n;
    left -= n;
    return true;
  }
  uint8_t U8() {
    uint8_t v = 0;
    Bytes(&v, 1);
    return v;
  }
  int8_t I8() { return static_cast<int8_t>(U8()); }
  uint16_t U16() {
    uint8_t b[2] = {};
    Bytes(b, 2);
    return static_cast<uint16_t>(b[0] | b[1] << 8);
  }
  uint32_t U32() {
    uint8_t b[4] = {};
    Bytes(b, 4);
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
           static_cast<uint32_t>(b[3]) << 24;
  }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  int64_t I64() {
    uint8_t b[8] = {};
    Bytes(b, 8);
    uint64_t u = 0;
    // Builds the value from the highest byte down, so b[7] ends up in the top eight bits.
    for (int i = 7; i >= 0; --i) u = u << 8 | b[i];
    return static_cast<int64_t>(u);
  }
  // A list of card codes 0 to 52.
  bool Cards(std::vector<int8_t>* out) {
    const uint8_t n = U8();
    // The count is checked against the bytes left before the resize, so a hostile count cannot
    // make a large allocation.
    if (!ok || n > kMaxCardsPerList || n > left) return ok = false;
    out->resize(n);
    for (uint8_t i = 0; i < n; ++i) {
      const int8_t c = I8();
      // Codes run from 0 to kHiddenCard; a negative or larger byte fails the whole list.
      if (c < 0 || c > kHiddenCard) return ok = false;
      (*out)[i] = c;
    }
    return ok;
  }
  // A name: at most kNameBytes, no NUL or control characters.
  bool Text(std::string* out) {
    const uint8_t n = U8();
    if (!ok || n > kNameBytes || n > left) return ok = false;
    // The bytes are copied straight from the buffer, then checked for control characters.
    out->assign(reinterpret_cast<const char*>(p), n);
    p += n;
    left -= n;
    for (unsigned char c : *out)
      if (c < 0x20 || c == 0x7F) return ok = false;
    return true;
  }
  const uint8_t* p;
  size_t left;
  bool ok = true;
};

// Seats 0 to kSeats-1, plus -1 for "none" only where the caller allows it.
bool ValidSeat(int v, bool none_allowed) { return (v >= 0 && v < kSeats) || (none_allowed && v == -1); }

// Takes `code` out of `hand`: the card itself, else one hidden card (another seat's
// face-down card stands for it). False when the hand holds neither.
bool TakeFrom(std::vector<int8_t>& hand, int8_t code) {
  // The exact card comes first, then a hidden one: from {52, 7}, taking 7 leaves {52}, while
  // taking 9 leaves {7}.
  auto it = std::find(hand.begin(), hand.end(), code);
  if (it == hand.end()) it = std::find(hand.begin(), hand.end(), static_cast<int8_t>(kHiddenCard));
  if (it == hand.end()) return false;
  hand.erase(it);
  return true;
}

}  // namespace

bool Round::operator==(const Round& o) const {
  // `seats` is a plain array, so its elements are compared one by one.
  for (int s = 0; s < kSeats; ++s)
    if (!(seats[s] == o.seats[s])) return false;
  return time == o.time && table == o.table && stake == o.stake && tournament == o.tournament &&
         own_seat == o.own_seat && mission_card == o.mission_card && pile == o.pile && moves == o.moves &&
         end == o.end && winner == o.winner && end_kind == o.end_kind;
}

int64_t Round::OwnChips() const { return ValidSeat(own_seat, false) ? seats[own_seat].chips : 0; }

// The field order here must match DecodeRound step for step; any change needs a new kFileVersion.
std::string EncodeRound(const Round& r) {
  Out o;
  o.I64(r.time);
  o.I32(r.table);
  o.I64(r.stake);
  o.I32(r.tournament);
  o.I8(r.own_seat);
  o.I8(r.mission_card);
  o.U8(static_cast<uint8_t>(r.end));
  o.I8(r.winner);
  o.I8(r.end_kind);
  o.Cards(r.pile);
  for (const Seat& s : r.seats) {
    o.U8(s.present ? 1 : 0);
    // An absent seat writes only its presence byte.
    if (!s.present) continue;
    o.Text(s.name);
    o.Cards(s.dealt);
    o.U8(s.shown_at_end ? 1 : 0);
    o.Cards(s.shown);
    o.I64(s.chips);
    o.I32(s.plus_points);
    o.I32(s.minus_points);
    o.I32(s.total);
  }
  // The round's cap: a round that would not fit keeps its first moves.
  size_t n = std::min<size_t>(r.moves.size(), kMaxMoves);
  // The header, the pile, the seats and the two-byte move count, which all count against
  // kMaxRoundBytes.
  const size_t fixed = o.s.size() + 2;
  size_t bytes = fixed;
  for (size_t i = 0; i < n; ++i) {
    // A move takes five fixed bytes (kind, seat, target seat, target meld, card count) plus its
    // cards: a move with 3 cards takes 8.
    const size_t m = 5 + std::min<size_t>(r.moves[i].cards.size(), kMaxCardsPerList);
    if (bytes + m > kMaxRoundBytes) {
      n = i;
      break;
    }
    bytes += m;
  }
  o.U16(static_cast<uint16_t>(n));
  for (size_t i = 0; i < n; ++i) {
    const Move& m = r.moves[i];
    o.U8(static_cast<uint8_t>(m.kind));
    o.I8(m.seat);
    o.I8(m.target_seat);
    o.I8(m.target_meld);
    o.Cards(m.cards);
  }
  return o.s;
}

bool DecodeRound(const uint8_t* data, size_t size, Round* out) {
  // A round larger than the writer's cap is refused before any read.
  if (size > kMaxRoundBytes) return false;
  In in(data, size);
  Round r;
  r.time = in.I64();
  r.table = in.I32();
  r.stake = in.I64();
  r.tournament = in.I32();
  r.own_seat = in.I8();
  r.mission_card = in.I8();
  const uint8_t end = in.U8();
  r.winner = in.I8();
  r.end_kind = in.I8();
  // The own seat must be a real seat; the winner may be -1; the end kind runs from -1 to 3 and the
  // mission card from -1 to kHiddenCard.
  if (!in.ok || !ValidSeat(r.own_seat, false) || r.mission_card < -1 || r.mission_card > kHiddenCard || end > 1 ||
      !ValidSeat(r.winner, true) || r.end_kind < -1 || r.end_kind > 3)
    return false;
  r.end = static_cast<RoundEnd>(end);
  if (!in.Cards(&r.pile)) return false;
  for (Seat& s : r.seats) {
    const uint8_t present = in.U8();
    if (!in.ok || present > 1) return false;
    s.present = present == 1;
    if (!s.present) continue;
    if (!in.Text(&s.name) || !in.Cards(&s.dealt)) return false;
    const uint8_t shown = in.U8();
    if (!in.ok || shown > 1 || !in.Cards(&s.shown)) return false;
    s.shown_at_end = shown == 1;
    s.chips = in.I64();
    s.plus_points = in.I32();
    s.minus_points = in.I32();
    s.total = in.I32();
  }
  // A round must have the own seat present, which OwnChips and the replay rely on.
  if (!in.ok || !r.seats[r.own_seat].present) return false;
  const uint16_t n = in.U16();
  // Each move takes at least five bytes: a count beyond what is left is a lie.
  if (!in.ok || n > kMaxMoves || static_cast<size_t>(n) * 5 > in.left) return false;
  r.moves.resize(n);
  for (Move& m : r.moves) {
    const uint8_t kind = in.U8();
    m.seat = in.I8();
    m.target_seat = in.I8();
    m.target_meld = in.I8();
    // Only the moving seat must be present. A target meld is only checked for being at least -1
    // here; StateAt checks its upper bound.
    if (!in.ok || kind >= kMoveKinds || !ValidSeat(m.seat, false) || !r.seats[m.seat].present ||
        !ValidSeat(m.target_seat, true) || m.target_meld < -1)
      return false;
    m.kind = static_cast<MoveKind>(kind);
    if (!in.Cards(&m.cards)) return false;
  }
  // Trailing bytes also fail, so the length prefix in the file must be exact.
  if (!in.ok || in.left != 0) return false;
  *out = std::move(r);
  return true;
}

std::string EncodeFile(const std::vector<Round>& rounds) {
  Out o;
  o.s.append(kMagic, 4);
  o.U16(kFileVersion);
  // Only the newest kMaxRounds are written: with 53 rounds, `first` is 3 and rounds 3 to 52 are
  // written.
  const size_t first = rounds.size() > kMaxRounds ? rounds.size() - kMaxRounds : 0;
  o.U16(static_cast<uint16_t>(rounds.size() - first));
  for (size_t i = first; i < rounds.size(); ++i) {
    const std::string bytes = EncodeRound(rounds[i]);
    // The length prefix lets DecodeFile hand each round to DecodeRound as an exact slice.
    o.U32(static_cast<uint32_t>(bytes.size()));
    o.s += bytes;
  }
  return o.s;
}

bool DecodeFile(const uint8_t* data, size_t size, std::vector<Round>* out) {
  out->clear();
  In in(data, size);
  char magic[4] = {};
  in.Bytes(magic, 4);
  const uint16_t version = in.U16();
  const uint16_t count = in.U16();
  if (!in.ok || std::memcmp(magic, kMagic, 4) != 0 || version != kFileVersion) return false;
  // The bound holds even when the header claims more rounds than kMaxRounds.
  for (uint16_t i = 0; i < count && i < kMaxRounds; ++i) {
    const uint32_t n = in.U32();
    // A bad length or round ends the read but still returns true with the rounds before it.
    if (!in.ok || n > kMaxRoundBytes || n > in.left) break;
    Round r;
    if (!DecodeRound(in.p, n, &r)) break;
    // DecodeRound reads from `in.p` without moving it, so the reader is advanced here.
    in.p += n;
    in.left -= n;
    out->push_back(std::move(r));
  }
  return true;
}

std::vector<Round> Load(const std::string& path) {
  std::vector<Round> rounds;
  std::string bytes;
  bool whole = false;
  // At most kMaxFileBytes are read; an empty path or an unreadable file gives no rounds.
  if (path.empty() || !ReadFileHead(path, kMaxFileBytes, &bytes, &whole)) return rounds;
  if (!DecodeFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &rounds))
    Log(LOG_WARNING, "[WARNING]: RoundHistory::Load| %s is not a round history: ignored", path.c_str());
  return rounds;
}

bool Append(const std::string& path, const Round& round) {
  if (path.empty()) return false;
  std::vector<Round> rounds;
  std::string bytes;
  bool whole = false;
  // A file that cannot be read, or is empty, starts a new history; only a bad header leads to the
  // rename.
  if (ReadFileHead(path, kMaxFileBytes, &bytes, &whole) && !bytes.empty() &&
      !DecodeFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &rounds)) {
    // Not this version's file (a later client's, or another file): kept aside, not
    // overwritten, and the history starts again.
    const std::string aside = path + ".unread";
    // If the rename fails, nothing is written, so the unreadable file is kept as it was.
    if (std::rename(path.c_str(), aside.c_str()) != 0) return false;
    Log(LOG_WARNING, "[WARNING]: RoundHistory::Append| %s is not a round history of this version: kept as %s",
        path.c_str(), aside.c_str());
  }
  rounds.push_back(round);
  // The file is rewritten from the decoded rounds, so any damaged tail is dropped and the oldest
  // are trimmed to kMaxRounds.
  if (rounds.size() > kMaxRounds) rounds.erase(rounds.begin(), rounds.end() - kMaxRounds);
  return WriteFileAtomic(path, EncodeFile(rounds));
}

// ---------------------------------------------------------------- replay

int Steps(const Round& r) {
  bool shown = false;
  // One extra step when any present seat showed its hand: 12 moves with a shown hand give 13
  // steps.
  for (const Seat& s : r.seats) shown = shown || (s.present && s.shown_at_end);
  return static_cast<int>(r.moves.size()) + (shown ? 1 : 0);
}

TableState StateAt(const Round& r, int step) {
  TableState t;
  for (int s = 0; s < kSeats; ++s)
    if (r.seats[s].present) t.hands[s] = r.seats[s].dealt;
  t.pile = r.pile;
  // The step is clamped to 0 and the move count, and each call replays from the deal.
  const int moves = std::min<int>(std::max(step, 0), static_cast<int>(r.moves.size()));
  for (int i = 0; i < moves; ++i) {
    const Move& m = r.moves[static_cast<size_t>(i)];
    std::vector<int8_t>& hand = t.hands[m.seat];
    switch (m.kind) {
      case MoveKind::kDraw:
        // A draw with no card recorded adds a hidden card to the hand.
        hand.push_back(m.cards.empty() ? static_cast<int8_t>(kHiddenCard) : m.cards[0]);
        ++t.stock_drawn;
        break;
      case MoveKind::kTake:
        for (int8_t c : m.cards) {
          // The first matching pile card is removed if there is one; the hand gets the card either
          // way.
          auto it = std::find(t.pile.begin(), t.pile.end(), c);
          if (it != t.pile.end()) t.pile.erase(it);
          hand.push_back(c);
        }
        break;
      case MoveKind::kMeld:
        // When the card itself is missing, TakeFrom removes a hidden card instead, so a face-down
        // hand shrinks as its seat lays known cards.
        for (int8_t c : m.cards) TakeFrom(hand, c);
        t.melds[m.seat].push_back(m.cards);
        break;
      case MoveKind::kAttach:
        for (int8_t c : m.cards) TakeFrom(hand, c);
        // With a target meld out of range, the cards still leave the hand but join no meld.
        if (ValidSeat(m.target_seat, false) && m.target_meld >= 0 &&
            static_cast<size_t>(m.target_meld) < t.melds[m.target_seat].size()) {
          std::vector<int8_t>& meld = t.melds[m.target_seat][static_cast<size_t>(m.target_meld)];
          meld.insert(meld.end(), m.cards.begin(), m.cards.end());
        }
        break;
      case MoveKind::kThrow:
      case MoveKind::kKnock:
      case MoveKind::kKnockDark:
        // Each thrown or knocked card leaves the hand and goes on top of the pile.
        for (int8_t c : m.cards) {
          TakeFrom(hand, c);
          t.pile.push_back(c);
        }
        break;
      case MoveKind::kEnd: break;
    }
  }
  // Only the extra step from Steps swaps in the shown hands: with 12 moves, step 12 is the last
  // move and step 13 shows the hands.
  if (step >= Steps(r) && Steps(r) > static_cast<int>(r.moves.size())) {
    for (int s = 0; s < kSeats; ++s)
      if (r.seats[s].present && r.seats[s].shown_at_end) t.hands[s] = r.seats[s].shown;
  }
  return t;
}

std::string CardsText(const std::vector<int8_t>& cards) {
  std::string s;
  for (int8_t c : cards) {
    if (!s.empty()) s += ' ';
    // kHiddenCard prints as "hidden"; any other code prints as its number.
    s += c == kHiddenCard ? std::string("hidden") : std::to_string(c);
  }
  return s;
}

}  // namespace round_history
