/*
 * Keeps the client's view of one table: the room, the tournament, the turn, the pile, the seated
 * players with their hands and melds, and the last round's result. It updates that view from
 * server packets. Apply rewinds a packet, dispatches on its id to one Apply_* handler, collects
 * what changed in a TableChanges list, and hands a non-empty list to the change listener once the
 * model is updated. Move packets are checked against the table before anything changes: a card
 * must not be visible in two places, and it must come from the mover's hand or the pile. Before
 * cards are freed or replaced, the cards owner is told through Cards_Freed, and Reset tells the
 * listener first.
 */
#include "modes/play/TableModel.h"

#include <cstdio>
#include <cstring>

#include "framework/Clock.h"
#include "framework/Log.h"
#include "net/Packet.h"
#include "net/messages/VXPlayerAction.h"
#include "net/messages/VXProtocolTable.h"
#include "net/messages/VXTableMessages.h"

namespace {

bool ValidSeat(int32_t seat) { return seat >= 0 && seat < TableModel::kSeats; }

// A card another seat holds face down.
bool Hidden(const VXType_card* c) { return c && !IsPackCode(c->code); }

}  // namespace

// Returns the first change of that kind in list order, or null when none was added.
const TableChange* TableChanges::Find(TableChangeKind kind) const {
  for (const TableChange& c : *this)
    if (c.kind == kind) return &c;
  return nullptr;
}

// Both back-pointers are cleared first, so the Cards_Freed call inside Delete_Players and the pile
// clear notify no one while the model is being destroyed.
TableModel::~TableModel() {
  m_cards_owner = nullptr;
  m_change_listener = nullptr;
  Delete_Players();
  pile.Clear(true);
}

void TableModel::SetOwnAccount(const char* account_id) {
  // A null id is stored as empty, which Is_Own_Account treats as matching no player; a longer id
  // is cut to the buffer size.
  std::snprintf(m_own_account, sizeof(m_own_account), "%s", account_id ? account_id : "");
}

bool TableModel::Is_Own_Account(const GameVXPlayer& p) const {
  // At most 30 characters are compared, so two ids that agree on their first 30 count as the same
  // account.
  const size_t n = strnlen(m_own_account, 30);
  if (n == 0) return false;
  return std::strncmp(p.AccountId(), m_own_account, 30) == 0;
}

int TableModel::Seated() const {
  int n = 0;
  for (const GameVXPlayer* p : players) n += p ? 1 : 0;
  return n;
}

// Called before any hand, meld or pile card is deleted or overwritten, so the owner can drop the
// pointers it holds into them.
void TableModel::Cards_Freed() {
  if (m_cards_owner) m_cards_owner->BeforeCardsFreed();
}

void TableModel::Delete_Players() {
  Cards_Freed();
  for (GameVXPlayer*& p : players) {
    delete p;
    p = nullptr;
  }
}

// The change carries the packet id as its first value and the resync mode as its second;
// Apply_Move passes 2 for a refused attach and 0 otherwise, and the other handlers pass -1.
void TableModel::Reject(TableChanges* out, int32_t id, int32_t seat, int32_t resync_mode) {
  out->Add({TableChangeKind::kRejected, seat, id, resync_mode, nullptr});
}

// Reset(3) clears the room fields (bit 1) and deletes the players (bit 2) before the new room is
// stored.
void TableModel::Enter(const VXType_room_info& entered, int32_t value) {
  Reset(3);
  room = entered;
  table_value = value;
}

void TableModel::Enter_Tournament(const VXType_tournament_info& info,
                                  const VXType_tournament_progress& progress_record) {
  tournament = info;
  progress = progress_record;
}

// A room change outside Enter keeps the players and cards but drops any tournament state.
void TableModel::Change_Room(const VXType_room_info& entered) {
  room = entered;
  tournament = VXType_tournament_info();
  progress = VXType_tournament_progress();
}

// Flag bit 1 clears the own seat, room, tournament and result header, bit 2 deletes the players,
// and 8 does both. The turn, pile, mission card, result arrays and last throw are cleared for any
// flags, so Reset(0) still empties the round. The listener and the cards owner hear of the reset
// before anything is cleared.
void TableModel::Reset(int flags) {
  if (m_change_listener) m_change_listener->BeforeTableReset(*this);
  Cards_Freed();
  Unstage();
  if ((flags & 1) || (flags & 8)) {
    my_seat = -1;
    room.Clear();
    tournament.Clear();
    progress.Clear();
    std::memset(result_header, 0, sizeof(result_header));
  }
  if ((flags & 2) || (flags & 8)) {
    Delete_Players();
    table_ready = 0;
  }
  turn.Reset();
  turn_start = 0;
  stock_used = 0;
  mission_card = -1;
  pile.Clear(true);
  for (int s = 0; s < kSeats; ++s) {
    result_order[s] = -1;
    result_rank[s] = -1;
    result_total[s] = 0;
  }
  last_throw = LastThrow();
}

int TableModel::Apply(Packet& packet, TableChanges* out) {
  out->Clear();
  // Reads start at 0, and the packet is rewound again afterwards so later readers of the same
  // packet also start at 0.
  packet.read_pos = 0;
  switch (packet.id) {
    case VX_PROTOCOL_TOURNAMENT_TABLE: Apply_Tournament(packet, out); break;
    case VX_PROTOCOL_TABLE_INFO: Apply_Table_Info(packet, out); break;
    case VX_PROTOCOL_TABLE_PLAYER: Apply_Table_Player(packet, out); break;
    case VX_PROTOCOL_TABLE_ITEM_ATTACK: Apply_Item_Attack(packet, out); break;
    case VX_PROTOCOL_TABLE_ITEMS: Apply_Items(packet, out); break;
    case VX_PROTOCOL_CARD_CHANGE: Apply_Card_Change(packet, out); break;
    case VX_PROTOCOL_GAME_READY: Apply_Ready(packet, out); break;
    case VX_PROTOCOL_GAME_TURN: Apply_Turn(packet, out); break;
    case VX_PROTOCOL_GAME_PLAYER_ACTION: Apply_Move(packet, out); break;
    case VX_PROTOCOL_GAME_START: Apply_Start(packet, out); break;
    case VX_PROTOCOL_GAME_RESULT: Apply_Result(packet, out); break;
    case VX_PROTOCOL_GAME_RANKING:
      room.SetTableState(4);
      out->Add({TableChangeKind::kRanking});
      break;
    case VX_PROTOCOL_GAME_RESULT_CLOSE: out->Add({TableChangeKind::kResultClosed}); break;
    case VX_PROTOCOL_TOURNAMENT_END:
      room.SetTableState(5);
      out->Add({TableChangeKind::kTournamentEnd});
      break;
    default: break;
  }
  packet.read_pos = 0;
  // Listeners see the model already updated and are not called for a packet that changed nothing;
  // the return value is the number of changes.
  if (m_change_listener && out->Count() > 0) m_change_listener->OnTableChanges(*this, *out);
  return out->Count();
}

// ---------------------------------------------------------------- seats

GameVXPlayer* TableModel::Take_Player(int seat, int32_t mode, const GameVXPlayer& src, TableChanges* out) {
  // Mode 0 seats a player afresh and copies the profile; any other mode only updates an existing
  // player and fails on an empty seat. Modes 2 and above keep the seat state and status the model
  // already had.
  if (!ValidSeat(seat)) return nullptr;
  GameVXPlayer* p = players[seat];
  if (mode != 0 && !p) {
    Log(LOG_WARNING, "[WARNING]: GameModePlay::OnPacket| seat %d has no player for a mode %d update", seat, mode);
    return nullptr;
  }
  // An occupied seat's cards are replaced: nothing may keep pointing at the old ones.
  if (p) {
    // A count mismatch is reported only for an update once the table is ready. Example: the model
    // holds 7 cards and the server says 8, so kCountDrift carries 7 and 8.
    if (table_ready && mode != 0 && p->hand.count != src.hand.count) {
      Log(LOG_TRACE, "GameModePlay::OnPacket| seat %d held %d cards, the server says %d", seat, p->hand.count,
          src.hand.count);
      out->Add({TableChangeKind::kCountDrift, seat, p->hand.count, src.hand.count, nullptr});
    }
    Cards_Freed();
  }
  if (!p) {
    p = new GameVXPlayer();
    players[seat] = p;
  }
  const VXType_seat_state keep_seat = p->seat;
  const int32_t keep_status = p->status;
  // The old cards are cleared before Copy_From brings the server's, which is why the owner was
  // warned above.
  p->Clear_Cards();
  if (mode == 0) std::memcpy(p->profile, src.profile, sizeof(p->profile));
  p->Copy_From(&src, true);
  if (mode >= 2) {
    p->seat = keep_seat;
    p->status = keep_status;
  }
  // my_seat follows whichever seat shows the own account id, so it also follows a seat change.
  if (Is_Own_Account(*p)) my_seat = seat;
  out->Add({TableChangeKind::kSeatTaken, seat, mode, 0, nullptr});
  return p;
}

void TableModel::Apply_Table_Info(Packet& packet, TableChanges* out) {
  VXMsg_table_info msg;
  // A short read still applies the fields that arrived; only a negative mode ends the handler
  // without changes.
  if (!msg.Read(packet)) Log(LOG_WARNING, "[WARNING]: GameModePlay::OnPacket| 206 incomplete: applying what arrived");
  if (msg.mode < 0) return;
  // Everything below replaces cards that may be pointed at.
  Cards_Freed();
  out->Add({TableChangeKind::kTableReplaced, -1, msg.mode, 0, nullptr});
  // Modes 0 and 1 replace the room, the turn and the turn start; higher modes take only the stock
  // count and keep the rest.
  if (msg.mode <= 1) {
    room = msg.status.room;
    turn_start = msg.status.turn_start;
    stock_used = msg.status.stock_taken;
    turn = msg.status.turn;
  } else {
    stock_used = msg.status.stock_taken;
  }
  pile.Clear(true);
  pile.Copy_From(&msg.pile, true);
  // Only mode 0 empties every seat first, so a seat missing from its entries ends up empty; other
  // modes leave missing seats as they were.
  if (msg.mode == 0) Delete_Players();
  for (int i = 0; i < msg.entry_count && i < VXMsg_table_info::kMaxEntries; ++i) {
    const VXTableSeatEntry& e = msg.entries[static_cast<size_t>(i)];
    if (e.player) Take_Player(e.seat, msg.mode, *e.player, out);
  }
  // After a full replacement that did not seat the own account, my_seat is cleared.
  if (!MyPlayer() && msg.mode == 0) my_seat = -1;
  table_ready = 1;
}

void TableModel::Apply_Table_Player(Packet& packet, TableChanges* out) {
  VXMsg_table_player msg;
  if (!msg.Read(packet)) {
    Log(LOG_WARNING, "[WARNING]: GameModePlay::OnPacket| 207 incomplete: dropped");
    Reject(out, packet.id, msg.seat, -1);
    return;
  }
  if (!ValidSeat(msg.seat)) {
    Log(LOG_WARNING, "[WARNING]: GameModePlay::OnPacket| 207 for seat %d dropped", msg.seat);
    Reject(out, packet.id, msg.seat, -1);
    return;
  }
  // Take_Player fails for an update to an empty seat, and that failure becomes a rejection.
  if (!Take_Player(msg.seat, msg.mode, msg.player, out)) Reject(out, packet.id, msg.seat, -1);
}

// ---------------------------------------------------------------- table-side services

void TableModel::Apply_Tournament(Packet& packet, TableChanges* out) {
  VXMsg_tournament_table msg;
  if (!msg.Read(packet)) return;
  // Accepted only for the tournament already entered: an id below 1 or a different id is rejected,
  // so this packet never switches the model to another tournament.
  if (msg.info.TournamentId() < 1 || msg.info.TournamentId() != tournament.TournamentId()) {
    Reject(out, packet.id, -1, -1);
    return;
  }
  tournament = msg.info;
  progress = msg.progress;
  out->Add({TableChangeKind::kTournament});
}

void TableModel::Apply_Item_Attack(Packet& packet, TableChanges* out) {
  VXMsg_table_item_attack msg;
  if (!msg.Read(packet)) return;
  GameVXPlayer* attacker = Player(msg.seat);
  if (!attacker || msg.item < 0 || msg.item >= kAttackItems) {
    Log(LOG_WARNING, "[WARNING]: GameModePlay::OnPacket| 210 seat %d item %d dropped", msg.seat, msg.item);
    Reject(out, packet.id, msg.seat, -1);
    return;
  }
  attacker->SetChips(msg.chips);
  // An attack sent to all seats is recorded with target -1 in place of the packet's target seat.
  out->Add({TableChangeKind::kChips, msg.seat, msg.item, msg.to_all ? -1 : msg.target_seat, nullptr});
}

void TableModel::Apply_Items(Packet& packet, TableChanges* out) {
  VXMsg_table_items msg;
  // A failed read or a refused result changes nothing and emits no change; without an own player
  // the change is still emitted but no items are copied.
  if (!msg.Read(packet) || !msg.ok) return;
  if (GameVXPlayer* me = MyPlayer())
    std::memcpy(me->profile + GameVXPlayer::kProfileItemsOffset, msg.items, sizeof(msg.items));
  out->Add({TableChangeKind::kItems, my_seat});
}

void TableModel::Apply_Card_Change(Packet& packet, TableChanges* out) {
  VXMsg_card_change_event msg;
  if (!msg.Read(packet) || !msg.ok) return;
  GameVXPlayer* me = MyPlayer();
  int used = 0;
  if (me) {
    std::memcpy(me->profile + GameVXPlayer::kProfileItemsOffset, msg.items, sizeof(msg.items));
    // The cards that left are overwritten in place by the ones that came, so every
    // pointer to a hand card stays valid.
    const VXType_card* incoming[GameVXCardDeck::kCapacity] = {};
    int n_in = 0;
    for (int i = 0; i < msg.cards.count && i < GameVXCardDeck::kCapacity; ++i) {
      const VXType_card* c = msg.cards.cards[i];
      if (c && me->hand.Index_Of(c->code) < 0) incoming[n_in++] = c;
    }
    const uint32_t now = GetTickMs();
    for (int i = 0; i < me->hand.count && i < GameVXCardDeck::kCapacity && used < n_in; ++i) {
      VXType_card* h = me->hand.cards[i];
      if (!h || msg.cards.Index_Of(h->code) >= 0) continue;
      const VXType_card* c = incoming[used++];
      h->code = c->code;
      h->owner_seat = c->owner_seat;
      h->turn_mark = c->turn_mark;
      h->in_hand = 1;
      h->extra = c->extra;
      h->changed = 1;
      h->changed_time = now;
      h->selected = 1;
    }
  }
  // The change tells how many cards were overwritten and whether an own player existed.
  out->Add({TableChangeKind::kCardsChanged, my_seat, used, me ? 1 : 0, nullptr});
}

// ---------------------------------------------------------------- the round

void TableModel::Apply_Ready(Packet& packet, TableChanges* out) {
  VXMsg_game_ready_event msg;
  // The read result is not checked; a seat without a player is what rejects the packet.
  msg.Read(packet);
  GameVXPlayer* p = Player(msg.seat);
  if (!p) {
    Log(LOG_WARNING, "[WARNING]: GameModePlay::OnPacket| 214 for seat %d without a player", msg.seat);
    Reject(out, packet.id, msg.seat, -1);
    return;
  }
  p->seat.SetReady(1);
  // The host seat's turn start is set to the local tick, whichever seat became ready.
  if (GameVXPlayer* host = Player(turn.HostSeat())) host->seat.SetTurnStart(GetTickMs());
  out->Add({TableChangeKind::kSeatReady, msg.seat});
}

void TableModel::Apply_Turn(Packet& packet, TableChanges* out) {
  VXMsg_game_turn msg;
  if (!msg.Read(packet)) {
    Log(LOG_WARNING, "[WARNING]: GameModePlay::OnPacket| 215 incomplete: dropped");
    Reject(out, packet.id, -1, -1);
    return;
  }
  room = msg.status.room;
  turn_start = msg.status.turn_start;
  stock_used = msg.status.stock_taken;
  turn = msg.status.turn;
  const int32_t seat = turn.TurnSeat();
  GameVXPlayer* p = Player(seat);
  if (p) {
    p->seat = msg.seat;  // its turn start is the local tick the turn began at
    p->status = msg.player_status;
  } else {
    Log(LOG_WARNING, "[WARNING]: GameModePlay::OnPacket| 215 turn of seat %d without a player", seat);
  }
  // Emitted even when the turn seat has no player, with the second value 0.
  out->Add({TableChangeKind::kTurnStarted, seat, p ? 1 : 0});
}

// Tells whether the code is visible outside the excepted places: on the pile unless except_pile is
// set, in any hand or pickup other than except_seat's, and in every meld, except_seat's own
// included. Melds are never excepted, so a card already laid cannot be laid, attached or thrown
// again.
bool TableModel::Shown_Elsewhere(int32_t code, int except_seat, bool except_pile) const {
  if (!except_pile && pile.Index_Of(code) >= 0) return true;
  for (int s = 0; s < kSeats; ++s) {
    const GameVXPlayer* p = players[s];
    if (!p) continue;
    if (s != except_seat && (p->hand.Index_Of(code) >= 0 || p->pickup.Index_Of(code) >= 0)) return true;
    for (int m = 0; m < p->meld_count && m < GameVXPlayer::kMaxMelds; ++m)
      if (p->melds[m] && p->melds[m]->Index_Of(code) >= 0) return true;
  }
  return false;
}

// Finds a hand slot not yet marked in taken. An exact code match comes first; for another seat,
// failing that, any face-down card is used, since unseen cards stand for any code. Returns -1 when
// nothing fits, and taken must hold at least hand.count entries.
int TableModel::Hand_Index_For(const GameVXPlayer* p, int32_t code, bool own, const int8_t* taken) const {
  for (int i = 0; i < p->hand.count; ++i)
    if (!taken[i] && p->hand.cards[i] && p->hand.cards[i]->code == code) return i;
  if (own) return -1;
  for (int i = 0; i < p->hand.count; ++i)
    if (!taken[i] && Hidden(p->hand.cards[i])) return i;
  return -1;
}

void TableModel::Apply_Move(Packet& packet, TableChanges* out) {
  VXMsg_player_action_event ev;
  // A short read is logged but still applied; ev.ok decides.
  if (!ev.Read(packet)) Log(LOG_WARNING, "[WARNING]: GameModePlay::On_Move_Result| short move result");
  if (!ev.ok) {
    out->Add({TableChangeKind::kMoveRefused, ev.seat, ev.action});
    return;
  }
  // The end action carries no cards: it only clears the turn seat.
  if (ev.action == VX_ACTION_END) {
    turn.SetTurnSeat(-1);
    out->Add({TableChangeKind::kMoveEnded, ev.seat});
    return;
  }
  GameVXPlayer* p = Player(ev.seat);
  bool applied = false;
  if (p) {
    switch (ev.action) {
      case VX_ACTION_DRAW: applied = Move_Draw(ev, p, out); break;
      case VX_ACTION_DOWN: applied = Move_Down(ev, p, out); break;
      case VX_ACTION_ATTACH: applied = Move_Attach(ev, p, out); break;
      case VX_ACTION_THROW: applied = Move_Throw(ev, p, out); break;
      // An unknown action returns without a rejection.
      default: return;
    }
  }
  if (!applied) {
    Log(LOG_WARNING, "[WARNING]: GameModePlay::OnPacket| 216 action %d of seat %d does not fit the table: dropped",
        ev.action, ev.seat);
    Reject(out, packet.id, ev.seat, ev.action == VX_ACTION_ATTACH ? 2 : 0);
  }
}

bool TableModel::Move_Draw(const VXMsg_player_action_event& ev, GameVXPlayer* p, TableChanges* out) {
  const bool own = ev.seat == my_seat;
  const int32_t code = ev.card.code;
  // Codes run from 0 to kCardExtra, and a full hand refuses the draw. Another seat may draw a
  // non-pack code (a face-down card) but the own seat may not, and a pack code already visible
  // anywhere refuses the draw.
  if (code < 0 || code > kCardExtra || p->hand.count >= GameVXCardDeck::kCapacity) return false;
  if (IsPackCode(code) && Shown_Elsewhere(code, -1, false)) return false;
  if (own && !IsPackCode(code)) return false;
  // Nothing changed before this line, so a refused draw leaves the model untouched.
  stock_used = ev.stock_taken;
  p->seat.SetDrawnTurnId(p->seat.TurnId());
  VXType_card* c = ev.card.Clone();
  c->owner_seat = ev.seat;
  c->in_hand = 1;
  c->anim_time = GetTickMs();
  p->hand.Add_Card(c);
  // Drawing abandons a pile pick that was not laid.
  if (own) p->pickup.Clear(true);
  out->Add({TableChangeKind::kCardDrawn, ev.seat, 0, 0, c});
  return true;
}

bool TableModel::Move_Down(const VXMsg_player_action_event& ev, GameVXPlayer* p, TableChanges* out) {
  const bool own = ev.seat == my_seat;
  const int n = ev.cards.count;
  // Each card must be a distinct pack code, and the lowest pile index among them marks where the
  // pile is taken from.
  if (n < 1 || p->meld_count >= GameVXPlayer::kMaxMelds) return false;
  // The cards taken from the pile: from the lowest of the meld's cards there to its top.
  int lowest = -1;
  for (int i = 0; i < n; ++i) {
    const VXType_card* c = ev.cards.cards[i];
    if (!c || !IsPackCode(c->code)) return false;
    for (int j = 0; j < i; ++j)
      if (ev.cards.cards[j]->code == c->code) return false;
    const int at = pile.Index_Of(c->code);
    if (at >= 0 && (lowest < 0 || at < lowest)) lowest = at;
  }
  // Example: a pile of 6 with a meld card at index 3 gives lowest 3 and from_pile 3 (the cards at
  // 3, 4 and 5), and these must fit into the hand beside its current cards.
  const int from_pile = lowest >= 0 ? pile.count - lowest : 0;
  if (p->hand.count + from_pile > GameVXCardDeck::kCapacity) return false;
  // Every card of the meld comes from the seat's hand or the pile's taken part, and lies
  // nowhere else; another seat's face-down cards stand for the ones not shown.
  {
    int8_t taken[GameVXCardDeck::kCapacity] = {};
    for (int i = 0; i < n; ++i) {
      const int32_t code = ev.cards.cards[i]->code;
      const int at = pile.Index_Of(code);
      // Every meld card on the pile lies at or above lowest and comes with the take. Each other
      // card must be in the hand and nowhere else, and each claims its own slot, so two meld cards
      // never match one hand card.
      if (at >= 0 && at >= lowest) continue;
      if (Shown_Elsewhere(code, ev.seat, false)) return false;
      const int h = Hand_Index_For(p, code, own, taken);
      if (h < 0) return false;
      taken[h] = 1;
    }
  }
  // All checks are complete before this first change, so a refused meld leaves the model as it
  // was.
  turn.SetMission(ev.mission_value);
  const bool first = p->meld_count == 0;
  GameVXCardDeck* meld = p->Add_Meld(ev.cards.kind);
  meld->turn_mark = ev.cards.turn_mark;
  if (lowest >= 0) {
    const int start = p->hand.count;
    // The taken pile cards join the hand and are marked in hand, so both branches below find them
    // among the hand cards.
    GameVXCardDeck::Move_From(&p->hand, lowest, &pile);
    for (int i = start; i < p->hand.count; ++i) p->hand.cards[i]->in_hand = 1;
  }
  if (own) {
    p->hand.Move_Matching(&ev.cards, meld);
  } else {
    // Another seat's matching or face-down hand cards are deleted, and the meld gets clones of the
    // packet's cards; removal runs from the end so the marked indices stay valid.
    int8_t taken[GameVXCardDeck::kCapacity] = {};
    for (int i = 0; i < n; ++i) {
      const int h = Hand_Index_For(p, ev.cards.cards[i]->code, false, taken);
      if (h >= 0) taken[h] = 1;
      VXType_card* c = ev.cards.cards[i]->Clone();
      if (!meld->Add_Card(c)) delete c;
    }
    for (int i = p->hand.count - 1; i >= 0; --i) {
      if (!taken[i]) continue;
      delete p->hand.cards[i];
      p->hand.Remove_At(i);
    }
  }
  meld->Stamp_Owner(ev.seat);
  meld->Set_All_In_Hand(0);
  for (int i = 0; i < meld->count; ++i) {
    meld->cards[i]->turn_mark = meld->turn_mark;
    meld->cards[i]->selected = 0;
  }
  // Each other seat's counters are bumped by the per-seat flags the packet sent.
  for (int s = 0; s < kSeats; ++s) {
    GameVXPlayer* o = players[s];
    if (s == ev.seat || !o) continue;
    if (ev.mission_flags[s]) o->seat.SetSecondCounter(3, o->seat.SecondCounter(3) + 1);
    if (ev.card0_flags[s]) o->seat.SetSecondCounter(4, o->seat.SecondCounter(4) + 1);
    if (ev.card49_flags[s]) o->seat.SetSecondCounter(4, o->seat.SecondCounter(4) + 1);
  }
  // The change gives the new meld's index and whether it was the seat's first meld.
  out->Add({TableChangeKind::kMeldLaid, ev.seat, p->meld_count - 1, first ? 1 : 0, nullptr});
  return true;
}

bool TableModel::Move_Attach(const VXMsg_player_action_event& ev, GameVXPlayer* p, TableChanges* out) {
  const bool own = ev.seat == my_seat;
  GameVXPlayer* tp = Player(ev.target_seat);
  GameVXCardDeck* meld =
      tp && ev.target_meld >= 0 && ev.target_meld < tp->meld_count ? tp->melds[ev.target_meld] : nullptr;
  const int n = ev.cards.count;
  if (!meld || n < 1 || meld->count + n > GameVXCardDeck::kCapacity) return false;
  int8_t taken[GameVXCardDeck::kCapacity] = {};
  for (int i = 0; i < n; ++i) {
    const VXType_card* c = ev.cards.cards[i];
    if (!c || !IsPackCode(c->code) || Shown_Elsewhere(c->code, ev.seat, false)) return false;
    const int h = Hand_Index_For(p, c->code, own, taken);
    if (h < 0) return false;
    taken[h] = 1;
  }
  const uint32_t now = GetTickMs();
  // The attached cards leave the hand: the own records move, another seat's go.
  VXType_card* moved[GameVXCardDeck::kCapacity] = {};
  {
    // The slot search is repeated from a fresh mask, so it finds the same slots the check above
    // proved exist, and it keeps the own records to move instead of copy.
    int8_t again[GameVXCardDeck::kCapacity] = {};
    int index_of[GameVXCardDeck::kCapacity];
    for (int i = 0; i < n; ++i) {
      index_of[i] = Hand_Index_For(p, ev.cards.cards[i]->code, own, again);
      again[index_of[i]] = 1;
      if (own) moved[i] = p->hand.cards[index_of[i]];
    }
    // Removed from the highest index down so the recorded indices stay valid; the own records
    // survive in moved, while another seat's are deleted and replaced by clones below.
    for (int i = p->hand.count - 1; i >= 0; --i) {
      if (!again[i]) continue;
      if (!own) delete p->hand.cards[i];
      p->hand.Remove_At(i);
    }
  }
  for (int i = 0; i < n; ++i) {
    VXType_card* c = moved[i] ? moved[i] : ev.cards.cards[i]->Clone();
    c->anim_time = now;
    c->owner_seat = ev.seat;
    c->turn_mark = p->seat.TurnId();
    c->in_hand = 0;
    c->selected = 0;
    if (!meld->Add_Card(c)) delete c;
  }
  if (ev.event != -1) {
    // Folds an event number into 0..10, negatives included: -1 is skipped above, and -3 gives ((-3
    // % 11) + 11) % 11 = 8.
    const int k = ((ev.event % 11) + 11) % 11;
    p->seat.SetFirstCounter(k, p->seat.FirstCounter(k) + 1);
  }
  out->Add({TableChangeKind::kCardsAttached, ev.seat, ev.target_seat, ev.target_meld, nullptr});
  return true;
}

bool TableModel::Move_Throw(const VXMsg_player_action_event& ev, GameVXPlayer* p, TableChanges* out) {
  const bool own = ev.seat == my_seat;
  const int32_t code = ev.card.code;
  // Only a pack code that is visible nowhere outside the thrower's hand can be thrown.
  if (!IsPackCode(code) || Shown_Elsewhere(code, ev.seat, false)) return false;
  const int8_t none[GameVXCardDeck::kCapacity] = {};
  // none is an empty mask, since a throw claims only one slot.
  const int at = Hand_Index_For(p, code, own, none);
  if (at < 0) return false;
  const uint32_t now = GetTickMs();
  VXType_card* c = nullptr;
  // The own record moves to the pile; another seat's slot, which may be face down, is deleted and
  // replaced by a clone of the packet's card.
  if (own) {
    c = p->hand.cards[at];
    p->hand.Remove_At(at);
  } else {
    delete p->hand.cards[at];
    p->hand.Remove_At(at);
    c = ev.card.Clone();
  }
  c->code = code;
  c->anim_time = now;
  c->turn_mark = p->seat.TurnId();
  c->owner_seat = ev.seat;
  c->in_hand = 0;
  c->selected = 0;
  // A full pile deletes the card, and the change then carries a null card.
  if (!pile.Add_Card(c)) {
    delete c;
    c = nullptr;
  }
  p->hand.Set_All_Anim_Time(now);
  for (int i = 0; i < p->hand.count; ++i) p->hand.cards[i]->owner_seat = ev.seat;
  auto count_event = [p](int32_t e) {
    if (e == -1) return;
    const int k = ((e % 11) + 11) % 11;
    p->seat.SetFirstCounter(k, p->seat.FirstCounter(k) + 1);
  };
  // An ordinary throw counts its one event. A round-ending throw records the end in last_throw;
  // when the end kind is 0 to 3 it counts event 0 and, if above 0, the end kind itself. It then
  // counts both end events and bumps the feeder seat's counter.
  if (!ev.round_end) {
    count_event(ev.event);
  } else {
    last_throw.end_kind = ev.end_kind;
    last_throw.event_a = ev.event_a;
    last_throw.event_b = ev.event_b;
    last_throw.feeder = ev.feeder_seat;
    if (ev.end_kind >= 0 && ev.end_kind <= 3) {
      count_event(0);
      if (ev.end_kind > 0) count_event(ev.end_kind);
    }
    count_event(ev.event_a);
    count_event(ev.event_b);
    if (GameVXPlayer* feeder = Player(ev.feeder_seat))
      feeder->seat.SetSecondCounter(6, feeder->seat.SecondCounter(6) + 1);
    last_throw.active = 1;
    last_throw.thrower = ev.seat;
    last_throw.card = code;
    last_throw.revealed = (code == 0 || code == 49 || ev.event_b != -1) ? 1 : 0;
  }
  // Any accepted throw ends the turn.
  turn.SetTurnSeat(-1);
  out->Add({TableChangeKind::kCardThrown, ev.seat, ev.round_end, 0, c});
  return true;
}

void TableModel::Apply_Start(Packet& packet, TableChanges* out) {
  // Every player is rebuilt from the start packet, so nothing of the previous round's hands or
  // melds survives; result_total is kept.
  Delete_Players();
  last_throw = LastThrow();
  for (int s = 0; s < kSeats; ++s) {
    result_order[s] = -1;
    result_rank[s] = -1;
  }
  VXMsg_game_start msg;
  if (!msg.Read(packet)) Log(LOG_WARNING, "[WARNING]: GameModePlay::OnPacket| 217 incomplete: applying what arrived");
  // kRoundStarted is added before the seats are taken, so it comes first in the list.
  out->Add({TableChangeKind::kRoundStarted});
  room = msg.status.room;
  turn_start = msg.status.turn_start;
  stock_used = msg.status.stock_taken;
  turn = msg.status.turn;
  pile.Clear(true);
  pile.Copy_From(&msg.pile, true);
  for (int i = 0; i < msg.entry_count && i < VXMsg_game_start::kMaxEntries; ++i) {
    const VXTableSeatEntry& e = msg.entries[static_cast<size_t>(i)];
    if (e.player) Take_Player(e.seat, 0, *e.player, out);
  }
  // The pile's first card is the round's mission card, shown apart from the pile.
  mission_card = -1;
  // Example: a start pile of 5 cards leaves a pile of 4, with the first card's code in
  // mission_card; an empty pile leaves mission_card at -1.
  if (pile.count > 0 && pile.cards[0]) {
    VXType_card* first = pile.cards[0];
    mission_card = first->code;
    pile.Remove_At(0);
    delete first;
  }
}

void TableModel::Apply_Result(Packet& packet, TableChanges* out) {
  VXMsg_game_result msg;
  if (!msg.Read(packet)) Log(LOG_WARNING, "[WARNING]: GameModePlay::OnPacket| 218 incomplete: applying what arrived");
  std::memcpy(result_header, msg.header, sizeof(result_header));
  for (int s = 0; s < kSeats; ++s) {
    result_order[s] = -1;
    result_rank[s] = -1;
  }
  for (int i = 0; i < msg.row_count && i < kSeats; ++i) {
    const VXMsg_game_result::Row& r = msg.rows[static_cast<size_t>(i)];
    // Rows name seats in finishing order, and a bad seat or a seat already ranked is skipped,
    // leaving that order slot at -1. Example: rows for seats 2 and 2 give order[0] = 2, order[1] =
    // -1 and rank[2] = 0.
    if (!ValidSeat(r.seat) || result_rank[r.seat] >= 0) {
      Log(LOG_WARNING, "[WARNING]: GameModePlay::OnPacket| 218 row %d for seat %d dropped", i, r.seat);
      continue;
    }
    result_order[i] = r.seat;
    result_rank[r.seat] = i;
    if (GameVXPlayer* p = players[r.seat]) p->status = r.streak;
  }
  for (int s = 0; s < kSeats; ++s) {
    GameVXPlayer* p = players[s];
    // Only seats whose ready state is 2 or more take the settlement, the points and the total.
    if (!p || p->seat.Ready() < 2) continue;
    p->seat.SetSettlement(msg.settlement[s]);
    p->seat.SetPlusPoints(msg.plus_points[s]);
    p->seat.SetMinusPoints(msg.minus_points[s]);
    result_total[s] = msg.kept[s];
    // The result shows the cards each player laid, wherever they lie now.
    p->pickup.Clear(true);
    ForEachMeldCard([p, s](const VXType_card& c, int) {
      if (c.owner_seat != s) return;
      VXType_card* copy = c.Clone();
      if (!p->pickup.Add_Card(copy)) delete copy;
    });
  }
  room.SetTableState(3);
  // The change's seat is the winner when it is a valid seat, else -1; the raw winner value rides
  // along as the first value.
  out->Add({TableChangeKind::kResult, ValidSeat(msg.winner_seat) ? msg.winner_seat : -1, msg.winner_seat});
}

// ---------------------------------------------------------------- checks

bool TableModel::Check_Invariants(char* why, size_t size) const {
  // Writes the reason into why when one is given and returns false, so each check below ends the
  // walk at its first failure.
  auto fail = [why, size](const char* fmt, int a, int b) {
    if (why && size) std::snprintf(why, size, fmt, a, b);
    return false;
  };
  // Where each shown pack card lies: 0 nowhere yet.
  int8_t seen[kPackSize] = {};
  int held = 0;
  // Returns -2 for a null slot, the code of a pack card already seen, or -1 otherwise. When
  // counted is set, every card, face-down ones included, is added to total.
  auto visit = [&seen](const GameVXCardDeck& d, bool counted, int* total) -> int {
    for (int i = 0; i < d.count; ++i) {
      const VXType_card* c = d.cards[i];
      if (!c) return -2;
      if (counted) ++*total;
      if (!IsPackCode(c->code)) continue;
      if (seen[c->code]) return c->code;
      seen[c->code] = 1;
    }
    return -1;
  };
  // The pile is visited first, so a card both on the pile and in a hand is reported as a duplicate
  // in that hand.
  int dup = visit(pile, true, &held);
  if (dup == -2) return fail("an empty slot in the pile", 0, 0);
  if (dup >= 0) return fail("card %d shown twice (pile)", dup, 0);
  int in_round = 0;
  for (int s = 0; s < kSeats; ++s) {
    const GameVXPlayer* p = players[s];
    if (!p) continue;
    if (p->seat.Ready() >= 2) ++in_round;
    dup = visit(p->hand, true, &held);
    if (dup == -2) return fail("an empty slot in seat %d's hand", s, 0);
    if (dup >= 0) return fail("card %d shown twice (hand of seat %d)", dup, s);
    if (p->meld_count < 0 || p->meld_count > GameVXPlayer::kMaxMelds) return fail("seat %d has %d melds", s, p->meld_count);
    for (int m = 0; m < p->meld_count; ++m) {
      if (!p->melds[m]) return fail("seat %d's meld %d is missing", s, m);
      dup = visit(*p->melds[m], true, &held);
      if (dup == -2) return fail("an empty slot in a meld of seat %d", s, 0);
      if (dup >= 0) return fail("card %d shown twice (melds of seat %d)", dup, s);
    }
  }
  // stock_used must lie in 0..kPackSize. During a round, 21 cards on the table against 20 taken
  // from the stock fail the next check, while 19 pass.
  if (stock_used < 0 || stock_used > kPackSize) return fail("stock use %d", stock_used, 0);
  // During a round the cards held, laid and on the pile all came from the stock (a
  // server may set cards of the pack aside, so fewer is no fault).
  if (room.TableState() == 2 && in_round > 0 && held > stock_used)
    return fail("%d cards on the table, %d taken from the stock", held, stock_used);
  return true;
}
