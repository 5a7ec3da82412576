// Knock mode: moves staged on a copy of the table, confirmed or cancelled, and the queue
// sent 700 ms apart; and every way a staged sequence must stop.
#include <gtest/gtest.h>

#include "unit/play/PlayFlowFixture.h"
#include "unit/play/PlayTestSupport.h"

using namespace play_test;

namespace {

// Fixture for knock mode. The helpers build one fixed own hand, pick cards in whichever hand the
// player currently sees, and stage a complete dark knock, so each test starts from the same table.
class KnockTest : public PlayFixture {
 protected:
  // Own hand: a run, a set and one more card; drawn; no melds yet.
  GameVXPlayer* Dark_Hand() {
    // Seven cards: three for a run, three for a set and one left over for the final throw.
    GameVXPlayer* me = Seat(0, {C(0, 3), C(0, 4), C(0, 5), C(1, 9), C(2, 9), C(3, 9), C(2, 1)});
    // A second seated player, so the table has an opponent.
    Seat(1, {52, 52, 52});
    // Marks the own player as having drawn this turn.
    Drew(me);
    return me;
  }
  // Selects `codes` in the hand the player sees (the copy's in knock mode).
  void Pick(std::initializer_list<int> codes) {
    // In knock mode this is the player of the staged copy, otherwise the table's own player (after
    // a cancel it is `me` again). Picking in the other hand would select cards the sequencer never
    // sees.
    GameVXPlayer* p = play->Move_Player();
    ASSERT_NE(p, nullptr);
    // Clearing first makes each pick replace the previous selection instead of adding to cards
    // left selected by an earlier down.
    p->hand.Clear_Selection();
    Select(p->hand, codes);
  }
  // Stages the whole dark knock (two downs, then the last card thrown) and confirms it.
  void Stage_Dark_Knock() {
    // The assertion stops the helper early if the button did not open knock mode, so no later step
    // runs against the real table.
    play->OnEvent(&play->btn_knock_dark);
    ASSERT_EQ(play->model.staged.active, 1);
    Pick({C(0, 3), C(0, 4), C(0, 5)});
    play->OnEvent(&play->btn_down_first);
    Pick({C(1, 9), C(2, 9), C(3, 9)});
    play->OnEvent(&play->btn_down_more);
    Pick({C(2, 1)});
    play->OnEvent(&play->btn_throw_last);
    // Once confirmed, the first move leaves at once and the other two wait in the queue (see the
    // test that asserts one move with the sequencer running).
    play->OnEvent(&play->btn_confirm);
  }
};

TEST_F(KnockTest, AStagedDarkKnockLeavesOnePacketEvery700Ms) {
  GameVXPlayer* me = Dark_Hand();
  play->OnEvent(&play->btn_knock_dark);
  Pick({C(0, 3), C(0, 4), C(0, 5)});
  play->OnEvent(&play->btn_down_first);
  // An alert time of zero means no alert was raised for this first meld.
  EXPECT_EQ(play->view.alert_time, 0u) << "knock dark lays a first meld from the hand";
  Pick({C(1, 9), C(2, 9), C(3, 9)});
  play->OnEvent(&play->btn_down_more);
  // Each staged down adds one task, so two downs make two tasks.
  EXPECT_EQ(play->sequencer.TaskCount(), 2);
  EXPECT_TRUE(game->sent.empty()) << "staged, not sent";
  // The table itself is untouched while the moves are staged.
  EXPECT_EQ(me->hand.count, 7);
  EXPECT_EQ(me->meld_count, 0);
  // The staged copy carries both melds, while the table's player still has none.
  EXPECT_EQ(play->model.Staged_Mine()->meld_count, 2);
  // The last card is staged too; nothing leaves before the confirmation.
  Pick({C(2, 1)});
  play->OnEvent(&play->btn_throw_last);
  EXPECT_TRUE(Moves().empty()) << "a dark knock waits for its confirmation";
  // Three tasks: the two downs and the throw.
  EXPECT_EQ(play->sequencer.TaskCount(), 3);
  play->OnEvent(&play->btn_confirm);
  auto moves = Moves();
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].action, VX_ACTION_DOWN);
  // The first move sent carries the knock flag.
  EXPECT_EQ(moves[0].knock, 1);
  EXPECT_EQ(moves[0].codes, (std::vector<int>{C(0, 3), C(0, 4), C(0, 5)}));
  EXPECT_EQ(play->model.staged.active, 0) << "the copy is gone once sending starts";
  // 699 ms is one short of the 700 ms spacing, so nothing new leaves. One more millisecond reaches
  // the spacing and the second move goes out.
  g_fake_now += 699;
  play->sequencer.Process();
  EXPECT_EQ(Moves().size(), 1u);
  g_fake_now += 1;
  play->sequencer.Process();
  ASSERT_EQ(Moves().size(), 2u);
  EXPECT_EQ(Moves()[1].kind, GameVXCardDeck::KIND_SET);
  g_fake_now += 700;
  play->sequencer.Process();
  moves = Moves();
  ASSERT_EQ(moves.size(), 3u);
  EXPECT_EQ(moves[2].action, VX_ACTION_THROW);
  EXPECT_EQ(moves[2].card, C(2, 1));
  // After the third move the queue is spent and the sequencer stops running.
  EXPECT_EQ(play->sequencer.running, 0);
}

TEST_F(KnockTest, ConfirmWithCardsLeftShowsItsAlertAndSendsNothing) {
  Dark_Hand();
  play->OnEvent(&play->btn_knock_dark);
  Pick({C(0, 3), C(0, 4), C(0, 5)});
  play->OnEvent(&play->btn_down_first);
  play->OnEvent(&play->btn_confirm);
  // Alert 167 is raised. The copy stays active, so the player can keep staging moves.
  EXPECT_TRUE(Alerted(167));
  EXPECT_TRUE(game->sent.empty());
  EXPECT_EQ(play->model.staged.active, 1);
}

TEST_F(KnockTest, CancelRestoresTheHandAndSendsNothing) {
  GameVXPlayer* me = Dark_Hand();
  play->OnEvent(&play->btn_knock_dark);
  Pick({C(0, 3), C(0, 4), C(0, 5)});
  play->OnEvent(&play->btn_down_first);
  play->OnEvent(&play->btn_cancel);
  EXPECT_EQ(play->model.staged.active, 0);
  EXPECT_EQ(play->sequencer.TaskCount(), 0);
  // Move_Player points at the table's own player again, not at a freed copy.
  EXPECT_EQ(play->Move_Player(), me);
  EXPECT_EQ(me->hand.count, 7);
  EXPECT_EQ(me->meld_count, 0);
  // Even after 5000 ms a processing pass sends nothing, which shows no task outlived the cancel.
  g_fake_now += 5000;
  play->sequencer.Process();
  EXPECT_TRUE(game->sent.empty());
  EXPECT_EQ(play->btn_knock_dark.m_hidden, 0) << "the buttons are the table's again";
}

// A card of the staged copy held under the pointer when knock mode ends (cancelled, or a
// packet that resets the table) is let go with the copy, never touched after it is freed.
TEST_F(KnockTest, ACardHeldFromTheCopyIsLetGoWhenTheCopyGoes) {
  Dark_Hand();
  // Both ways of ending knock mode must release the held card. The first round cancels, the second
  // resets the sequencer.
  for (int how = 0; how < 2; ++how) {
    SCOPED_TRACE(how == 0 ? "cancelled" : "the table reset");
    play->Enter_Knock_Mode(GameModePlay_virtual::kKnockDark);
    GameVXPlayer* copy = play->model.Staged_Mine();
    ASSERT_NE(copy, nullptr);
    // The cards are laid out from 300,600, so the touch at 301,601 lands on the copy's first card.
    Lay_Out(copy->hand, 300, 600);
    play->OnTouchDown(0, 301, 601);
    ASSERT_EQ(play->drag_card, copy->hand.cards[0]) << "the copy's card is held";
    if (how == 0)
      play->OnEvent(&play->btn_cancel);
    else
      play->sequencer.Reset();
    EXPECT_EQ(play->model.staged.active, 0);
    EXPECT_EQ(play->drag_card, nullptr);
    EXPECT_EQ(play->selection.count, 0);
    // The move and release after the copy is gone must not reach the freed card.
    play->OnTouchMove(0, 380, 601);
    play->OnTouchUp(0, 380, 601);
  }
}

// Knock dark lifts only the pile-card rule of a first meld: a meld needs hand cards.
TEST_F(KnockTest, KnockDarkStillNeedsAHandCardInEveryMeld) {
  Dark_Hand();
  Pile({C(3, 3), C(3, 4), C(3, 5)});
  play->Enter_Knock_Mode(GameModePlay_virtual::kKnockDark);
  GameVXPlayer* copy = play->model.Staged_Mine();
  ASSERT_NE(copy, nullptr);
  for (int code : {C(3, 3), C(3, 4), C(3, 5)}) {
    // The run is built only from pile cards in the copy's pickup, so the meld has no hand card.
    VXType_card* c = Add(copy->pickup, code);
    c->selected = 1;
  }
  play->OnEvent(&play->btn_down_first);
  // Alert 170 refuses the meld and nothing is queued.
  EXPECT_TRUE(Alerted(170));
  EXPECT_EQ(play->sequencer.TaskCount(), 0);
  // The sequencer refuses it as well, whoever asks.
  GameVXCardDeck d;
  d.not_owner = 1;
  d.kind = GameVXCardDeck::KIND_RUN;
  for (int i = 0; i < copy->pickup.count; ++i) d.Add_Card(copy->pickup.cards[i]);
  // Asked directly with the same pile-only run, the sequencer returns 0.
  EXPECT_EQ(play->sequencer.Process_Player_Action_Down(&d, 0), 0);
  d.Clear(false);
}

TEST_F(KnockTest, AttachWithoutOwnMeldsOnlyInKnockDark) {
  GameVXPlayer* me = Seat(0, {C(0, 6), C(2, 1), C(2, 2)});
  Drew(me);
  GameVXPlayer* other = Seat(1, {52, 52});
  Meld(other, 2, {C(0, 7), C(0, 8), C(0, 9)});
  // The same attach to another player's meld, with no own melds, is run in each variant. Only
  // knock dark queues a task.
  for (int variant : {GameModePlay_virtual::kKnockDark, GameModePlay_virtual::kForced}) {
    SCOPED_TRACE(variant);
    // The reset between variants empties the queue and ends knock mode, so each count starts from
    // zero.
    play->sequencer.Reset();
    play->Enter_Knock_Mode(variant);
    Pick({C(0, 6)});
    play->OnEvent(&play->btn_attach);
    ASSERT_EQ(play->attach_target_count, 1);
    play->OnEvent(&play->btn_attach_target[0]);
    EXPECT_EQ(play->sequencer.TaskCount(), variant == GameModePlay_virtual::kKnockDark ? 1 : 0);
  }
  // Neither variant sends anything, because attaching only stages.
  EXPECT_TRUE(game->sent.empty());
}

TEST_F(KnockTest, ADownWithAPileCardAfterADrawIsRefusedOnTheCopy) {
  GameVXPlayer* me = Seat(0, {C(1, 4), C(1, 5), C(3, 0)});
  Drew(me);
  Pile({C(1, 6)});
  play->Enter_Knock_Mode(GameModePlay_virtual::kKnockDark);
  GameVXCardDeck d;
  d.not_owner = 1;
  d.kind = GameVXCardDeck::KIND_RUN;
  GameVXPlayer* copy = play->model.Staged_Mine();
  d.Add_Card(copy->hand.cards[0]);
  d.Add_Card(copy->hand.cards[1]);
  // The third card comes from the staged pile, not from the table's pile.
  d.Add_Card(play->model.staged.pile.cards[0]);
  // A return of 0 means refused, and both the copy's melds and its pile are left unchanged.
  EXPECT_EQ(play->sequencer.Process_Player_Action_Down(&d, 0), 0);
  d.Clear(false);
  EXPECT_EQ(copy->meld_count, 0);
  EXPECT_EQ(play->model.staged.pile.count, 1);
  // Before a draw the same meld takes the pile card into the copy's hand and down.
  copy->seat.SetDrawnTurnId(4);
  d.kind = GameVXCardDeck::KIND_RUN;
  d.Add_Card(copy->hand.cards[0]);
  d.Add_Card(copy->hand.cards[1]);
  d.Add_Card(play->model.staged.pile.cards[0]);
  // Accepted: the pile card enters the copy's hand and goes down with the two hand cards, leaving
  // C(3, 0) alone in the hand.
  EXPECT_EQ(play->sequencer.Process_Player_Action_Down(&d, 0), 1);
  d.Clear(false);
  EXPECT_EQ(copy->meld_count, 1);
  EXPECT_EQ(play->model.staged.pile.count, 0);
  EXPECT_EQ(Codes(copy->hand), (std::vector<int>{C(3, 0)}));
  EXPECT_EQ(play->model.pile.count, 1) << "the table's pile is not the copy's";
}

// In the forced variant the last throw sends the queue at once, the throw included.
TEST_F(KnockTest, TheForcedKnockSendsItsQueueWithTheLastThrow) {
  GameVXPlayer* me = Seat(0, {C(0, 6), C(2, 1)});
  Drew(me);
  Meld(me, 2, {C(0, 7), C(0, 8), C(0, 9)});
  play->Enter_Knock_Mode(GameModePlay_virtual::kForced);
  // The forced variant shows the end button instead of the confirm button.
  EXPECT_EQ(play->btn_end.m_hidden, 0);
  EXPECT_EQ(play->btn_confirm.m_hidden, 1);
  Pick({C(0, 6)});
  play->OnEvent(&play->btn_attach);
  play->OnEvent(&play->btn_attach_target[0]);
  Pick({C(2, 1)});
  play->OnEvent(&play->btn_throw_last);
  // The attach leaves with the last throw. The throw follows 700 ms later.
  ASSERT_EQ(Moves().size(), 1u);
  EXPECT_EQ(Moves()[0].action, VX_ACTION_ATTACH);
  // Unlike the dark knock, the forced variant's first move carries no knock flag.
  EXPECT_EQ(Moves()[0].knock, 0);
  g_fake_now += 700;
  play->sequencer.Process();
  ASSERT_EQ(Moves().size(), 2u);
  EXPECT_EQ(Moves()[1].action, VX_ACTION_THROW);
  EXPECT_EQ(Moves()[1].card, C(2, 1));
}

TEST_F(KnockTest, AForcedKnockOfOneCardSendsTheThrow) {
  GameVXPlayer* me = Seat(0, {C(2, 1)});
  Drew(me);
  Meld(me, 2, {C(0, 7), C(0, 8), C(0, 9)});
  play->Enter_Knock_Mode(GameModePlay_virtual::kForced);
  Pick({C(2, 1)});
  play->OnEvent(&play->btn_throw_last);
  ASSERT_EQ(Moves().size(), 1u);
  // With no move staged before it, the throw is the first and only move sent.
  EXPECT_EQ(Moves()[0].action, VX_ACTION_THROW);
}

TEST_F(KnockTest, AStockTouchInKnockModeSendsNoDraw) {
  Seat(0, {C(0, 1), C(0, 2)});
  play->Enter_Knock_Mode(GameModePlay_virtual::kKnockDark);
  // In knock mode the tap sends nothing. After the reset the same tap sends one move.
  Tap(*play, 300, 400);
  EXPECT_TRUE(game->sent.empty());
  play->sequencer.Reset();
  Tap(*play, 300, 400);
  EXPECT_EQ(Moves().size(), 1u);
}

// ---- a running sequence stops ---------------------------------------------------------------

TEST_F(KnockTest, ARefusedMoveDropsTheRestOfTheSequence) {
  Dark_Hand();
  Stage_Dark_Knock();
  ASSERT_EQ(Moves().size(), 1u);
  ASSERT_EQ(play->sequencer.running, 1);
  VXMsg_player_action_event no;
  no.action = VX_ACTION_DOWN;
  no.ok = 0;
  // The server refuses the first down. The two moves still queued must not follow it.
  Result(no);
  EXPECT_EQ(play->sequencer.running, 0);
  EXPECT_EQ(play->sequencer.TaskCount(), 0);
  g_fake_now += 5000;
  play->sequencer.Process();
  EXPECT_EQ(Moves().size(), 1u);
}

TEST_F(KnockTest, AGameStartStopsASequenceAndNothingOfItLeavesLater) {
  Dark_Hand();
  Stage_Dark_Knock();
  ASSERT_EQ(play->sequencer.running, 1);
  play->model.table_ready = 1;
  Packet start = play_testing::GameStart(play_testing::Status(2, 0, 0), {}, {C(3, 3), C(3, 4)});
  // The read position is rewound so the handler reads the built packet from its start.
  start.read_pos = 0;
  play->OnPacket(&start);
  EXPECT_EQ(play->sequencer.running, 0);
  EXPECT_EQ(play->sequencer.TaskCount(), 0);
  g_fake_now += 5000;
  play->sequencer.Process();
  EXPECT_EQ(Moves().size(), 1u);
}

TEST_F(KnockTest, EveryResetEmptiesTheQueue) {
  Dark_Hand();
  play->OnEvent(&play->btn_knock_dark);
  Pick({C(0, 3), C(0, 4), C(0, 5)});
  play->OnEvent(&play->btn_down_first);
  ASSERT_EQ(play->sequencer.TaskCount(), 1);
  // A reset drops both the staged down and the copy.
  play->sequencer.Reset();
  EXPECT_EQ(play->sequencer.TaskCount(), 0);
  EXPECT_EQ(play->model.staged.active, 0);
  // The next knock starts from an empty queue.
  play->Enter_Knock_Mode(GameModePlay_virtual::kKnockDark);
  Pick({C(1, 9), C(2, 9), C(3, 9)});
  play->OnEvent(&play->btn_down_first);
  EXPECT_EQ(play->sequencer.TaskCount(), 1);
}

TEST_F(KnockTest, QueuedPacketsWithoutAGameSessionAreDropped) {
  Dark_Hand();
  Stage_Dark_Knock();
  ASSERT_EQ(Moves().size(), 1u);
  // The second move falls due while disconnected and is dropped, not held. After reconnecting, the
  // next 700 ms slot sends the third move.
  game->connected = false;
  g_fake_now += 700;
  play->sequencer.Process();
  game->connected = true;
  g_fake_now += 700;
  play->sequencer.Process();
  EXPECT_EQ(Moves().size(), 2u) << "the second was dropped, the third sent";
  EXPECT_EQ(play->sequencer.running, 0);
}

}  // namespace
