#include "Bot.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace tsrv {

namespace {

// Cards as bits of the pack (bit `code`): a hand or a pool looked at without copying it.
using CardBits = uint64_t;

CardBits BitsOf(const std::vector<int>& cards) {
  CardBits b = 0;
  for (int c : cards)
    if (IsCard(c)) b |= CardBits{1} << c;
  return b;
}

// A meld being chosen, on the stack.
struct MeldPick {
  int cards[13];
  int n = 0;
  int points = 0;
  int kind = 0;
  bool Better(const MeldPick& o) const { return n != o.n ? n > o.n : points > o.points; }
  std::vector<int> Codes() const { return std::vector<int>(cards, cards + n); }
};

// Best run through `must` (or any run when must is -1) and best set, from `have`:
// largest, then most points; n 0 when there is none.
MeldPick BestMeldIn(CardBits have, int must) {
  MeldPick best, cur;
  auto has = [&](int code) { return (have >> code & 1u) != 0; };
  // Sets.
  for (int r = 0; r < 13; ++r) {
    if (must >= 0 && Rank(must) != r) continue;
    cur.n = 0;
    cur.points = 0;
    cur.kind = kKindSet;
    for (int su = 0; su < 4; ++su)
      if (has(su * 13 + r)) {
        cur.cards[cur.n++] = su * 13 + r;
        cur.points += CardPoints(su * 13 + r);
      }
    if (cur.n >= 3 && (best.n == 0 || cur.Better(best))) best = cur;
  }
  // Runs: maximal stretches of one suit.
  for (int su = 0; su < 4; ++su) {
    if (must >= 0 && Suit(must) != su) continue;
    int r = 0;
    while (r < 13) {
      if (!has(su * 13 + r)) {
        ++r;
        continue;
      }
      int start = r;
      while (r < 13 && has(su * 13 + r)) ++r;
      if (r - start < 3) continue;
      if (must >= 0 && (Rank(must) < start || Rank(must) >= r)) continue;
      cur.n = 0;
      cur.points = 0;
      cur.kind = kKindRun;
      for (int k = start; k < r; ++k) {
        cur.cards[cur.n++] = su * 13 + k;
        cur.points += CardPoints(su * 13 + k);
      }
      if (best.n == 0 || cur.Better(best)) best = cur;
    }
  }
  return best;
}

std::vector<int> BestMeldWith(const std::vector<int>& cards, int must, int* kind) {
  const MeldPick m = BestMeldIn(BitsOf(cards), must);
  if (kind) *kind = m.n ? m.kind : 0;
  return m.Codes();
}

// Whether `code` can be attached to a meld on the table (the first it fits, by seat and
// meld), checked in place.
bool FitsTable(const Game& g, int code, int* tseat, int* tindex) {
  int all[14];
  for (int s = 0; s < kMaxSeats; ++s) {
    if (!(g.seats_mask() & (1u << s))) continue;
    const auto& melds = g.seat(s).melds;
    for (size_t i = 0; i < melds.size(); ++i) {
      const auto& cards = melds[i].cards;
      if (cards.size() >= 13) continue;
      size_t n = 0;
      for (const auto& c : cards) all[n++] = c.code;
      all[n++] = code;
      if (IsValidMeld(all, n, melds[i].kind)) {
        if (tseat) *tseat = s;
        if (tindex) *tindex = static_cast<int>(i);
        return true;
      }
    }
  }
  return false;
}

// Whether the whole hand can go down this turn, leaving exactly one card to throw, using
// melds from the hand and attachments to the table. Fills the first step when it can.
bool CanGoOut(const Game& g, int seat, BotMove* first) {
  // The hand as bits: taken apart without copying it.
  CardBits hand = BitsOf(g.seat(seat).hand);
  auto count = [&] { return __builtin_popcountll(hand); };
  bool have_first = false;
  for (;;) {
    const MeldPick m = BestMeldIn(hand, -1);
    if (m.n == 0 || m.n >= count()) break;
    if (!have_first) {
      first->action = BotMove::kDown;
      first->cards.assign(m.cards, m.cards + m.n);
      first->kind = m.kind;
      first->knock_flag = true;
      have_first = true;
    }
    for (int i = 0; i < m.n; ++i) hand &= ~(CardBits{1} << m.cards[i]);
  }
  bool progress = true;
  while (progress && count() > 1) {
    progress = false;
    for (int c : g.seat(seat).hand) {  // in the hand's order
      if (!IsCard(c) || !(hand >> c & 1u)) continue;
      int ts, ti;
      if (FitsTable(g, c, &ts, &ti)) {
        if (!have_first) {
          first->action = BotMove::kAttach;
          first->cards.assign(1, c);
          first->target_seat = ts;
          first->meld_index = ti;
          first->knock_flag = true;
          have_first = true;
        }
        hand &= ~(CardBits{1} << c);
        progress = true;
        break;
      }
    }
  }
  return count() == 1 && have_first;
}

}  // namespace

std::vector<int> FindMeld(const std::vector<int>& cards, int* kind) {
  return BestMeldWith(cards, -1, kind);
}

int CardUsefulness(const std::vector<int>& hand, int code) {
  int u = 0;
  for (int c : hand) {
    if (c == code || !IsCard(c)) continue;
    if (Rank(c) == Rank(code)) u += 3;
    if (Suit(c) == Suit(code)) {
      int d = std::abs(Rank(c) - Rank(code));
      if (d == 1) u += 3;
      else if (d == 2) u += 1;
    }
  }
  if (code == kSpecialClub2 || code == kSpecialSpadeQ) u += 4;  // worth keeping for a meld
  return u;
}

namespace {

// Starts `mv` afresh, keeping its card list's storage for the next move.
void Clear(BotMove& mv) {
  mv.action = BotMove::kDraw;
  mv.cards.clear();
  mv.kind = 0;
  mv.target_seat = -1;
  mv.meld_index = -1;
  mv.knock_flag = false;
}

void ChooseNormal(const Game& g, int seat, BotMove& mv) {
  Clear(mv);
  const SeatPlay& p = g.seat(seat);
  const CardBits hand_bits = BitsOf(p.hand);
  if (!g.HasActed(seat)) {
    // A pile card that makes a meld with the hand right away, nearest the top first.
    const auto& pile = g.pile();
    for (int i = static_cast<int>(pile.size()) - 1; i >= 0; --i) {
      int taken = static_cast<int>(pile.size()) - i;
      if (taken > 6) break;  // do not swallow a long pile
      const int code = pile[i].code;
      if (!IsCard(code)) continue;
      const MeldPick m = BestMeldIn(hand_bits | CardBits{1} << code, code);
      if (m.n == 0) continue;
      int left = static_cast<int>(p.hand.size()) + taken - m.n;
      if (left < 1) continue;
      mv.action = BotMove::kDown;
      mv.cards.assign(m.cards, m.cards + m.n);
      mv.kind = m.kind;
      return;
    }
    if (g.stock_left() > 0) {
      mv.action = BotMove::kDraw;
      return;
    }
  }
  if (g.HasActed(seat)) {
    if (p.melds.empty()) {
      if (CanGoOut(g, seat, &mv)) return;
      Clear(mv);
    } else {
      const MeldPick m = BestMeldIn(hand_bits, -1);
      if (m.n > 0 && static_cast<size_t>(m.n) < p.hand.size()) {
        mv.action = BotMove::kDown;
        mv.cards.assign(m.cards, m.cards + m.n);
        mv.kind = m.kind;
        return;
      }
      if (p.hand.size() > 1) {
        for (int c : p.hand) {
          int ts, ti;
          if (FitsTable(g, c, &ts, &ti)) {
            mv.action = BotMove::kAttach;
            mv.cards.assign(1, c);
            mv.target_seat = ts;
            mv.meld_index = ti;
            return;
          }
        }
      }
    }
  }
  // Throw the least useful card; among equals the one worth most points (less to lose),
  // and prefer not to hand the next player a card that fits the table.
  int best = -1, best_score = 0;
  for (int c : p.hand) {
    int score = CardUsefulness(p.hand, c) * 100 - CardPoints(c);
    if (FitsTable(g, c, nullptr, nullptr)) score += 250;
    if (c == g.mission_card()) score += 400;
    if (best < 0 || score < best_score) {
      best = c;
      best_score = score;
    }
  }
  mv.action = BotMove::kThrow;
  mv.cards.assign(1, best);
}

}  // namespace

BotMove ChooseMove(const Game& g, int seat) {
  BotMove mv;
  ChooseMove(g, seat, &mv);
  return mv;
}

void ChooseMove(const Game& g, int seat, BotMove* out) {
  if (g.forced_seat() != seat) {
    ChooseNormal(g, seat, *out);
    return;
  }
  // The last turn (rare: once a round at most): play the usual moves on a copy; when they
  // end with the last card thrown, make the first of them, else end the round.
  Clear(*out);
  out->action = BotMove::kEnd;
  Game sim = g;
  BotMove first, mv;
  bool have_first = false;
  for (int step = 0; step < 64 && sim.running(); ++step) {
    ChooseNormal(sim, seat, mv);
    if (mv.action == BotMove::kDraw) return;  // cannot happen: the stock is empty
    if (mv.action == BotMove::kThrow && sim.seat(seat).hand.size() != 1) return;
    if (sim.Apply(seat, mv, nullptr) != MoveError::kNone) return;
    if (!have_first) {
      first = mv;
      have_first = true;
    }
    if (mv.action == BotMove::kThrow) {
      *out = first;
      return;
    }
  }
}

}  // namespace tsrv
