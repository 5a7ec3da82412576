// The knock mode's staged copy of the table (TableModel::staged) and the moves staged on
// it.
#include "framework/Clock.h"
#include "modes/play/TableModel.h"

namespace {

// Present means Index_Of gives a non-negative index; the checks below use it to test that a card
// is in the hand.
bool Deck_Has(const GameVXCardDeck& deck, int32_t code) { return deck.Index_Of(code) >= 0; }

}  // namespace

// Frees each staged seat and empties the staged pile as Unstage does, but without telling the
// cards' owner first and without touching `active`.
TableModel::StagedTable::~StagedTable() {
  for (GameVXPlayer*& p : players) {
    delete p;
    p = nullptr;
  }
  pile.Clear(true);
}

// Counts the own staged seat's hand plus its picked-up cards; with no staged copy of the own seat
// (nothing staged, or the seat empty) the answer is 0.
int TableModel::Staged_Cards_Left() const {
  const GameVXPlayer* me = Staged_Mine();
  return me ? me->hand.count + me->pickup.count : 0;
}

// Rebuilds the staged table from scratch: Unstage frees any earlier copy first, so repeated calls
// never mix old seats in. The pile and each seated player are copied, then the flags are carried
// over by position, and `active` is set only once the copy is complete.
void TableModel::Stage(int variant) {
  Unstage();
  staged.pile.Copy_From(&pile, true);
  // The selection is copied by index, bounded by both counts, so a copy shorter than the pile is
  // never read past its end.
  for (int i = 0; i < staged.pile.count && i < pile.count; ++i) staged.pile.cards[i]->selected = pile.cards[i]->selected;
  // Empty seats stay null in the staged table.
  for (int s = 0; s < kSeats; ++s)
    if (players[s]) Stage_Player(s, players[s]);
  const GameVXPlayer* mine = MyPlayer();
  GameVXPlayer* copy = Staged_Mine();
  // Only the own hand keeps its selected and usable flags, which the view uses to raise cards and
  // draw their pointers.
  if (mine && copy) {
    for (int i = 0; i < copy->hand.count && i < mine->hand.count; ++i) {
      copy->hand.cards[i]->selected = mine->hand.cards[i]->selected;
      copy->hand.cards[i]->usable = mine->hand.cards[i]->usable;
    }
  }
  staged.variant = variant;
  staged.active = 1;
}

// Reuses the seat's staged player if there is one, else allocates it; the staged table owns it
// until Unstage or the destructor. After Reset and Copy_From, each picked-up card is cloned with
// its selected and usable flags; null cards and codes outside 0..kCardExtra are skipped, and the
// loop stops once the copy's pickup reaches kCapacity.
void TableModel::Stage_Player(int seat, const GameVXPlayer* player) {
  if (seat < 0 || seat >= kSeats || !player) return;
  GameVXPlayer*& p = staged.players[seat];
  if (!p) p = new GameVXPlayer;
  p->Reset(player->profile);
  p->Copy_From(player, true);
  for (int i = 0; i < player->pickup.count && p->pickup.count < GameVXCardDeck::kCapacity; ++i) {
    const VXType_card* src = player->pickup.cards[i];
    if (!src || src->code < 0 || src->code > kCardExtra) continue;
    VXType_card* c = src->Clone();
    c->selected = src->selected;
    c->usable = src->usable;
    // A clone the pickup refuses is deleted here, since nothing else holds it.
    if (!p->pickup.Add_Card(c)) delete c;
  }
}

// The owner is told before any staged card is deleted, and only when there is something to free: a
// non-empty staged pile or at least one staged seat. A second call finds nothing and does not
// notify again.
void TableModel::Unstage() {
  bool any = staged.pile.count > 0;
  for (const GameVXPlayer* p : staged.players) any = any || p;
  if (any && m_cards_owner) m_cards_owner->BeforeStagedCardsFreed();
  for (GameVXPlayer*& p : staged.players) {
    delete p;
    p = nullptr;
  }
  staged.pile.Clear(true);
  staged.active = 0;
}

// Lays a meld on the staged table. Every card must be in the seat's hand or in the staged pile;
// `lowest` keeps the lowest pile index among them. Example: one hand card plus pile cards at
// indexes 5 and 3 gives in_hand 1, in_pile 2, lowest 3. A false return from these checks leaves
// the staged table untouched.
bool TableModel::Stage_Down(GameVXCardDeck* cards, int seat) {
  GameVXPlayer* p = staged.Player(seat);
  GameVXCardDeck& spile = staged.pile;
  if (!p || !cards || !cards->Is_Valid_Meld()) return false;
  int in_hand = 0, in_pile = 0, lowest = -1;
  for (int i = 0; i < cards->count; ++i) {
    const VXType_card* c = cards->cards[i];
    if (!c) return false;
    if (Deck_Has(p->hand, c->code)) {
      ++in_hand;
      continue;
    }
    const int at = spile.Index_Of(c->code);
    if (at < 0) return false;  // neither in the hand nor in the pile
    ++in_pile;
    if (lowest < 0 || at < lowest) lowest = at;
  }
  // A meld always holds a hand card; a forced knock's first meld also a pile card.
  if (in_hand < 1) return false;
  if (staged.variant == kStageForced && p->meld_count == 0 && in_pile < 1) return false;
  const int32_t t = p->seat.TurnId();
  const bool drawn = p->seat.DrawnTurnId() == t;
  const bool taken = p->Count_Melds(t) > 0;
  // When this turn id is also the seat's drawn turn id, the meld may hold no pile card; once the
  // seat has a meld from this turn, no meld card may also lie in the pile.
  if (drawn && in_pile > 0) return false;
  if (taken && cards->Count_Common(&spile) > 0) return false;
  // From the hand alone only once the turn has begun with a draw or a take, unless this
  // is a dark-knock attempt (its first meld from the hand begins the turn).
  if (in_pile == 0 && !drawn && !taken && staged.variant != kStageKnockDark) return false;
  // Add_Meld may give null; nothing has been moved yet at that point.
  GameVXCardDeck* meld = p->Add_Meld(cards->kind);
  if (!meld) return false;
  // For the turn's first meld that uses the pile, Move_From moves the pile from index `lowest`
  // into the hand, so Move_Matching can then take every meld card out of the hand.
  if (!taken && lowest >= 0) GameVXCardDeck::Move_From(&p->hand, lowest, &spile);
  p->hand.Move_Matching(cards, meld);
  p->hand.Set_All_In_Hand(1);
  // The meld and its cards carry the turn id and are flagged fresh and out of the hand; then the
  // staged pickup is emptied and every selection cleared.
  meld->turn_mark = t;
  meld->Stamp_Owner(seat);
  for (int i = 0; i < meld->count; ++i) {
    meld->cards[i]->turn_mark = t;
    meld->cards[i]->in_hand = 0;
    meld->cards[i]->fresh = 1;
    meld->cards[i]->selected = 0;
  }
  p->pickup.Clear(true);
  p->hand.Clear_Selection();
  spile.Clear_Selection();
  return true;
}

// Attaches hand cards to a meld of `target_seat`, which may be another seat. The attaching seat
// needs a meld of its own unless this is a dark-knock attempt, the cards must fit the meld by
// Check_Meld_With, and each card must be a pack code in the hand.
bool TableModel::Stage_Attach(const GameVXCardDeck* cards, int meld_index, int seat, int target_seat) {
  GameVXPlayer* p = staged.Player(seat);
  GameVXPlayer* u = staged.Player(target_seat);
  if (!p || !u || !cards || cards->count < 1 || meld_index < 0 || meld_index >= u->meld_count) return false;
  GameVXCardDeck* meld = u->melds[meld_index];
  if (!meld) return false;
  if (p->meld_count == 0 && staged.variant != kStageKnockDark) return false;
  if (!GameVXCardDeck::Check_Meld_With(cards, meld)) return false;
  for (int i = 0; i < cards->count; ++i) {
    const VXType_card* c = cards->cards[i];
    if (!c || !IsPackCode(c->code) || !Deck_Has(p->hand, c->code)) return false;
  }
  // The turn has begun (a draw or a take) unless this is a dark-knock attempt, and a card
  // stays to be thrown.
  const int32_t t = p->seat.TurnId();
  if (staged.variant != kStageKnockDark && p->seat.DrawnTurnId() != t && p->Count_Melds(t) == 0) return false;
  // One hand card must remain to be thrown: with 3 in hand, attaching 2 passes and attaching 3
  // fails.
  if (p->hand.count - cards->count < 1) return false;
  const uint32_t now = GetTickMs();
  // Collect the records first: `cards` may share records with the hand.
  VXType_card* moving[GameVXCardDeck::kCapacity] = {};
  int n = 0;
  for (int i = 0; i < cards->count; ++i) {
    const int at = p->hand.Index_Of(cards->cards[i]->code);
    // A code already taken out for an earlier entry of `cards` is not found again and is skipped,
    // so each hand record moves at most once.
    if (at < 0) continue;
    moving[n++] = p->hand.cards[at];
    p->hand.Remove_At(at);
  }
  for (int i = 0; i < n; ++i) {
    VXType_card* c = moving[i];
    c->anim_time = now;
    c->turn_mark = t;
    c->owner_seat = seat;
    c->in_hand = 0;
    c->fresh = 1;
    c->selected = 0;
    // A card the meld refuses is deleted, as it has already left the hand.
    if (!meld->Add_Card(c)) delete c;
  }
  p->pickup.Clear(true);
  p->hand.Clear_Selection();
  staged.pile.Clear_Selection();
  return true;
}

// Throws a hand card onto the end of the staged pile. The turn must have begun (a draw recorded
// for this turn id or a meld from it), and only the last hand card may go: with two or more in
// hand the throw is refused, picked-up cards not counted.
bool TableModel::Stage_Throw(int32_t code, int seat) {
  GameVXPlayer* p = staged.Player(seat);
  if (!p || !IsPackCode(code)) return false;
  const int at = p->hand.Index_Of(code);
  if (at < 0) return false;
  const int32_t t = p->seat.TurnId();
  if (p->seat.DrawnTurnId() != t && p->Count_Melds(t) == 0) return false;
  if (p->hand.count >= 2) return false;
  VXType_card* c = p->hand.cards[at];
  p->hand.Remove_At(at);
  c->fresh = 1;
  // The time stamp starts the view's glow on the thrown card.
  c->anim_time = GetTickMs();
  c->turn_mark = t;
  c->owner_seat = seat;
  c->in_hand = 0;
  c->selected = 0;
  if (!staged.pile.Add_Card(c)) delete c;
  p->pickup.Clear(true);
  p->hand.Clear_Selection();
  staged.pile.Clear_Selection();
  return true;
}
