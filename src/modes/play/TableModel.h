#pragma once
#include <cstddef>
#include <cstdint>

#include "net/messages/GameVXCardDeck.h"
#include "net/messages/GameVXPlayer.h"
#include "net/messages/VXTableRecords.h"

struct Packet;
struct VXMsg_player_action_event;

// What a table packet changed, named, for the code that shows the table (drawing, sounds,
// animations, buttons). `seat` is the server seat the change concerns (-1 none); `a` and
// `b` are as each kind says; `card` points at the model's own record of a card that moved
// (valid until the model next changes).
enum class TableChangeKind : uint8_t {
  kTournament,     // 199: the tournament record and its progress
  kTableReplaced,  // 206: room (modes 0 and 1), stock, pile and the seats sent; a = mode
  kSeatTaken,      // a seat's player parts arrived (206, 207, 217); a = mode
  kChips,          // 210: the attacker's balance; a = item, b = target seat (-1 every seat)
  kItems,          // 212: the own item block
  kCardsChanged,   // 213: a = cards of the own hand replaced in place
  kSeatReady,      // 214
  kTurnStarted,    // 215: seat = the seat whose turn starts (may be empty: a = 0)
  kCardDrawn,      // 216 draw: card = the drawn card, now in the seat's hand
  kMeldLaid,       // 216 down: a = the meld's index, b = 1 for the seat's first meld
  kCardsAttached,  // 216 attach: a = target seat, b = target meld
  kCardThrown,     // 216 throw: card = the card on the pile (null when the pile is full)
  kMoveEnded,      // 216 end
  kMoveRefused,    // 216 with ok 0: a = the action
  kRoundStarted,   // 217: the deal; the mission card is taken off the pile
  kResult,         // 218: seat = the winner (may be -1)
  kRanking,        // 219
  kResultClosed,   // 220
  kTournamentEnd,  // 221
  kCountDrift,     // the server's cards for a seat disagree with the count the model kept
  kRejected,       // the packet contradicts the table: nothing changed. a = packet id,
                   // b = the table info mode (0 or 2) that puts the model right again
};

struct TableChange {
  TableChangeKind kind = TableChangeKind::kRejected;
  int32_t seat = -1;
  int32_t a = 0;
  int32_t b = 0;
  VXType_card* card = nullptr;
};

// The changes of one packet, in the order they happened (no allocation).
class TableChanges {
 public:
  // Enough for the largest packet: a whole table (1) with four seats taken (4), each
  // with a count that drifted (4).
  static constexpr int kCapacity = 16;
  void Add(const TableChange& c) {
    if (m_count < kCapacity) m_items[m_count++] = c;
  }
  void Clear() { m_count = 0; }
  int Count() const { return m_count; }
  const TableChange* begin() const { return m_items; }
  const TableChange* end() const { return m_items + m_count; }
  // The first change of `kind`, null when there is none.
  const TableChange* Find(TableChangeKind kind) const;
  bool Has(TableChangeKind kind) const { return Find(kind) != nullptr; }

 private:
  TableChange m_items[kCapacity];
  int m_count = 0;
};

// Told by the model before it frees card records (a seat's cards replaced, the seats
// emptied): whoever keeps pointers to them (animations, a dragged card, a selection)
// lets them go first.
class ITableCardsOwner {
 public:
  virtual ~ITableCardsOwner() = default;
  virtual void BeforeCardsFreed() = 0;
  // The same for the staged copy's cards alone (knock mode ends): the table's cards and
  // the animations on them stay.
  virtual void BeforeStagedCardsFreed() {}
};

class TableModel;

// Told by the model after every packet that changed it (with the changes, the model
// already holding what they say) and before a reset empties it: a follower of the table
// (the round history) reads what it needs then.
class ITableChangeListener {
 public:
  virtual ~ITableChangeListener() = default;
  virtual void OnTableChanges(const TableModel& model, const TableChanges& changes) = 0;
  virtual void BeforeTableReset(const TableModel& model) = 0;
};

// The client's copy of one table: the room, the four seats with their hands, picked-up
// cards and melds, the discard pile, the stock's use, the turn, the tournament record and
// the round's result. It applies the table packets (ids 199 to 221) through the message
// decoders and reports what changed; it knows nothing of drawing, sounds or input.
//
// A packet that contradicts the table (a move of an empty seat, a meld of cards that no
// seat holds or that lie elsewhere, a card the hand does not have) leaves the model as it
// was and is reported as kRejected. Cards other seats hold arrive hidden (code 52).
//
// The card flags that belong to the player's input (selected, usable, anim_time, rect)
// live on the records and are the screen's to set.
//
// Threads: main thread only, like the play mode that owns it.
class TableModel {
 public:
  static constexpr int kSeats = GameVXPlayer::kSeats;
  static constexpr int kPackSize = 52;
  static constexpr int kAttackItems = 12;

  TableModel() = default;
  ~TableModel();
  TableModel(const TableModel&) = delete;
  TableModel& operator=(const TableModel&) = delete;

  void SetCardsOwner(ITableCardsOwner* owner) { m_cards_owner = owner; }
  void SetChangeListener(ITableChangeListener* listener) { m_change_listener = listener; }
  // The own account id (the leading text of the profile): the seat holding it is the own.
  void SetOwnAccount(const char* account_id);

  // Applies one table packet from its start; unknown ids change nothing (no change
  // reported). Returns the number of changes added to `out` (cleared first).
  int Apply(Packet& packet, TableChanges* out);

  // Entering a table: everything cleared, then the room (and tournament) of the entry.
  void Enter(const VXType_room_info& entered, int32_t value);
  void Enter_Tournament(const VXType_tournament_info& info, const VXType_tournament_progress& progress_record);
  // After a change of room: the new room, no tournament (the seats were reset).
  void Change_Room(const VXType_room_info& entered);
  // A tournament table that seats the player itself: its packets are taken before the
  // first table info.
  void Await_Tournament_Seat() { table_ready = 1; }
  // Reset flags: bit 0 room, own seat and tournament; bit 1 the seats; bit 3 everything.
  // The turn, stock, pile, mission card and result always.
  void Reset(int flags);

  GameVXPlayer* Player(int seat) const { return seat >= 0 && seat < kSeats ? players[seat] : nullptr; }
  GameVXPlayer* MyPlayer() const { return Player(my_seat); }
  bool In_Tournament() const { return tournament.TournamentId() >= 1; }
  bool Waiting() const { return room.TableState() < 2; }
  int Seated() const;
  // Cards the stock still holds as the model counts it.
  int Stock_Left() const { return kPackSize - stock_used; }

  // Calls `visit(card, seat)` for every card of every meld on the table, seat by seat and
  // meld by meld in the order laid (`seat`: the seat whose melds hold it; empty records
  // skipped). `visit` must not add or remove melds or meld cards.
  template <class Visit>
  void ForEachMeldCard(Visit&& visit) const {
    for (int s = 0; s < kSeats; ++s) {
      const GameVXPlayer* q = players[s];
      if (!q) continue;
      for (int m = 0; m < q->meld_count && m < GameVXPlayer::kMaxMelds; ++m) {
        const GameVXCardDeck* meld = q->melds[m];
        if (!meld) continue;
        for (int i = 0; i < meld->count && i < GameVXCardDeck::kCapacity; ++i)
          if (const VXType_card* c = meld->cards[i]) visit(*c, s);
      }
    }
  }

  // The model's own checks. Every pack card shown (own hand, visible cards of other
  // hands, melds, pile; not the picked-up copies) appears once; during a round the cards
  // held, laid and on the pile are no more than the cards taken from the stock. Returns
  // true when they hold; otherwise false with the first fault in `why`.
  bool Check_Invariants(char* why, size_t size) const;

  // ---- the staged copy (knock mode) ------------------------------------------------
  // Knock mode composes a whole finishing sequence on a private copy of the pile and the
  // seated players before anything is sent: each staged move changes the copy only, the
  // table itself stays as the server last said. The copy's cards are clones owned by it.
  enum : int32_t { kStageKnockDark = 0, kStageForced = 1 };
  struct StagedTable {
    StagedTable() = default;
    ~StagedTable();
    StagedTable(const StagedTable&) = delete;
    StagedTable& operator=(const StagedTable&) = delete;
    GameVXPlayer* Player(int seat) const { return seat >= 0 && seat < kSeats ? players[seat] : nullptr; }
    int32_t active = 0;
    int32_t variant = kStageKnockDark;  // kStageKnockDark (its button) or kStageForced (the turn's)
    GameVXCardDeck pile;
    GameVXPlayer* players[kSeats] = {};
  };
  StagedTable staged;
  // Starts staging on a copy of the pile and every seat (the selection and hints of the
  // pile and the own hand carried over); a copy made before is replaced.
  void Stage(int variant);
  // Creates or refreshes the copy of one seat, with clones of its picked-up cards.
  void Stage_Player(int seat, const GameVXPlayer* player);
  // The copies go and staging ends.
  void Unstage();
  // The own seat's copy, and the cards it still holds (hand and picked-up cards).
  GameVXPlayer* Staged_Mine() const { return staged.Player(my_seat); }
  int Staged_Cards_Left() const;
  // The staged moves of `seat`'s copy: true when the copy accepted the move (and
  // changed), false with nothing changed. The rules are the server's for a knock: a
  // meld holds a hand card, a forced knock's first meld a pile card as well; a dark
  // knock may begin its turn with a meld or an attachment from the hand.
  bool Stage_Down(GameVXCardDeck* cards, int seat);
  bool Stage_Attach(const GameVXCardDeck* cards, int meld_index, int seat, int target_seat);
  bool Stage_Throw(int32_t code, int seat);

  // ---- the state (read by the screen; written only by the model, except the input
  // flags on the card records and the own hand's order) ------------------------------
  int32_t my_seat = -1;
  int32_t table_ready = 0;  // a table info arrived since entering
  VXType_room_info room;
  int32_t table_value = 0;  // the value of the table entry answer
  VXType_turn_info turn;
  uint32_t turn_start = 0;
  int32_t stock_used = 0;
  VXType_tournament_info tournament;
  VXType_tournament_progress progress;
  GameVXPlayer* players[kSeats] = {};
  GameVXCardDeck pile;
  int32_t mission_card = -1;
  struct LastThrow {
    int32_t active = 0, thrower = -1, card = 13, revealed = 0;
    int32_t end_kind = -1, event_a = -1, event_b = -1, feeder = -1;
  };
  LastThrow last_throw;
  uint8_t result_header[50] = {};
  int32_t result_order[kSeats] = {-1, -1, -1, -1};
  int32_t result_rank[kSeats] = {-1, -1, -1, -1};
  int32_t result_total[kSeats] = {};

 private:
  void Apply_Tournament(Packet& packet, TableChanges* out);
  void Apply_Table_Info(Packet& packet, TableChanges* out);
  void Apply_Table_Player(Packet& packet, TableChanges* out);
  void Apply_Item_Attack(Packet& packet, TableChanges* out);
  void Apply_Items(Packet& packet, TableChanges* out);
  void Apply_Card_Change(Packet& packet, TableChanges* out);
  void Apply_Ready(Packet& packet, TableChanges* out);
  void Apply_Turn(Packet& packet, TableChanges* out);
  void Apply_Move(Packet& packet, TableChanges* out);
  void Apply_Start(Packet& packet, TableChanges* out);
  void Apply_Result(Packet& packet, TableChanges* out);
  // The moves of an accepted 216; false (nothing changed) when the move contradicts the
  // table.
  bool Move_Draw(const VXMsg_player_action_event& ev, GameVXPlayer* p, TableChanges* out);
  bool Move_Down(const VXMsg_player_action_event& ev, GameVXPlayer* p, TableChanges* out);
  bool Move_Attach(const VXMsg_player_action_event& ev, GameVXPlayer* p, TableChanges* out);
  bool Move_Throw(const VXMsg_player_action_event& ev, GameVXPlayer* p, TableChanges* out);
  // Whether `code` shows anywhere on the table but in seat `except_seat`'s hand and
  // picked-up cards, and (when `except_pile`) the pile.
  bool Shown_Elsewhere(int32_t code, int except_seat, bool except_pile) const;
  // The index in `p`'s hand of the card that leaves it as `code`: the card itself, else
  // (another seat) a hidden card; -1 when the hand cannot give it.
  int Hand_Index_For(const GameVXPlayer* p, int32_t code, bool own, const int8_t* taken) const;
  GameVXPlayer* Take_Player(int seat, int32_t mode, const GameVXPlayer& src, TableChanges* out);
  void Delete_Players();
  void Cards_Freed();
  bool Is_Own_Account(const GameVXPlayer& p) const;
  static void Reject(TableChanges* out, int32_t id, int32_t seat, int32_t resync_mode);

  ITableCardsOwner* m_cards_owner = nullptr;
  ITableChangeListener* m_change_listener = nullptr;
  char m_own_account[31] = {};
};
