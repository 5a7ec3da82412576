#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The player's last rounds, as the table showed them to this player: the room or the
// tournament, the seats' names, the deal, every move in order with its seat, the hands
// shown at the end and the result. A card this player never saw is kept as kHiddenCard;
// nothing else of another seat's hand is ever written.
//
// The history file (one per account in the data folder) holds the newest kMaxRounds
// rounds. It is replaced whole and atomically on every change; reading it takes any
// bytes: a damaged or hostile file yields the rounds before the damage, or none, and
// never allocates more than the file's capped size.
//
// Threads: plain data and functions; the callers (the table and the history scene) run
// on the main thread.

namespace round_history {

constexpr int32_t kHiddenCard = 52;
constexpr int kSeats = 4;
constexpr int kMaxRounds = 50;
constexpr int kMaxMoves = 400;        // a round longer than this keeps its first moves
constexpr int kMaxCardsPerList = 60;  // any hand, pile, meld or move holds fewer
constexpr size_t kNameBytes = 50;
constexpr size_t kMaxRoundBytes = 32 * 1024;
constexpr size_t kMaxFileBytes = 16 + kMaxRounds * (4 + kMaxRoundBytes);
constexpr uint16_t kFileVersion = 1;
// The history file's name after the account's (GameSharedData::AccountFilePath).
constexpr char kFileSuffix[] = "_rounds.bin";

enum class MoveKind : uint8_t {
  kDraw = 0,       // from the stock: the card (hidden for another seat)
  kTake = 1,       // from the pile: the cards taken, bottom first
  kMeld = 2,       // a new meld: its cards
  kAttach = 3,     // cards laid on target seat's meld number target_meld
  kThrow = 4,      // one card onto the pile
  kKnock = 5,      // the round-ending throw
  kKnockDark = 6,  // the round-ending throw of a dark knock (dark colour knock included)
  kEnd = 7,        // the last turn ended with the stock out, no knock
};
constexpr int kMoveKinds = 8;

struct Move {
  MoveKind kind = MoveKind::kDraw;
  int8_t seat = -1;
  int8_t target_seat = -1;
  int8_t target_meld = -1;
  std::vector<int8_t> cards;
  bool operator==(const Move& o) const {
    return kind == o.kind && seat == o.seat && target_seat == o.target_seat && target_meld == o.target_meld &&
           cards == o.cards;
  }
};

struct Seat {
  bool present = false;
  std::string name;             // the nickname (UTF-8, at most kNameBytes)
  std::vector<int8_t> dealt;    // the hand as dealt (another seat's: hidden cards)
  std::vector<int8_t> shown;    // the hand shown at the end (empty when none was shown)
  bool shown_at_end = false;
  int64_t chips = 0;            // chips won (+) or lost (-) in the round
  int32_t plus_points = 0, minus_points = 0, total = 0;
  bool operator==(const Seat& o) const {
    return present == o.present && name == o.name && dealt == o.dealt && shown == o.shown &&
           shown_at_end == o.shown_at_end && chips == o.chips && plus_points == o.plus_points &&
           minus_points == o.minus_points && total == o.total;
  }
};

enum class RoundEnd : uint8_t { kResult = 0, kCut = 1 };

struct Round {
  int64_t time = 0;             // the deal, seconds since 1970
  int32_t table = 0;            // the table number
  int64_t stake = 0;            // the room's stake
  int32_t tournament = 0;       // the tournament id, 0 for a room
  int8_t own_seat = -1;
  int8_t mission_card = -1;
  std::vector<int8_t> pile;     // the pile after the deal, bottom first
  Seat seats[kSeats];
  std::vector<Move> moves;
  RoundEnd end = RoundEnd::kCut;
  int8_t winner = -1;
  int8_t end_kind = -1;         // 0 knock, 1 dark, 2 colour, 3 dark colour, -1 none
  bool operator==(const Round& o) const;
  // The own seat's chips, 0 when it has none.
  int64_t OwnChips() const;
};

// The bytes of one round and back; Decode is false (and `out` unspecified) for anything
// that is not a whole, valid round.
std::string EncodeRound(const Round& r);
bool DecodeRound(const uint8_t* data, size_t size, Round* out);

// A whole file: the rounds oldest first.
std::string EncodeFile(const std::vector<Round>& rounds);
// The valid rounds of `bytes` (oldest first) up to the first damaged one; false when the
// header is not this file's (nothing taken).
bool DecodeFile(const uint8_t* data, size_t size, std::vector<Round>* out);

// The file at `path`: a missing or unreadable file reads as no rounds.
std::vector<Round> Load(const std::string& path);
// Adds `round` as the newest (dropping the oldest beyond kMaxRounds) and rewrites the
// file atomically. False when it could not be written (the old file stays). A file that
// is not a history of this version (another header) is renamed to "<path>.unread" first,
// never overwritten; a damaged history keeps its rounds before the damage.
bool Append(const std::string& path, const Round& round);

// ---- replay ------------------------------------------------------------------------
// The table after the deal and the first `step` moves of a round (0 = the deal; the
// last step also shows the hands shown at the end).
struct TableState {
  std::vector<int8_t> hands[kSeats];
  std::vector<std::vector<int8_t>> melds[kSeats];
  std::vector<int8_t> pile;
  int stock_drawn = 0;
};
int Steps(const Round& r);  // the moves, plus one step for the shown hands when any
TableState StateAt(const Round& r, int step);

// "12 5 hidden" style text of a list of cards, for logs.
std::string CardsText(const std::vector<int8_t>& cards);

}  // namespace round_history
