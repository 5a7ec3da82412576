// Packets that contradict the table: the model stays exactly as it was and says so.
// The table is a recorded one (two seats, the own seat 0 with its hand, seat 1 with
// eleven face-down cards, one card on the pile) at the start of the round.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "net/messages/VXPlayerAction.h"
#include "net/messages/VXProtocolTable.h"
#include "net/messages/VXTableMessages.h"
#include "unit/table/TableReplay.h"

namespace {

using table_testing::LoadFixture;
using table_testing::Picture;

// Each test gets a fresh fixture, so a test that edits the model directly affects only itself.
// SetUp enters the room from the recorded entry packet and applies packets 1 to 3. It then asserts
// what the cases lean on: own seat 0, seat 1 taken, seat 2 empty, one pile card, and invariants
// holding.
class TableHostile : public testing::Test {
 protected:
  void SetUp() override {
    packets = LoadFixture("last_turn_end.bin");
    // Index 0 is the room entry and 1 to 3 are applied below; an empty vector from a missing or
    // cut-short fixture fails here instead of indexing past the end.
    ASSERT_GE(packets.size(), 4u);
    VXMsg_room_enter_reply reply;
    ASSERT_TRUE(reply.Read(*packets[0]));
    // The account field is copied 30 bytes into a zeroed 31-byte buffer, so the id is terminated
    // even when all 30 bytes are used.
    char id[31] = {};
    std::memcpy(id, reply.user_info, 30);
    model.SetOwnAccount(id);
    model.Enter(reply.room, 0);
    // The table, the deal and the first turn.
    for (size_t i = 1; i < 4; ++i) {
      TableChanges changes;
      model.Apply(*packets[i], &changes);
    }
    ASSERT_EQ(model.my_seat, 0);
    ASSERT_NE(model.Player(1), nullptr);
    ASSERT_EQ(model.Player(2), nullptr);
    ASSERT_EQ(model.pile.count, 1);
    char why[160] = {};
    ASSERT_TRUE(model.Check_Invariants(why, sizeof(why))) << why;
  }

  // There is no bounds check: i must be below the own hand's count, and the cases use indexes up
  // to 3.
  int OwnCard(int i) const { return model.Player(0)->hand.cards[i]->code; }
  int PileCard() const { return model.pile.cards[0]->code; }
  // A pack code shown nowhere (held face down or still in the stock).
  int Unseen(int skip = 0) const {
    // Scans codes 0 to 51 and returns the skip-th one that is neither on the pile nor in the own
    // hand. skip-- compares first and then counts down, so Unseen(1) is the second such code. Seat
    // 1's cards are face down, so they count as unseen; -1 comes back if too few qualify.
    for (int code = 0; code < 52; ++code) {
      bool shown = model.pile.Index_Of(code) >= 0 || model.Player(0)->hand.Index_Of(code) >= 0;
      if (!shown && skip-- == 0) return code;
    }
    return -1;
  }

  std::vector<std::unique_ptr<Packet>> packets;
  TableModel model;
};

void AddCard(GameVXCardDeck& d, int code) {
  auto* c = new VXType_card();
  c->code = code;
  d.Add_Card(c);
}

// Builds an accepted action packet with card set to the first code (-1 when there is none) and
// cards holding all codes as a set, so one helper serves draws, throws, melds and attaches;
// stock_taken is fixed at 40.
Packet Move(int action, int seat, std::vector<int> codes, int target_seat = -1, int target_meld = -1) {
  VXMsg_player_action_event ev;
  ev.action = action;
  ev.ok = 1;
  ev.seat = seat;
  ev.stock_taken = 40;
  ev.card.code = codes.empty() ? -1 : codes[0];
  ev.cards.kind = GameVXCardDeck::KIND_SET;
  for (int code : codes) AddCard(ev.cards, code);
  ev.target_seat = target_seat;
  ev.target_meld = target_meld;
  Packet p(VX_PROTOCOL_GAME_PLAYER_ACTION);
  ev.Write(p);
  return p;
}

template <typename Msg>
Packet Build(const Msg& m) {
  Packet p(Msg::kId);
  m.Write(p);
  return p;
}

TEST_F(TableHostile, APacketThatContradictsTheTableChangesNothing) {
  struct Case {
    const char* what;
    std::function<Packet()> packet;
  };
  // Computed once; cases needing two or three distinct unseen codes add Unseen(1) and Unseen(2).
  const int unseen = Unseen();
  // Each case is a function, so OwnCard and Unseen read the model when the case runs; a rejection
  // leaves the model unchanged, so every case sees the table SetUp built.
  const std::vector<Case> cases = {
      {"a draw by an empty seat", [&] { return Move(VX_ACTION_DRAW, 2, {unseen}); }},
      {"a throw by an empty seat", [&] { return Move(VX_ACTION_THROW, 3, {unseen}); }},
      {"a seat outside the table", [&] { return Move(VX_ACTION_THROW, 7, {unseen}); }},
      {"an own draw of a card the own hand already holds", [&] { return Move(VX_ACTION_DRAW, 0, {OwnCard(0)}); }},
      {"an own draw of a face-down card", [&] { return Move(VX_ACTION_DRAW, 0, {52}); }},
      {"an own meld of cards the own hand does not hold",
       [&] { return Move(VX_ACTION_DOWN, 0, {unseen, Unseen(1), Unseen(2)}); }},
      {"another seat's meld of the own seat's cards",
       [&] { return Move(VX_ACTION_DOWN, 1, {OwnCard(0), OwnCard(1), OwnCard(2)}); }},
      {"a meld naming one card twice", [&] { return Move(VX_ACTION_DOWN, 1, {unseen, unseen, Unseen(1)}); }},
      {"an empty meld", [&] { return Move(VX_ACTION_DOWN, 1, {}); }},
      {"a meld naming a face-down card", [&] { return Move(VX_ACTION_DOWN, 1, {52, unseen, Unseen(1)}); }},
      {"an attach to a meld nobody laid", [&] { return Move(VX_ACTION_ATTACH, 1, {unseen}, 0, 0); }},
      {"an attach to an empty seat's meld", [&] { return Move(VX_ACTION_ATTACH, 1, {unseen}, 2, 0); }},
      {"an own throw of the pile's card", [&] { return Move(VX_ACTION_THROW, 0, {PileCard()}); }},
      {"another seat's throw of an own card", [&] { return Move(VX_ACTION_THROW, 1, {OwnCard(3)}); }},
      {"a seat's player parts for an empty seat",
       [&] {
         VXMsg_table_player m;
         m.mode = 1;
         m.seat = 3;
         return Build(m);
       }},
      {"a ready for an empty seat",
       [&] {
         VXMsg_game_ready_event m;
         m.seat = 2;
         return Build(m);
       }},
      {"an item thrown from an empty seat",
       [&] {
         VXMsg_table_item_attack m;
         m.seat = 2;
         m.target_seat = 0;
         m.item = 1;
         m.chips = 5;
         return Build(m);
       }},
      {"an item no table has",
       [&] {
         VXMsg_table_item_attack m;
         m.seat = 1;
         m.target_seat = 0;
         m.item = 99;
         m.chips = 5;
         return Build(m);
       }},
      {"a tournament record for a table outside any tournament",
       [&] {
         VXMsg_tournament_table m;
         m.info.SetTournamentId(9);
         return Build(m);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = Picture(model);
    Packet p = c.packet();
    TableChanges changes;
    model.Apply(p, &changes);
    // Exactly one change: a rejected packet reports nothing else, and the rejection's a field must
    // equal the packet's id.
    ASSERT_EQ(changes.Count(), 1);
    EXPECT_EQ(changes.begin()->kind, TableChangeKind::kRejected);
    EXPECT_EQ(changes.begin()->a, p.id);
    // The picture covers seats, decks, raw status bytes and results, so any partial edit shows up
    // as a difference.
    EXPECT_EQ(Picture(model), before);
  }
}

TEST_F(TableHostile, ARejectedMoveNamesTheTableToAskFor) {
  struct Case {
    int action;
    int resync_mode;
  };
  for (const Case c : {Case{VX_ACTION_DRAW, 0}, Case{VX_ACTION_DOWN, 0}, Case{VX_ACTION_ATTACH, 2},
                       Case{VX_ACTION_THROW, 0}}) {
    // Seat 2 is empty, so each action is rejected whatever it names; the check is on b, which must
    // be 2 for an attach and 0 for the other three.
    Packet p = Move(c.action, 2, {Unseen()}, 1, 0);
    TableChanges changes;
    model.Apply(p, &changes);
    const TableChange* r = changes.Find(TableChangeKind::kRejected);
    ASSERT_NE(r, nullptr) << c.action;
    EXPECT_EQ(r->b, c.resync_mode) << c.action;
  }
}

// Another seat lays a meld with the pile's card and two of its face-down cards: the pile
// card is in the meld only, and the seat holds two cards fewer (it took one).
TEST_F(TableHostile, AnotherSeatsMeldWithThePilesCardLeavesNoCopyInItsHand) {
  const int pile_card = PileCard();
  const int held_before = model.Player(1)->hand.count;
  Packet p = Move(VX_ACTION_DOWN, 1, {pile_card, Unseen(), Unseen(1)});
  TableChanges changes;
  model.Apply(p, &changes);
  ASSERT_TRUE(changes.Has(TableChangeKind::kMeldLaid));
  const GameVXPlayer* other = model.Player(1);
  EXPECT_EQ(other->hand.Index_Of(pile_card), -1);
  // Seat 1 held eleven cards: 11 + 1 (the pile card) - 3 laid = 9, which is held_before - 2.
  EXPECT_EQ(other->hand.count, held_before - 2);
  EXPECT_EQ(model.pile.count, 0);
  char why[160] = {};
  EXPECT_TRUE(model.Check_Invariants(why, sizeof(why))) << why;
}

// The checks find a card shown twice and a table holding more cards than the stock gave.
TEST_F(TableHostile, TheInvariantsCatchADuplicateAndTooManyCards) {
  char why[160] = {};
  // The own first card put into seat 1's hand as well makes one code appear twice.
  AddCard(model.Player(1)->hand, OwnCard(0));
  EXPECT_FALSE(model.Check_Invariants(why, sizeof(why)));
  EXPECT_NE(std::string(why).find("shown twice"), std::string::npos) << why;
  // Turning that copy into face-down 52 removes the duplicate; lowering stock_used to 3 then
  // leaves more cards on the table than three draws could supply, so the second failure has its
  // own reason.
  model.Player(1)->hand.cards[model.Player(1)->hand.count - 1]->code = 52;
  model.stock_used = 3;
  EXPECT_FALSE(model.Check_Invariants(why, sizeof(why)));
  EXPECT_NE(std::string(why).find("taken from the stock"), std::string::npos) << why;
}

// A full table whose count for a seat differs from the model's is taken, and reported.
TEST_F(TableHostile, ACountThatDisagreesWithTheServerIsReported) {
  // The record is deleted before Remove_At takes it out, leaving seat 1 with 10 cards against the
  // server's 11.
  delete model.Player(1)->hand.cards[0];
  model.Player(1)->hand.Remove_At(0);
  VXMsg_table_info info;
  info.mode = 2;
  // stock_taken matches the model, so seat 1's count is the only disagreement.
  info.status.stock_taken = model.stock_used;
  info.entry_count = 1;
  info.entries[0].seat = 1;
  info.entries[0].player = std::make_unique<GameVXPlayer>();
  for (int i = 0; i < 11; ++i) AddCard(info.entries[0].player->hand, 52);
  Packet p = Build(info);
  TableChanges changes;
  model.Apply(p, &changes);
  const TableChange* drift = changes.Find(TableChangeKind::kCountDrift);
  ASSERT_NE(drift, nullptr);
  EXPECT_EQ(drift->seat, 1);
  // a carries the model's count before the packet (10), b the server's (11).
  EXPECT_EQ(drift->a, 10);
  EXPECT_EQ(drift->b, 11);
  EXPECT_EQ(model.Player(1)->hand.count, 11) << "the server's word is taken";
}

}  // namespace
