// Knock mode's staged copy: moves change the copy only, the table stays as the server
// said, dropping the copy leaves the table exactly as it was, and each staging rule
// refuses what the server would refuse without touching the copy.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "unit/table/TableReplay.h"

namespace {

using table_testing::AppendDeck;
using table_testing::Picture;

// Pack code from suit and rank, 13 per suit: C(2, 1) is 27 and C(3, 7) is 46; the tests use 52 for
// a face-down card.
constexpr int C(int suit, int rank) { return suit * 13 + rank; }

// Here a card the deck refuses is deleted and nullptr is returned; Meld dereferences the result
// unchecked, so its codes must be accepted.
VXType_card* AddCard(GameVXCardDeck& d, int code, int in_hand) {
  auto* c = new VXType_card();
  c->code = code;
  c->in_hand = in_hand;
  if (!d.Add_Card(c)) {
    delete c;
    return nullptr;
  }
  return c;
}

// The staged copy as text (pile, then each seat's hand, picked-up cards and melds).
std::string StagedPicture(const TableModel& m) {
  // Unlike Picture, this reads only the staged copy, so a refusal can be checked on the copy
  // itself.
  std::string s = "active " + std::to_string(m.staged.active) + " pile ";
  AppendDeck(s, m.staged.pile);
  for (int seat = 0; seat < TableModel::kSeats; ++seat) {
    const GameVXPlayer* p = m.staged.players[seat];
    if (!p) continue;
    s += "\nseat " + std::to_string(seat) + " hand ";
    AppendDeck(s, p->hand);
    s += " pickup ";
    AppendDeck(s, p->pickup);
    for (int k = 0; k < p->meld_count; ++k) {
      s += " meld ";
      AppendDeck(s, *p->melds[k]);
    }
  }
  return s;
}

class TableStaged : public testing::Test {
 protected:
  // The own seat 0 in its turn 5 holding `hand`; seat 1 with a laid set of sevens.
  void Build(std::initializer_list<int> hand, std::initializer_list<int> pile, bool drew, bool own_meld) {
    // Turn id 5 with drawn turn id 5 when drew is set and 4 otherwise, so drew says whether seat 0
    // drew this turn. own_meld adds a set of rank 12, and seat 1 is at turn id 4.
    model.my_seat = 0;
    model.room.SetTableState(2);
    auto* me = new GameVXPlayer;
    me->seat.SetSeat(0);
    me->seat.SetTurnId(5);
    me->seat.SetDrawnTurnId(drew ? 5 : 4);
    for (int code : hand) AddCard(me->hand, code, 1);
    if (own_meld) Meld(me, GameVXCardDeck::KIND_SET, {C(0, 12), C(1, 12), C(2, 12)});
    model.players[0] = me;
    auto* other = new GameVXPlayer;
    other->seat.SetSeat(1);
    other->seat.SetTurnId(4);
    // Face-down cards: seat 1's count is known but none of its codes.
    for (int i = 0; i < 5; ++i) AddCard(other->hand, 52, 1);
    Meld(other, GameVXCardDeck::KIND_SET, {C(0, 7), C(1, 7), C(2, 7)});
    model.players[1] = other;
    for (int code : pile) AddCard(model.pile, code, 0);
  }
  static void Meld(GameVXPlayer* p, int kind, std::initializer_list<int> codes) {
    GameVXCardDeck* m = p->Add_Meld(kind);
    // Each card is marked as owned by the seat that laid it, which both pictures print as
    // code/owner.
    for (int code : codes) AddCard(*m, code, 0)->owner_seat = p->seat.Seat();
    m->turn_mark = 1;
  }
  // A selection of `codes` (records of its own, as the screen gathers copies).
  struct Cards {
    Cards(int kind, std::initializer_list<int> codes) {
      deck.kind = kind;
      for (int code : codes) AddCard(deck, code, 1);
    }
    ~Cards() { deck.Clear(true); }
    GameVXCardDeck deck;
  };

  TableModel model;
};

TEST_F(TableStaged, StagedMovesChangeOnlyTheCopyAndCancellingLeavesTheTableAsItWas) {
  Build({C(0, 3), C(0, 4), C(0, 5), C(3, 7), C(2, 1)}, {C(3, 11)}, true, false);
  // The fifth card is marked selected and usable so the checks after Stage can show those flags
  // reach the copy.
  model.Player(0)->hand.cards[4]->selected = 1;
  model.Player(0)->hand.cards[4]->usable = 1;
  // The table as it stands before staging; it must stay the same through every staged move and the
  // cancel.
  const std::string table = Picture(model);

  model.Stage(TableModel::kStageKnockDark);
  ASSERT_EQ(model.staged.active, 1);
  ASSERT_NE(model.Staged_Mine(), nullptr);
  EXPECT_NE(model.Staged_Mine(), model.MyPlayer()) << "a copy, not the table's seat";
  EXPECT_EQ(model.Staged_Mine()->hand.cards[4]->selected, 1) << "the selection is carried over";
  EXPECT_EQ(model.Staged_Mine()->hand.cards[4]->usable, 1);
  EXPECT_EQ(model.staged.pile.count, 1);

  Cards run(GameVXCardDeck::KIND_RUN, {C(0, 3), C(0, 4), C(0, 5)});
  // A run of suit 0, ranks 3 to 5, from the hand.
  ASSERT_TRUE(model.Stage_Down(&run.deck, 0));
  Cards seven(GameVXCardDeck::KIND_PLAIN, {C(3, 7)});
  // C(3, 7) goes onto seat 1's set of sevens, which then holds 4 cards.
  ASSERT_TRUE(model.Stage_Attach(&seven.deck, 0, 0, 1));
  ASSERT_TRUE(model.Stage_Throw(C(2, 1), 0));
  // Five cards minus three laid, one attached and one thrown leaves 0; the staged pile grows from
  // 1 to 2.
  EXPECT_EQ(model.Staged_Cards_Left(), 0);
  EXPECT_EQ(model.Staged_Mine()->meld_count, 1);
  EXPECT_EQ(model.staged.players[1]->melds[0]->count, 4);
  EXPECT_EQ(model.staged.pile.count, 2);
  EXPECT_EQ(Picture(model), table) << "the table is what the server said, whatever was staged";
  char why[160] = {};
  EXPECT_TRUE(model.Check_Invariants(why, sizeof(why))) << why;

  // Cancelled: the copy goes, the table is as before the knock.
  model.Unstage();
  EXPECT_EQ(model.staged.active, 0);
  EXPECT_EQ(model.Staged_Mine(), nullptr);
  EXPECT_EQ(model.staged.pile.count, 0);
  EXPECT_EQ(Picture(model), table);

  // Staged again: a fresh copy of the table, none of the dropped moves in it.
  model.Stage(TableModel::kStageForced);
  // Back to five cards and no meld: nothing from the cancelled staging survives.
  EXPECT_EQ(model.Staged_Cards_Left(), 5);
  EXPECT_EQ(model.Staged_Mine()->meld_count, 0);
  EXPECT_EQ(model.staged.variant, TableModel::kStageForced);
  // A reset of the table ends staging too.
  model.Reset(3);
  EXPECT_EQ(model.staged.active, 0);
  EXPECT_EQ(model.staged.Player(1), nullptr);
}

// One staged move on a fresh copy: accepted or refused, and a refusal leaves the copy as
// it was.
struct StageCase {
  const char* what;
  int variant;
  std::vector<int> hand;
  std::vector<int> pile;
  bool drew;
  bool own_meld;
  enum Move { kDown, kAttach, kThrow } move;
  int kind;                // of the meld laid
  // A throw uses only the first code.
  std::vector<int> cards;  // laid or attached; the thrown card
  bool accepted;
};

// Each case names one rule; hand, pile, drew and own_meld build the table, and accepted says
// whether the staging call must succeed. For example, the forced knock refuses a first meld from
// the hand alone but accepts one with a pile card before the draw. The dark knock accepts a first
// meld from the hand with no draw.
const StageCase kStageCases[] = {
    {"forced knock: a first meld from the hand alone", TableModel::kStageForced,
     {C(0, 3), C(0, 4), C(0, 5), C(2, 1)}, {C(3, 11)}, true, false, StageCase::kDown, GameVXCardDeck::KIND_RUN,
     {C(0, 3), C(0, 4), C(0, 5)}, false},
    {"forced knock: a first meld with a pile card before a draw", TableModel::kStageForced,
     {C(0, 3), C(0, 4), C(2, 1)}, {C(0, 5)}, false, false, StageCase::kDown, GameVXCardDeck::KIND_RUN,
     {C(0, 3), C(0, 4), C(0, 5)}, true},
    {"a pile card after the draw", TableModel::kStageForced, {C(0, 3), C(0, 4), C(2, 1)}, {C(0, 5)}, true, true,
     StageCase::kDown, GameVXCardDeck::KIND_RUN, {C(0, 3), C(0, 4), C(0, 5)}, false},
    {"dark knock: the first meld from the hand begins the turn", TableModel::kStageKnockDark,
     {C(0, 3), C(0, 4), C(0, 5), C(2, 1)}, {}, false, false, StageCase::kDown, GameVXCardDeck::KIND_RUN,
     {C(0, 3), C(0, 4), C(0, 5)}, true},
    {"a meld that is neither a run nor a set", TableModel::kStageKnockDark, {C(0, 3), C(0, 4), C(1, 6), C(2, 1)},
     {}, true, false, StageCase::kDown, GameVXCardDeck::KIND_RUN, {C(0, 3), C(0, 4), C(1, 6)}, false},
    {"dark knock: an attachment before any meld", TableModel::kStageKnockDark, {C(3, 7), C(2, 1)}, {}, false,
     false, StageCase::kAttach, GameVXCardDeck::KIND_PLAIN, {C(3, 7)}, true},
    {"forced knock: an attachment before any meld", TableModel::kStageForced, {C(3, 7), C(2, 1)}, {}, true, false,
     StageCase::kAttach, GameVXCardDeck::KIND_PLAIN, {C(3, 7)}, false},
    {"an attachment that would leave nothing to throw", TableModel::kStageForced, {C(3, 7)}, {}, true, true,
     StageCase::kAttach, GameVXCardDeck::KIND_PLAIN, {C(3, 7)}, false},
    {"a card that does not fit the meld", TableModel::kStageForced, {C(3, 8), C(2, 1)}, {}, true, true,
     StageCase::kAttach, GameVXCardDeck::KIND_PLAIN, {C(3, 8)}, false},
    {"the last card thrown after a draw", TableModel::kStageForced, {C(2, 1)}, {C(3, 11)}, true, false,
     StageCase::kThrow, 0, {C(2, 1)}, true},
    {"a throw with two cards left", TableModel::kStageForced, {C(2, 1), C(2, 2)}, {}, true, false,
     StageCase::kThrow, 0, {C(2, 1)}, false},
    {"a throw before the turn began", TableModel::kStageForced, {C(2, 1)}, {}, false, false, StageCase::kThrow, 0,
     {C(2, 1)}, false},
    {"a card the hand does not hold", TableModel::kStageForced, {C(2, 1)}, {}, true, false, StageCase::kThrow, 0,
     {C(2, 2)}, false},
};

TEST_F(TableStaged, EachStagingRuleAcceptsOrRefusesWithoutTouchingTheCopy) {
  for (const StageCase& c : kStageCases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a reset model with an emptied pile, so nothing from the previous case
    // remains.
    model.Reset(8);
    model.pile.Clear(true);
    GameVXPlayer* me = nullptr;
    {
      // Build takes initializer lists; the cases keep vectors.
      model.my_seat = 0;
      Build({}, {}, c.drew, c.own_meld);
      me = model.Player(0);
      for (int code : c.hand) AddCard(me->hand, code, 1);
      for (int code : c.pile) AddCard(model.pile, code, 0);
    }
    const std::string table = Picture(model);
    // The copy is taken only after the hand and pile cards from the vectors are added.
    model.Stage(c.variant);
    const std::string before = StagedPicture(model);
    bool ok = false;
    if (c.move == StageCase::kThrow) {
      ok = model.Stage_Throw(c.cards[0], 0);
    } else {
      // The selection is a local deck with its own records, cleared with Clear(true) once the call
      // returns, accepted or not.
      GameVXCardDeck cards;
      cards.kind = c.kind;
      for (int code : c.cards) AddCard(cards, code, 1);
      // Attaches always target seat 1's meld 0, the set of sevens, with the same arguments as the
      // first test.
      ok = c.move == StageCase::kDown ? model.Stage_Down(&cards, 0) : model.Stage_Attach(&cards, 0, 0, 1);
      cards.Clear(true);
    }
    EXPECT_EQ(ok, c.accepted);
    if (ok) {
      // An accepted move must show in the copy; a refused one must leave its text identical.
      EXPECT_NE(StagedPicture(model), before);
    } else {
      EXPECT_EQ(StagedPicture(model), before) << "a refused move changes nothing";
    }
    // Whatever the staging call did, the table itself is unchanged.
    EXPECT_EQ(Picture(model), table);
    // Unstaged before the next case's Reset and Build.
    model.Unstage();
  }
}

}  // namespace
