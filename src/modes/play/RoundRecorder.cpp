#include "modes/play/RoundRecorder.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "framework/Log.h"
#include "net/messages/VXType_user_info.h"

using round_history::kHiddenCard;
using round_history::MoveKind;
using round_history::Round;
using round_history::RoundEnd;

namespace {

// A code as the record keeps it: a pack card, else hidden.
int8_t Kept(int32_t code) { return static_cast<int8_t>(IsPackCode(code) ? code : kHiddenCard); }

std::vector<int8_t> Codes(const GameVXCardDeck& deck) {
  std::vector<int8_t> out;
  for (int i = 0; i < deck.count && i < GameVXCardDeck::kCapacity; ++i)
    if (const VXType_card* c = deck.cards[i]) out.push_back(Kept(c->code));
  return out;
}

const GameVXCardDeck* Meld(const TableModel& model, int seat, int index) {
  const GameVXPlayer* p = model.Player(seat);
  if (!p || index < 0 || index >= p->meld_count || index >= GameVXPlayer::kMaxMelds) return nullptr;
  return p->melds[index];
}

}  // namespace

bool RoundRecorder::Dealt(int seat) const {
  return seat >= 0 && seat < round_history::kSeats && m_round.seats[seat].present;
}

bool RoundRecorder::InRound(int seat) const { return m_open && Dealt(seat); }

void RoundRecorder::Add(MoveKind kind, int seat, std::vector<int8_t> cards, int target_seat, int target_meld) {
  if (!InRound(seat) || static_cast<int>(m_round.moves.size()) >= round_history::kMaxMoves) return;
  round_history::Move m;
  m.kind = kind;
  m.seat = static_cast<int8_t>(seat);
  m.target_seat = static_cast<int8_t>(target_seat);
  m.target_meld = static_cast<int8_t>(target_meld < 127 ? target_meld : -1);
  m.cards = std::move(cards);
  m_round.moves.push_back(std::move(m));
}

void RoundRecorder::Begin(const TableModel& model) {
  if (m_open) Finish(RoundEnd::kCut);
  m_round = Round();
  m_over = false;
  m_turn_seat = model.turn.TurnSeat();
  m_round.time = m_clock ? m_clock() : static_cast<int64_t>(std::time(nullptr));
  m_round.table = model.room.TableNumber();
  m_round.stake = model.room.Stake();
  m_round.tournament = model.In_Tournament() ? model.tournament.TournamentId() : 0;
  m_round.own_seat = static_cast<int8_t>(model.my_seat);
  m_round.mission_card = static_cast<int8_t>(IsPackCode(model.mission_card) ? model.mission_card : -1);
  m_round.pile = Codes(model.pile);
  for (int s = 0; s < round_history::kSeats; ++s) {
    const GameVXPlayer* p = model.Player(s);
    round_history::Seat& seat = m_round.seats[s];
    if (!p) continue;
    seat.present = true;
    const char* nick = reinterpret_cast<const char*>(p->profile + kUserNickname);
    seat.name.assign(nick, strnlen(nick, round_history::kNameBytes));
    for (char& c : seat.name)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    // Another seat's hand is kept as its count alone, whatever the model holds.
    seat.dealt = Codes(p->hand);
    if (s != model.my_seat)
      for (int8_t& c : seat.dealt) c = static_cast<int8_t>(kHiddenCard);
  }
  // A round without the own seat is not this player's: nothing is recorded.
  m_open = Dealt(model.my_seat);
  if (m_open)
    Log(LOG_TRACE, "RoundRecorder| round dealt at table %d: own seat %d, hand %s", m_round.table, model.my_seat,
        round_history::CardsText(m_round.seats[model.my_seat].dealt).c_str());
}

void RoundRecorder::Finish(RoundEnd end) {
  if (!m_open) return;
  m_open = false;
  m_round.end = end;
  Log(LOG_TRACE, "RoundRecorder| round at table %d %s: %zu moves, own chips %lld", m_round.table,
      end == RoundEnd::kCut ? "cut" : "ended", m_round.moves.size(), static_cast<long long>(m_round.OwnChips()));
  if (m_sink) m_sink(m_round);
}

void RoundRecorder::Remember(const TableModel& model) {
  m_pile = Codes(model.pile);
  for (int s = 0; s < TableModel::kSeats; ++s)
    for (int k = 0; k < GameVXPlayer::kMaxMelds; ++k) {
      const GameVXCardDeck* meld = Meld(model, s, k);
      if (meld) {
        m_melds[s][k] = Codes(*meld);
      } else {
        m_melds[s][k].clear();
      }
    }
}

void RoundRecorder::OnTableChanges(const TableModel& model, const TableChanges& changes) {
  if (changes.Has(TableChangeKind::kRoundStarted)) {
    Begin(model);
    Remember(model);
    return;
  }
  for (const TableChange& c : changes) {
    if (!m_open) break;
    switch (c.kind) {
      case TableChangeKind::kCardDrawn: {
        const int32_t code = c.card ? c.card->code : kHiddenCard;
        Add(MoveKind::kDraw, c.seat, {c.seat == m_round.own_seat ? Kept(code) : static_cast<int8_t>(kHiddenCard)});
        break;
      }
      case TableChangeKind::kMeldLaid: {
        // Cards that left the pile with this meld were taken from it first: the top of
        // the pile as it was, down to the lowest card taken.
        const size_t now = static_cast<size_t>(model.pile.count > 0 ? model.pile.count : 0);
        if (now < m_pile.size())
          Add(MoveKind::kTake, c.seat, std::vector<int8_t>(m_pile.begin() + static_cast<long>(now), m_pile.end()));
        if (const GameVXCardDeck* meld = Meld(model, c.seat, c.a)) Add(MoveKind::kMeld, c.seat, Codes(*meld));
        break;
      }
      case TableChangeKind::kCardsAttached: {
        const int target = c.a, index = c.b;
        const GameVXCardDeck* meld = Meld(model, target, index);
        if (meld && index < GameVXPlayer::kMaxMelds) {
          // The meld keeps its cards in order: the attached ones are those it did not hold.
          std::vector<int8_t> added = Codes(*meld);
          for (int8_t had : m_melds[target][index]) {
            auto it = std::find(added.begin(), added.end(), had);
            if (it != added.end()) added.erase(it);
          }
          Add(MoveKind::kAttach, c.seat, std::move(added), target, index);
        }
        break;
      }
      case TableChangeKind::kCardThrown: {
        const int32_t code = c.card ? c.card->code
                                    : (model.pile.count > 0 && model.pile.cards[model.pile.count - 1]
                                           ? model.pile.cards[model.pile.count - 1]->code
                                           : kHiddenCard);
        MoveKind kind = MoveKind::kThrow;
        if (c.a != 0) {
          const int32_t end_kind = model.last_throw.end_kind;
          kind = end_kind == 1 || end_kind == 3 ? MoveKind::kKnockDark : MoveKind::kKnock;
          m_over = true;
        }
        Add(kind, c.seat, {Kept(code)});
        break;
      }
      case TableChangeKind::kTurnStarted: m_turn_seat = c.seat; break;
      case TableChangeKind::kMoveEnded:
        // Accepted only from the last turn's seat: the stock is out and the round ends.
        // The event may not name the seat: it is the seat whose turn it was.
        Add(MoveKind::kEnd, InRound(c.seat) ? c.seat : m_turn_seat, {});
        m_over = true;
        break;
      case TableChangeKind::kTableReplaced:
        // The hands shown when the round ends; a resync in the middle of a round shows
        // nothing new (another seat's cards stay hidden).
        if (c.a == 2 && m_over) {
          for (int s = 0; s < round_history::kSeats; ++s) {
            const GameVXPlayer* p = model.Player(s);
            if (!InRound(s) || !p) continue;
            m_round.seats[s].shown = Codes(p->hand);
            m_round.seats[s].shown_at_end = true;
          }
        }
        break;
      case TableChangeKind::kResult: {
        m_round.winner = static_cast<int8_t>(c.seat >= 0 && c.seat < round_history::kSeats ? c.seat : -1);
        m_round.end_kind = static_cast<int8_t>(
            model.last_throw.active && model.last_throw.end_kind >= 0 && model.last_throw.end_kind <= 3
                ? model.last_throw.end_kind
                : -1);
        for (int s = 0; s < round_history::kSeats; ++s) {
          const GameVXPlayer* p = model.Player(s);
          if (!InRound(s) || !p) continue;
          round_history::Seat& seat = m_round.seats[s];
          seat.chips = p->seat.Settlement();
          seat.plus_points = p->seat.PlusPoints();
          seat.minus_points = p->seat.MinusPoints();
          seat.total = model.result_total[s];
        }
        Finish(RoundEnd::kResult);
        break;
      }
      default: break;
    }
  }
  Remember(model);
}

void RoundRecorder::BeforeTableReset(const TableModel&) {
  // The table is being left or entered again: a round without its result is cut.
  Finish(RoundEnd::kCut);
}
