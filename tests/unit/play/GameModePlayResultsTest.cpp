// The server's move results change the table: own and other seats' draws, downs,
// attaches and throws; and the change of room with its two waits on a worker.
#include <gtest/gtest.h>

#include <cstring>

#include "app/GameAfterFrame.h"
#include "unit/play/PlayTestSupport.h"

using namespace play_test;

namespace {

// The helpers fill a result event and a card deck, so each test feeds Result one server answer and
// checks the table after it.
class ResultsTest : public PlayFixture {
 protected:
  // Queued after-frame work is cleared before the fixture's own teardown, so work a test leaves
  // queued, as the room change does, is not carried into the next test.
  void TearDown() override {
    GameAfterFrame::Clear();
    PlayFixture::TearDown();
  }
  // Only action, ok = 1 and seat are set; every other field keeps the value the event was built
  // with, so each test sets just what its case needs.
  static void Event(VXMsg_player_action_event& ev, int action, int seat) {
    ev.action = action;
    ev.ok = 1;
    ev.seat = seat;
  }
  // Codes are appended in the order given, which is the order the tests later compare against.
  static void Cards(GameVXCardDeck& d, int kind, std::initializer_list<int> codes) {
    d.kind = kind;
    for (int code : codes) Add(d, code);
  }
};

TEST_F(ResultsTest, AnOwnDrawIsInTheHandAtOnce) {
  GameVXPlayer* me = Seat(0, {C(0, 1)});
  Pile({C(1, 1), C(1, 2)});
  Lay_Out(play->model.pile, 500, 300);
  // The tap picks one card, the top of the two (the assert shows a pickup of one); the draw result
  // must drop that pick and clear the pile card's selection.
  Tap(*play, 531, 301);  // a pick that the draw abandons
  ASSERT_EQ(me->pickup.count, 1);
  VXMsg_player_action_event ev;
  Event(ev, VX_ACTION_DRAW, 0);
  // The model's stock_used takes this value as it stands, as checked below (31).
  ev.stock_taken = 31;
  ev.card.code = C(2, 2);
  Result(ev);
  EXPECT_EQ(Codes(me->hand), (std::vector<int>{C(0, 1), C(2, 2)}));
  EXPECT_EQ(me->hand.cards[1]->owner_seat, 0);
  // A drawn turn id equal to the current turn id is what marks the turn as begun.
  EXPECT_EQ(me->seat.DrawnTurnId(), me->seat.TurnId());
  EXPECT_EQ(play->model.stock_used, 31);
  EXPECT_EQ(me->pickup.count, 0);
  EXPECT_EQ(play->model.pile.cards[1]->selected, 0);
}

// The pile take: the pile from the taken card up goes to the hand and the meld's cards
// leave it; the picked-up copies go and the attach button opens.
TEST_F(ResultsTest, AnOwnDownFromThePileRefreshesTheButtonsAndTheSelection) {
  GameVXPlayer* me = Seat(0, {C(0, 7), C(1, 7), C(3, 2), C(3, 4)});
  Pile({C(2, 1), C(2, 7), C(1, 12)});
  Lay_Out(play->model.pile, 500, 300);
  // Of the three pile cards the tap picks the top two (pickup count 2), so C(2, 7) is the taken
  // card and C(1, 12) above it goes to the hand.
  Tap(*play, 531, 301);
  ASSERT_EQ(me->pickup.count, 2);
  Select(me->hand, {C(0, 7), C(1, 7)});
  play->OnEvent(&play->btn_down_first);
  ASSERT_EQ(Moves().size(), 1u);
  VXMsg_player_action_event ev;
  Event(ev, VX_ACTION_DOWN, 0);
  Cards(ev.cards, GameVXCardDeck::KIND_SET, {C(2, 7), C(0, 7), C(1, 7)});
  // The mission value is read back from turn.Mission below (75).
  ev.cards.turn_mark = 5;
  ev.mission_value = 75;
  Result(ev);
  EXPECT_EQ(Codes(play->model.pile), (std::vector<int>{C(2, 1)}));
  ASSERT_EQ(me->meld_count, 1);
  EXPECT_EQ(me->melds[0]->count, 3);
  // The hand had four cards: C(0, 7) and C(1, 7) are laid and C(1, 12) joins at the end, so 4 - 2
  // + 1 = 3 cards.
  EXPECT_EQ(Codes(me->hand), (std::vector<int>{C(3, 2), C(3, 4), C(1, 12)}));
  for (int i = 0; i < me->hand.count; ++i) EXPECT_EQ(me->hand.cards[i]->selected, 0);
  EXPECT_EQ(me->pickup.count, 0) << "no picked-up copies left beside the laid cards";
  EXPECT_EQ(play->btn_attach.State() != GLButton::kDisabled, true);
  EXPECT_EQ(play->btn_down_more.m_hidden, 0);
  EXPECT_EQ(play->model.turn.Mission(), 75);
  EXPECT_FALSE(play->RequestPending(VX_PROTOCOL_GAME_PLAYER_ACTION)) << "the answer freed the moves";
  // After the take, Has_Taken counts the turn as begun, so the throw below is sent with no draw.
  EXPECT_EQ(GameModePlay::Has_Taken(me), true);
  // Now a throw is possible.
  Select(me->hand, {C(3, 2)});
  play->OnEvent(&play->btn_throw);
  EXPECT_EQ(Moves().size(), 2u);
}

TEST_F(ResultsTest, AnotherSeatsDownTakesItsHiddenCards) {
  Seat(0, {C(0, 1)});
  GameVXPlayer* other = Seat(2, {52, 52, 52, 52, 52});
  // Seat 1's second counter 3 starts at 0; mission_flags[1] in the result raises it to 1.
  Seat(1, {52})->seat.SetSecondCounter(3, 0);
  Pile({C(1, 1), C(1, 2)});
  VXMsg_player_action_event ev;
  Event(ev, VX_ACTION_DOWN, 2);
  Cards(ev.cards, GameVXCardDeck::KIND_RUN, {C(1, 2), C(1, 3), C(1, 4)});
  ev.mission_flags[1] = 1;
  Result(ev);
  EXPECT_EQ(Codes(play->model.pile), (std::vector<int>{C(1, 1)}));
  ASSERT_EQ(other->meld_count, 1);
  EXPECT_EQ(Codes(*other->melds[0]), (std::vector<int>{C(1, 2), C(1, 3), C(1, 4)}));
  EXPECT_EQ(other->melds[0]->cards[0]->owner_seat, 2);
  // Five cards, plus the one taken from the pile, minus the three laid: 5 + 1 - 3 = 3.
  EXPECT_EQ(other->hand.count, 3);  // five, one from the pile, three laid
  EXPECT_EQ(play->model.players[1]->seat.SecondCounter(3), 1);
}

TEST_F(ResultsTest, AttachesMoveTheCardsIntoTheTargetMeld) {
  GameVXPlayer* me = Seat(0, {C(0, 6), C(2, 1)});
  Drew(me);
  GameVXPlayer* other = Seat(1, {52, 52});
  Meld(other, 2, {C(0, 7), C(0, 8), C(0, 9)});
  Meld(me, 3, {C(3, 3), C(2, 3), C(1, 3)});
  VXMsg_player_action_event ev;
  Event(ev, VX_ACTION_ATTACH, 0);
  ev.target_seat = 1;
  ev.target_meld = 0;
  Cards(ev.cards, GameVXCardDeck::KIND_RUN, {C(0, 6)});
  // The event value 5 raises the attacher's first counter 5 from 0 to 1, checked below.
  ev.event = 5;
  Result(ev);
  // The attached card goes to the front of the run and keeps its owner_seat as the attacher (0),
  // not the meld's owner.
  EXPECT_EQ(Codes(*other->melds[0]), (std::vector<int>{C(0, 6), C(0, 7), C(0, 8), C(0, 9)}));
  EXPECT_EQ(other->melds[0]->cards[0]->owner_seat, 0);
  EXPECT_EQ(Codes(me->hand), (std::vector<int>{C(2, 1)}));
  EXPECT_EQ(me->seat.FirstCounter(5), 1);
  EXPECT_EQ(play->btn_throw_last.m_hidden, 0) << "buttons refreshed: one card left";
  // Another seat's attach onto the own meld.
  VXMsg_player_action_event ev2;
  Event(ev2, VX_ACTION_ATTACH, 1);
  ev2.target_seat = 0;
  ev2.target_meld = 0;
  Cards(ev2.cards, GameVXCardDeck::KIND_SET, {C(0, 3)});
  Result(ev2);
  EXPECT_EQ(me->melds[0]->count, 4);
  // Seat 1 had two cards; attaching one leaves 1.
  EXPECT_EQ(other->hand.count, 1);
  // A meld the client does not have: the cards are asked for again.
  VXMsg_player_action_event ev3;
  Event(ev3, VX_ACTION_ATTACH, 1);
  // Seat 3 has no player, so the client asks for the table; the request's first int32 is 2 here,
  // against 0 when the result's own seat is empty.
  ev3.target_seat = 3;
  ev3.target_meld = 0;
  Cards(ev3.cards, GameVXCardDeck::KIND_SET, {C(1, 1)});
  Result(ev3);
  ASSERT_EQ(Sent(VX_PROTOCOL_TABLE_INFO), 1);
  Packet p = game->sent.back();
  p.read_pos = 0;
  int32_t mode = -1;
  p.ReadInt32(&mode);
  EXPECT_EQ(mode, 2);
}

TEST_F(ResultsTest, ThrowsGoOnTopOfThePileAndARoundEndIsKept) {
  GameVXPlayer* me = Seat(0, {C(0, 6), C(2, 1)});
  GameVXPlayer* other = Seat(3, {52, 52});
  Pile({C(1, 1)});
  VXMsg_player_action_event ev;
  Event(ev, VX_ACTION_THROW, 0);
  ev.card.code = C(2, 1);
  Result(ev);
  EXPECT_EQ(Codes(me->hand), (std::vector<int>{C(0, 6)}));
  ASSERT_EQ(play->model.pile.count, 2);
  EXPECT_EQ(play->model.pile.cards[1]->code, C(2, 1));
  EXPECT_EQ(play->model.pile.cards[1]->owner_seat, 0);
  EXPECT_EQ(play->model.pile.cards[1]->in_hand, 0);
  EXPECT_EQ(play->model.last_throw.active, 0);
  VXMsg_player_action_event end;
  Event(end, VX_ACTION_THROW, 3);
  // With round_end set, last_throw records thrower 3 as revealed; the thrower's first counters 0
  // and 1 and the feeder seat's second counter 6 each rise to 1.
  end.card.code = 49;
  end.round_end = 1;
  end.end_kind = 1;
  end.feeder_seat = 0;
  Result(end);
  EXPECT_EQ(other->hand.count, 1);
  EXPECT_EQ(play->model.pile.cards[2]->code, 49);
  EXPECT_EQ(play->model.last_throw.active, 1);
  EXPECT_EQ(play->model.last_throw.thrower, 3);
  EXPECT_EQ(play->model.last_throw.revealed, 1);
  EXPECT_EQ(other->seat.FirstCounter(0), 1);
  EXPECT_EQ(other->seat.FirstCounter(1), 1);
  EXPECT_EQ(me->seat.SecondCounter(6), 1);
}

// The seat named by the result has no player, so instead of changing the table the client asks for
// it.
TEST_F(ResultsTest, AResultForAnEmptySeatAsksForTheTable) {
  Seat(0, {C(0, 6)});
  VXMsg_player_action_event ev;
  Event(ev, VX_ACTION_DRAW, 2);
  ev.card.code = 52;
  Result(ev);
  ASSERT_EQ(Sent(VX_PROTOCOL_TABLE_INFO), 1);
  Packet p = game->sent.back();
  p.read_pos = 0;
  int32_t mode = -1;
  p.ReadInt32(&mode);
  EXPECT_EQ(mode, 0);
}

// ---- change of room --------------------------------------------------------------------------

class ChangeRoomTest : public ResultsTest {
 protected:
  // The fake game returns these canned replies: each starts with its ok flag and ends with a zero
  // int32, and the enter reply carries a room record with table number 77, which the model must
  // take on.
  void Answers(int32_t leave_ok, int32_t enter_ok) {
    Packet leave(VX_PROTOCOL_ROOM_LEAVE);
    leave.WriteInt32(leave_ok);
    uint8_t profile[GameVXPlayer::kProfileSize] = {};
    // The same fixed profile block, zero after its first 11 bytes, goes into both replies.
    std::memcpy(profile, "Q0000000042", 11);
    leave.WriteBytes(profile, sizeof(profile));
    leave.WriteInt32(0);
    game->replies[VX_PROTOCOL_ROOM_LEAVE] = leave;
    Packet enter(VX_PROTOCOL_ROOM_ENTER);
    enter.WriteInt32(enter_ok);
    VXType_room_info next;
    next.SetTableNumber(77);
    enter.WriteBytes(next.raw, VXType_room_info::kSize);
    enter.WriteBytes(profile, sizeof(profile));
    enter.WriteInt32(0);
    game->replies[VX_PROTOCOL_ROOM_ENTER] = enter;
  }
};

// The second click, 999 ms after the first, is dropped; a click 1000 ms after the first accepted
// one starts a second job, so the window is measured from the accepted click.
TEST_F(ChangeRoomTest, TwoClicksWithinASecondStartOneChange) {
  play->OnEvent(&play->btn_change_room);
  g_fake_now += 999;
  play->OnEvent(&play->btn_change_room);
  EXPECT_EQ(jobs.jobs.size(), 1u);
  g_fake_now += 1;
  play->OnEvent(&play->btn_change_room);
  EXPECT_EQ(jobs.jobs.size(), 2u);
}

// Order matters: the worker sends the enter request with the room copied at the click (table 12)
// and hides the splash, and only the after-frame run on the main thread empties the seats, takes
// room 77 and asks for the table.
TEST_F(ChangeRoomTest, TheRoomIsCopiedFirstAndTheTableResetOnTheMainThread) {
  Answers(1, 1);
  Seat(0, {C(0, 1)});
  Seat(2, {52});
  play->model.room.SetTableNumber(12);
  play->model.room.SetTableState(0);
  play->OnEvent(&play->btn_change_room);
  ASSERT_EQ(jobs.jobs.size(), 1u);
  // The splash shows at the click, before the worker runs.
  EXPECT_TRUE(splash.splash_shown);
  jobs.RunAll();
  ASSERT_EQ(Sent(VX_PROTOCOL_ROOM_ENTER), 1);
  Packet asked;
  for (const Packet& p : game->sent)
    if (p.id == VX_PROTOCOL_ROOM_ENTER) asked = p;
  VXType_room_info wanted;
  asked.read_pos = 0;
  ASSERT_TRUE(asked.ReadBytes(wanted.raw, VXType_room_info::kSize));
  EXPECT_EQ(wanted.TableNumber(), 12) << "the room left, not an emptied record";
  // The worker changed nothing of the table itself.
  EXPECT_NE(play->model.players[2], nullptr);
  EXPECT_FALSE(splash.splash_shown);
  GameAfterFrame::Run();
  EXPECT_EQ(play->model.players[0], nullptr);
  EXPECT_EQ(play->model.players[2], nullptr);
  EXPECT_EQ(play->model.room.TableNumber(), 77);
  EXPECT_EQ(Sent(VX_PROTOCOL_TABLE_INFO), 1);
}

// A refused leave (ok 0) means no enter request; the seats stay and the splash is hidden again.
TEST_F(ChangeRoomTest, ARefusedLeaveEndsTheChange) {
  Answers(0, 1);
  Seat(0, {C(0, 1)});
  play->OnEvent(&play->btn_change_room);
  jobs.RunAll();
  GameAfterFrame::Run();
  EXPECT_EQ(Sent(VX_PROTOCOL_ROOM_ENTER), 0);
  EXPECT_NE(play->model.players[0], nullptr);
  EXPECT_FALSE(splash.splash_shown);
}

// With the server info's kind set to 2, the click queues no worker job at all.
TEST_F(ChangeRoomTest, OnlyFromAGameServerOfTheFirstKind) {
  game->Info().SetKind(2);
  play->OnEvent(&play->btn_change_room);
  EXPECT_TRUE(jobs.jobs.empty());
}

}  // namespace
