// The round history: the recorder that follows the table model (recorded rounds from the
// local server and a built dark knock), the replay of a record, and the history file
// (a write cut short, hostile files, its caps).
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ftw.h>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/RoundHistory.h"
#include "framework/Paths.h"
#include "modes/play/RoundRecorder.h"
#include "net/messages/VXPlayerAction.h"
#include "net/messages/VXProtocolTable.h"
#include "net/messages/VXTableMessages.h"
#include "unit/table/TableReplay.h"

namespace rh = round_history;

namespace {

using rh::MoveKind;
using table_testing::LoadFixture;

// Counts a card list as a multiset, so two hands match whatever order their cards are in.
std::multiset<int> Multi(const std::vector<int8_t>& v) { return {v.begin(), v.end()}; }
std::multiset<int> Multi(const GameVXCardDeck& d) {
  std::multiset<int> s;
  // A null slot, or a code IsPackCode rejects, is counted as 52, the code the built deals below
  // give another seat's unseen cards; a model hand and a recorded hand can then be compared
  // without regard to order.
  for (int i = 0; i < d.count; ++i) s.insert(d.cards[i] && IsPackCode(d.cards[i]->code) ? d.cards[i]->code : 52);
  return s;
}
// Keeps the model deck's order, for checks where order matters, such as the pile.
std::vector<int> Ordered(const GameVXCardDeck& d) {
  std::vector<int> v;
  // A null slot becomes -1, so a missing card never equals any card code.
  for (int i = 0; i < d.count; ++i) v.push_back(d.cards[i] ? d.cards[i]->code : -1);
  return v;
}
std::vector<int> Ordered(const std::vector<int8_t>& c) { return {c.begin(), c.end()}; }

// A model with a recorder on it; the rounds the recorder hands over are kept.
struct Recorded {
  // The model the packets are applied to; the recorder hears of its changes through the change
  // listener.
  TableModel model;
  // Builds the round from the model's changes and hands it to the sink when the round ends.
  RoundRecorder recorder;
  // Every round the sink received, in the order it received them.
  std::vector<rh::Round> rounds;
  // What the result panel showed when each round was handed over: every seat's hand,
  // chips and total (-1 hand count: no player).
  struct Panel {
    // Hands are multisets, because the panel's card order is not checked.
    std::multiset<int> hands[TableModel::kSeats];
    bool seated[TableModel::kSeats] = {};
    int64_t chips[TableModel::kSeats] = {};
    int32_t total[TableModel::kSeats] = {};
  };
  // Parallel to rounds: panels[i] was captured when rounds[i] was handed over.
  std::vector<Panel> panels;
  Recorded() {
    // The sink reads the model at the moment of hand-over, so the panel holds the model as it
    // stood when the round ended, before any later packet changes it.
    recorder.SetSink([this](const rh::Round& r) {
      rounds.push_back(r);
      Panel panel;
      for (int s = 0; s < TableModel::kSeats; ++s) {
        const GameVXPlayer* p = model.Player(s);
        // An empty seat keeps seated false, and the end checks skip it.
        if (!p) continue;
        panel.seated[s] = true;
        panel.hands[s] = Multi(p->hand);
        panel.chips[s] = p->seat.Settlement();
        panel.total[s] = model.result_total[s];
      }
      panels.push_back(panel);
    });
    // A fixed clock makes every round's time exactly 1800000000, which the first test checks.
    recorder.SetClock([] { return int64_t{1800000000}; });
    // Registered after the sink and the clock are set, so the first change the recorder hears
    // already has both.
    model.SetChangeListener(&recorder);
  }
  // Members are destroyed in reverse order, so the recorder goes before the model; detaching first
  // keeps the model from holding a pointer to a destroyed listener.
  ~Recorded() { model.SetChangeListener(nullptr); }

  // What the replay of the round so far must show: every seat's hand (the own one card
  // for card, another seat's as many cards), the pile and the melds.
  void ExpectReplayAgrees(int index) {
    // Names the packet index in any failure that follows, since this runs once per action packet.
    SCOPED_TRACE(testing::Message() << "after packet " << index);
    const rh::Round& r = recorder.Current();
    // Applying every move recorded so far gives the state the replay must match against the live
    // model.
    const rh::TableState t = rh::StateAt(r, static_cast<int>(r.moves.size()));
    // The pile is compared in order, because its order is visible to every seat.
    EXPECT_EQ(Ordered(t.pile), Ordered(model.pile));
    for (int s = 0; s < TableModel::kSeats; ++s) {
      const GameVXPlayer* p = model.Player(s);
      if (!p || !r.seats[s].present) continue;
      // Only the own seat's cards are known, so only its hand is compared card for card; other
      // seats are compared by count alone.
      if (s == r.own_seat) {
        EXPECT_EQ(Multi(t.hands[s]), Multi(p->hand)) << "own seat " << s;
      } else {
        EXPECT_EQ(t.hands[s].size(), static_cast<size_t>(p->hand.count)) << "seat " << s;
      }
      // ASSERT rather than EXPECT: on a count mismatch the loop below would index melds the record
      // does not have.
      ASSERT_EQ(t.melds[s].size(), static_cast<size_t>(p->meld_count)) << "seat " << s;
      // Melds are compared as multisets, since an attach can add cards in any order.
      for (int k = 0; k < p->meld_count; ++k) EXPECT_EQ(Multi(t.melds[s][k]), Multi(*p->melds[k])) << "seat " << s;
    }
  }

  // Feeds a fixture as the client does (a room entry enters the table) and checks the
  // replay against the model after every move of a recorded round. With `first_entry_only`
  // a later entry is skipped, as if the connection had held (the full table that follows
  // it puts the model where it was).
  void Play(const char* name, bool first_entry_only = false) {
    auto packets = LoadFixture(name);
    // An empty list means the fixture failed to load; nothing below would test anything.
    ASSERT_FALSE(packets.empty()) << name;
    bool entered = false;
    for (size_t i = 0; i < packets.size(); ++i) {
      Packet& p = *packets[i];
      if (p.id == VX_PROTOCOL_ROOM_ENTER) {
        // Skipping the later entry keeps the model on the first table, so exactly one round is
        // followed.
        if (entered && first_entry_only) continue;
        entered = true;
        VXMsg_room_enter_reply reply;
        ASSERT_TRUE(reply.Read(p));
        // The buffer is one byte longer than the 30 copied and zero-filled, so the account id
        // always ends in a terminator.
        char id[31] = {};
        std::memcpy(id, reply.user_info, 30);
        model.SetOwnAccount(id);
        model.Enter(reply.room, 0);
        continue;
      }
      TableChanges changes;
      model.Apply(p, &changes);
      // The replay is checked only while a round is being recorded and only after action packets,
      // the packets that add moves.
      if (recorder.Recording() && p.id == VX_PROTOCOL_GAME_PLAYER_ACTION) ExpectReplayAgrees(static_cast<int>(i));
    }
  }
};

// No card of another seat's hand is in a record unless that seat showed it: its deal
// and its draws are hidden, and before the hands shown at the end its hand holds only
// the cards it took from the pile where every seat saw them.
void ExpectNothingHiddenKept(const rh::Round& r) {
  // Per seat, every card it has taken from the pile so far; it accumulates across moves, because a
  // taken card may stay in the hand for several turns.
  std::set<int> taken[rh::kSeats];
  for (int s = 0; s < rh::kSeats; ++s) {
    // The own seat and empty seats are skipped; every other seat's dealt cards must be the hidden
    // code.
    if (!r.seats[s].present || s == r.own_seat) continue;
    for (int8_t c : r.seats[s].dealt) EXPECT_EQ(c, rh::kHiddenCard) << "seat " << s << " dealt";
  }
  for (size_t i = 0; i < r.moves.size(); ++i) {
    const rh::Move& m = r.moves[i];
    // The own seat's moves may show its own cards, so only other seats are checked.
    if (m.seat == r.own_seat) continue;
    if (m.kind == MoveKind::kDraw) {
      ASSERT_EQ(m.cards.size(), 1u);
      EXPECT_EQ(m.cards[0], rh::kHiddenCard) << "move " << i << ": another seat's draw";
    }
    if (m.kind == MoveKind::kTake) taken[m.seat].insert(m.cards.begin(), m.cards.end());
    // The state after move i, which is the state reached by applying i + 1 moves.
    const rh::TableState t = rh::StateAt(r, static_cast<int>(i) + 1);
    for (int8_t c : t.hands[m.seat]) {
      // Any visible card in another seat's hand before the end must be one it took from the pile
      // in full view.
      if (c != rh::kHiddenCard) {
        EXPECT_TRUE(taken[m.seat].count(c)) << "move " << i << ": card " << int{c};
      }
    }
  }
}

// The hands of the result panel: the last step of the replay, and the chips of the
// settlement.
void ExpectEndAsTheResultPanel(const rh::Round& r, const Recorded::Panel& panel, const TableModel& model) {
  EXPECT_EQ(r.end, rh::RoundEnd::kResult);
  EXPECT_EQ(r.own_seat, model.my_seat);
  // Steps(r) is the last replay step, the hands shown at the end.
  const rh::TableState end = rh::StateAt(r, rh::Steps(r));
  for (int s = 0; s < TableModel::kSeats; ++s) {
    // A seat empty on the panel is skipped, but every seated one must be present in the record and
    // shown at the end.
    if (!panel.seated[s]) continue;
    ASSERT_TRUE(r.seats[s].present);
    EXPECT_TRUE(r.seats[s].shown_at_end) << "seat " << s;
    EXPECT_EQ(Multi(end.hands[s]), panel.hands[s]) << "seat " << s;
    EXPECT_EQ(r.seats[s].chips, panel.chips[s]) << "seat " << s;
    EXPECT_EQ(r.seats[s].total, panel.total[s]) << "seat " << s;
  }
  // What was recorded survives the file unchanged.
  rh::Round back;
  // Encoding and decoding must give back a round equal to the one recorded.
  const std::string bytes = rh::EncodeRound(r);
  ASSERT_TRUE(rh::DecodeRound(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &back));
  EXPECT_TRUE(back == r);
}

// With only the first room entry fed, the fixture yields a single complete round ending in a
// result.
TEST(RoundRecorder, AWholeRoundOfFourSeatsReplaysMoveByMoveToTheResultPanel) {
  Recorded rec;
  rec.Play("rejoin_round.bin", true);
  ASSERT_EQ(rec.rounds.size(), 1u);
  const rh::Round& r = rec.rounds[0];
  EXPECT_EQ(r.time, 1800000000);
  std::set<MoveKind> kinds;
  for (const rh::Move& m : r.moves) kinds.insert(m.kind);
  // Each of the four ordinary move kinds must appear at least once in this round.
  for (MoveKind k : {MoveKind::kDraw, MoveKind::kThrow, MoveKind::kMeld, MoveKind::kAttach})
    EXPECT_TRUE(kinds.count(k)) << "kind " << static_cast<int>(k);
  // The round may end in a knock, a dark knock or an end move; one of them must be present.
  EXPECT_TRUE(kinds.count(MoveKind::kKnock) || kinds.count(MoveKind::kKnockDark) || kinds.count(MoveKind::kEnd));
  ExpectEndAsTheResultPanel(r, rec.panels[0], rec.model);
  ExpectNothingHiddenKept(r);
}

// A round ended by the last turn with the stock out must close on an end move by a present seat,
// with end_kind left at -1.
TEST(RoundRecorder, ALastTurnEndedWithTheStockOutIsItsSeatsEndMove) {
  Recorded rec;
  rec.Play("last_turn_end.bin");
  ASSERT_EQ(rec.rounds.size(), 1u);
  const rh::Round& r = rec.rounds[0];
  ASSERT_FALSE(r.moves.empty());
  EXPECT_EQ(r.moves.back().kind, MoveKind::kEnd);
  EXPECT_TRUE(r.seats[r.moves.back().seat].present);
  EXPECT_EQ(r.end_kind, -1);
  ExpectEndAsTheResultPanel(r, rec.panels[0], rec.model);
  ExpectNothingHiddenKept(r);
}

TEST(RoundRecorder, ARoundLeftByADropIsKeptAsCut) {
  // The client loses its connection mid-round and enters the table again: the round it
  // had been following ends for it without a result.
  Recorded rec;
  // Both room entries are fed here: the second one drops the round that was being followed.
  rec.Play("rejoin_round.bin");
  ASSERT_GE(rec.rounds.size(), 1u);
  const rh::Round& r = rec.rounds[0];
  EXPECT_EQ(r.end, rh::RoundEnd::kCut);
  EXPECT_EQ(r.winner, -1);
  // A cut round has no shown hands and no chips, so OwnChips is 0.
  for (const rh::Seat& s : r.seats) EXPECT_FALSE(s.shown_at_end);
  EXPECT_EQ(r.OwnChips(), 0);
  ExpectNothingHiddenKept(r);
  // Nothing is recorded of a round entered in its middle, whose deal it never saw.
  EXPECT_EQ(rec.rounds.size(), 1u);
  EXPECT_FALSE(rec.recorder.Recording());
}

// ---- a dark knock, built packet by packet

constexpr char kOwn[] = "Q0000000042";

// Profile bytes 0 to 29 take the id and bytes 30 to 79 the nickname; strncpy pads short strings
// with zeros.
std::unique_ptr<GameVXPlayer> SeatPlayer(const char* id, const char* nick, int seat, std::vector<int> hand) {
  auto p = std::make_unique<GameVXPlayer>();
  std::strncpy(reinterpret_cast<char*>(p->profile), id, 30);
  std::strncpy(reinterpret_cast<char*>(p->profile + 30), nick, 50);
  p->seat.SetSeat(seat);
  p->seat.SetReady(2);
  // Each hand code becomes a card flagged as in the hand and is added in the given order.
  for (int code : hand) {
    auto* c = new VXType_card();
    c->code = code;
    c->in_hand = 1;
    p->hand.Add_Card(c);
  }
  return p;
}

template <class Msg>
Packet Built(const Msg& msg) {
  Packet p;
  Build_Packet(msg, p);
  p.read_pos = 0;
  return p;
}

// Deals seat 0 the own cards and seat 1 `others` cards of code 52, which stand for cards the
// client cannot see.
Packet Deal(std::vector<int> own, int others, std::vector<int> pile) {
  VXMsg_game_start msg;
  msg.status.room.SetTableState(2);
  msg.status.room.SetTableNumber(7);
  msg.status.room.SetStake(500);
  // Seat 1, the bot, moves first.
  msg.status.turn.SetTurnSeat(1);
  // stock_taken counts every card dealt and laid out: 6 + 6 + 3 = 15 in the knock test, so the
  // draws there report 16 and then 17.
  msg.status.stock_taken = static_cast<int32_t>(own.size()) + others + static_cast<int32_t>(pile.size());
  for (int code : pile) {
    auto* c = new VXType_card();
    c->code = code;
    msg.pile.Add_Card(c);
  }
  msg.entry_count = 2;
  msg.entries[0].seat = 0;
  msg.entries[0].player = SeatPlayer(kOwn, "\xE0\xB8\x81\xE0\xB8\xB2 me", 0, own);
  msg.entries[1].seat = 1;
  msg.entries[1].player = SeatPlayer("Q0000000077", "bot", 1, std::vector<int>(static_cast<size_t>(others), 52));
  return Built(msg);
}

// Builds an accepted player action; stock, round_end, end_kind and the targets default to zero or
// -1 for moves that do not use them.
Packet Action(int action, int seat, int card, std::vector<int> cards = {}, int stock = 0, int round_end = 0,
              int end_kind = 0, int target_seat = -1, int target_meld = -1) {
  VXMsg_player_action_event ev;
  ev.target_seat = target_seat;
  ev.target_meld = target_meld;
  ev.ok = 1;
  ev.action = action;
  ev.seat = seat;
  ev.card.code = card;
  ev.stock_taken = stock;
  ev.round_end = round_end;
  ev.end_kind = end_kind;
  ev.cards.kind = 2;
  for (int code : cards) {
    auto* c = new VXType_card();
    c->code = code;
    ev.cards.Add_Card(c);
  }
  return Built(ev);
}

// A table info in mode 2 carrying both seats' hands, as shown at the end of a round.
Packet Shown(std::vector<int> own, std::vector<int> other) {
  VXMsg_table_info msg;
  msg.mode = 2;
  msg.entry_count = 2;
  msg.entries[0].seat = 0;
  msg.entries[0].player = SeatPlayer(kOwn, "", 0, own);
  msg.entries[1].seat = 1;
  msg.entries[1].player = SeatPlayer("Q0000000077", "", 1, other);
  return Built(msg);
}

// The settlement is zero-sum between the two seats, and the winner's row comes first.
Packet Result(int winner, int64_t own_chips) {
  VXMsg_game_result msg;
  msg.winner_seat = winner;
  msg.settlement[0] = own_chips;
  msg.settlement[1] = -own_chips;
  msg.plus_points[0] = 130;
  msg.minus_points[1] = 40;
  msg.kept[0] = 130;
  msg.kept[1] = -40;
  msg.row_count = 2;
  msg.rows[0].seat = winner;
  msg.rows[1].seat = 1 - winner;
  return Built(msg);
}

// Every built packet must be accepted, so a rejected one fails the test at that packet.
void Feed(Recorded& rec, Packet p) {
  TableChanges changes;
  rec.model.Apply(p, &changes);
  ASSERT_FALSE(changes.Has(TableChangeKind::kRejected)) << "packet " << p.id;
}

// end_kind 1 and 3 must be named a dark knock and 0 and 2 a plain knock, each over the same round.
TEST(RoundRecorder, AKnockIsNamedByItsKindWithEveryMoveThePileTakeAndTheShownHands) {
  const struct {
    int end_kind;
    MoveKind named;
  } cases[] = {{1, MoveKind::kKnockDark}, {3, MoveKind::kKnockDark}, {0, MoveKind::kKnock}, {2, MoveKind::kKnock}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.end_kind);
    Recorded rec;
    rec.model.SetOwnAccount(kOwn);
    // The mission card 50 leaves the pile; 30 and 31 stay.
    Feed(rec, Deal({1, 2, 3, 14, 15, 16}, 6, {50, 30, 31}));
    ASSERT_TRUE(rec.recorder.Recording());
    // The bot's draw carries code 52, the unseen card.
    Feed(rec, Action(VX_ACTION_DRAW, 1, 52, {}, 16));
    Feed(rec, Action(VX_ACTION_THROW, 1, 40));
    Feed(rec, Action(VX_ACTION_DRAW, 0, 27, {}, 17));
    // Melding 31 and 40 from the pile with 3 from the hand is recorded as a take of {31, 40}
    // followed by the meld.
    Feed(rec, Action(VX_ACTION_DOWN, 0, -1, {31, 40, 3}));  // takes 31 and 40 from the pile
    Feed(rec, Action(VX_ACTION_DOWN, 0, -1, {1, 2, 27}));
    // The attach targets seat 0, meld 0, the meld just made from 31, 40 and 3.
    Feed(rec, Action(VX_ACTION_ATTACH, 0, -1, {14, 15}, 0, 0, 0, 0, 0));
    // A throw with round_end set is the knock; its end_kind decides how the move is named.
    Feed(rec, Action(VX_ACTION_THROW, 0, 16, {}, 0, 1, k.end_kind));
    // The round is handed over only with the result, not at the knock.
    ASSERT_TRUE(rec.rounds.empty()) << "no result yet";
    Feed(rec, Shown({}, {41, 42, 43, 44, 45, 46}));
    Feed(rec, Result(0, 300));
    ASSERT_EQ(rec.rounds.size(), 1u);
    const rh::Round& r = rec.rounds[0];
    EXPECT_EQ(r.end, rh::RoundEnd::kResult);
    EXPECT_EQ(r.table, 7);
    EXPECT_EQ(r.stake, 500);
    EXPECT_EQ(r.own_seat, 0);
    EXPECT_EQ(r.mission_card, 50);
    EXPECT_EQ(Ordered(r.pile), (std::vector<int>{30, 31}));
    EXPECT_EQ(r.seats[0].name, "\xE0\xB8\x81\xE0\xB8\xB2 me");
    EXPECT_EQ(r.seats[1].name, "bot");
    EXPECT_EQ(r.winner, 0);
    EXPECT_EQ(r.end_kind, k.end_kind);
    EXPECT_EQ(r.seats[0].chips, 300);
    EXPECT_EQ(r.seats[1].chips, -300);
    EXPECT_EQ(r.seats[1].minus_points, 40);
    const struct {
      MoveKind kind;
      int seat;
      std::vector<int8_t> cards;
    } want[] = {{MoveKind::kDraw, 1, {52}},          {MoveKind::kThrow, 1, {40}},     {MoveKind::kDraw, 0, {27}},
                {MoveKind::kTake, 0, {31, 40}},      {MoveKind::kMeld, 0, {31, 40, 3}}, {MoveKind::kMeld, 0, {1, 2, 27}},
                {MoveKind::kAttach, 0, {14, 15}},    {k.named, 0, {16}}};
    ASSERT_EQ(r.moves.size(), std::size(want));
    for (size_t i = 0; i < r.moves.size(); ++i) {
      EXPECT_EQ(r.moves[i].kind, want[i].kind) << "move " << i;
      EXPECT_EQ(r.moves[i].seat, want[i].seat) << "move " << i;
      EXPECT_EQ(Multi(r.moves[i].cards), Multi(want[i].cards)) << "move " << i;
    }
    EXPECT_EQ(r.moves[6].target_seat, 0);
    EXPECT_EQ(r.moves[6].target_meld, 0);
    // The replay: the deal, the table before the knock, and the shown hands at the end.
    ASSERT_EQ(rh::Steps(r), 9);
    EXPECT_EQ(rh::StateAt(r, 0).hands[1].size(), 6u);
    // After seven moves the own hand of 6 + 1 drawn holds only 16, the pile is {30, 31, 40} less
    // the taken 31 and 40, and two cards have been drawn.
    const rh::TableState before = rh::StateAt(r, 7);
    EXPECT_EQ(Ordered(before.hands[0]), (std::vector<int>{16}));
    EXPECT_EQ(Ordered(before.pile), (std::vector<int>{30}));
    ASSERT_EQ(before.melds[0].size(), 2u);
    EXPECT_EQ(Multi(before.melds[0][0]), Multi(std::vector<int8_t>{31, 40, 3, 14, 15}));
    EXPECT_EQ(before.stock_drawn, 2);
    const rh::TableState end = rh::StateAt(r, 9);
    EXPECT_TRUE(end.hands[0].empty());
    EXPECT_EQ(Ordered(end.hands[1]), (std::vector<int>{41, 42, 43, 44, 45, 46}));
    // The knock's thrown 16 lands on the pile at the end.
    EXPECT_EQ(Ordered(end.pile), (std::vector<int>{30, 16}));
    ExpectNothingHiddenKept(r);
  }
}

// Closing the table mid-round cuts the round, and a second close hands nothing more over.
TEST(RoundRecorder, LeavingTheTableBeforeTheResultCutsTheRoundOnce) {
  Recorded rec;
  rec.model.SetOwnAccount(kOwn);
  Feed(rec, Deal({1, 2, 3, 14, 15, 16}, 6, {50, 30}));
  Feed(rec, Action(VX_ACTION_DRAW, 1, 52, {}, 15));
  // The round is handed over cut, holding the one move made so far.
  rec.model.Reset(3);  // the table screen closes: left, or the connection dropped
  ASSERT_EQ(rec.rounds.size(), 1u);
  EXPECT_EQ(rec.rounds[0].end, rh::RoundEnd::kCut);
  EXPECT_EQ(rec.rounds[0].moves.size(), 1u);
  rec.model.Reset(3);
  EXPECT_EQ(rec.rounds.size(), 1u);
  // A new deal while a round is open cuts the open one first.
  Feed(rec, Deal({1, 2, 3, 14, 15, 16}, 6, {50, 30}));
  // The second deal first cuts the open round, then starts recording a new one whose mission card
  // is 51.
  Feed(rec, Deal({4, 5, 6, 17, 18, 19}, 6, {51, 33}));
  ASSERT_EQ(rec.rounds.size(), 2u);
  EXPECT_EQ(rec.rounds[1].end, rh::RoundEnd::kCut);
  EXPECT_TRUE(rec.recorder.Recording());
  EXPECT_EQ(rec.recorder.Current().mission_card, 51);
}

// ---- the file

rh::Round SampleRound(int n) {
  rh::Round r;
  r.time = 1800000000 + n;
  r.table = n;
  r.stake = 100;
  r.own_seat = 1;
  r.mission_card = 12;
  r.pile = {3, 4};
  for (int s = 0; s < 3; ++s) {
    r.seats[s].present = true;
    r.seats[s].name = "seat " + std::to_string(s) + " \xE0\xB8\x81";
    r.seats[s].dealt = std::vector<int8_t>(7, s == 1 ? 5 : rh::kHiddenCard);
    r.seats[s].chips = s == 1 ? n : -n;
  }
  r.moves.push_back({MoveKind::kDraw, 1, -1, -1, {9}});
  r.moves.push_back({MoveKind::kThrow, 1, -1, -1, {9}});
  r.moves.push_back({MoveKind::kAttach, 2, 1, 0, {7, 8}});
  r.end = rh::RoundEnd::kResult;
  r.winner = 1;
  r.end_kind = 1;
  return r;
}

// A fresh directory under /tmp; path stays empty if mkdtemp fails.
struct TempDir {
  TempDir() {
    char tmpl[] = "/tmp/tolvan_rounds_XXXXXX";
    const char* made = mkdtemp(tmpl);
    path = made ? made : "";
  }
  ~TempDir() {
    // Removes the tree depth-first so files go before their directory; FTW_PHYS keeps symlinks
    // from being followed.
    if (!path.empty()) {
      nftw(path.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return remove(p); }, 8,
           FTW_DEPTH | FTW_PHYS);
    }
  }
  std::string path;
};

// kMaxRounds + 3 appends drop the first three, so the oldest round kept is round 4 and the newest
// is the last appended.
TEST(RoundHistoryFile, KeepsTheNewestFiftyRoundsInOrder) {
  TempDir dir;
  const std::string file = dir.path + "/acc_rounds.bin";
  // A file that does not exist yet loads as no rounds.
  EXPECT_TRUE(rh::Load(file).empty());
  for (int n = 1; n <= rh::kMaxRounds + 3; ++n) ASSERT_TRUE(rh::Append(file, SampleRound(n)));
  const std::vector<rh::Round> rounds = rh::Load(file);
  ASSERT_EQ(rounds.size(), static_cast<size_t>(rh::kMaxRounds));
  EXPECT_TRUE(rounds.front() == SampleRound(4));
  EXPECT_TRUE(rounds.back() == SampleRound(rh::kMaxRounds + 3));
}

TEST(RoundHistoryFile, AWriteCutShortLeavesTheOldFile) {
  TempDir dir;
  const std::string file = dir.path + "/acc_rounds.bin";
  for (int n = 1; n <= 3; ++n) ASSERT_TRUE(rh::Append(file, SampleRound(n)));
  std::string before;
  ASSERT_TRUE(ReadWholeFile(file, &before));
  // A child whose file size limit stops its write in the middle: the write fails, and
  // the file the next start reads is the old one, byte for byte.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // With SIGXFSZ ignored, going over the size limit makes the write fail with an error instead
    // of killing the child.
    signal(SIGXFSZ, SIG_IGN);
    // Half the old file's size: the rewrite, which holds four rounds, cannot fit within it.
    struct rlimit lim = {static_cast<rlim_t>(before.size() / 2), static_cast<rlim_t>(before.size() / 2)};
    setrlimit(RLIMIT_FSIZE, &lim);
    // The child exits 0 only when Append reports the failure, which the parent expects.
    _exit(rh::Append(file, SampleRound(4)) ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the cut write was reported as written";
  std::string after;
  ASSERT_TRUE(ReadWholeFile(file, &after));
  EXPECT_EQ(after, before);
  EXPECT_EQ(rh::Load(file).size(), 3u);
  // A killed writer's temporary file is not read, and the next write clears it.
  ASSERT_TRUE(WriteFileAtomic(dir.path + "/other", "x"));
  // A leftover file named with the history file's temporary prefix, as a killed writer would leave
  // behind.
  FILE* stale = std::fopen((TempFilePrefix(file) + "999999.0").c_str(), "wb");
  ASSERT_NE(stale, nullptr);
  std::fputs("TVRH", stale);
  std::fclose(stale);
  // Load ignores the leftover; the following Append must still succeed and add round 4.
  EXPECT_EQ(rh::Load(file).size(), 3u);
  ASSERT_TRUE(rh::Append(file, SampleRound(4)));
  EXPECT_EQ(rh::Load(file).size(), 4u);
}

// Writes v little-endian into four bytes starting at `at`.
void PutU32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
}

TEST(RoundHistoryFile, AHostileFileYieldsTheValidRoundsBeforeTheDamageOrNone) {
  const std::string good = rh::EncodeFile({SampleRound(1), SampleRound(2), SampleRound(3)});
  const size_t first_len = rh::EncodeRound(SampleRound(1)).size();
  // An 8-byte header, then each round as a 4-byte length followed by its bytes, so the second
  // length starts at 12 + first_len.
  const size_t second_at = 8 + 4 + first_len;  // the second round's length field
  const size_t round_at = 12;                  // the first round's bytes
  // Byte offsets inside a round: own seat at 24, mission card at 25, pile count at 29.
  const struct {
    const char* what;
    std::function<void(std::string&)> damage;
    size_t rounds;
  } cases[] = {
      {"unchanged", [](std::string&) {}, 3},
      {"empty", [](std::string& s) { s.clear(); }, 0},
      {"header cut", [](std::string& s) { s.resize(6); }, 0},
      {"another magic", [](std::string& s) { s[0] = 'X'; }, 0},
      {"a later version", [](std::string& s) { s[4] = 2; }, 0},
      {"cut in the second round", [=](std::string& s) { s.resize(second_at + 20); }, 1},
      {"a count beyond the rounds", [](std::string& s) { s[6] = static_cast<char>(0xFF); s[7] = 0x7F; }, 3},
      {"a round length of 4 GiB", [=](std::string& s) { PutU32(s, second_at, 0xFFFFFFFFu); }, 1},
      {"a round length past the end", [=](std::string& s) { PutU32(s, second_at, 1000); }, 1},
      {"a round one byte short", [=](std::string& s) { PutU32(s, 8, static_cast<uint32_t>(first_len - 1)); }, 0},
      {"an own seat of 9", [=](std::string& s) { s[round_at + 24] = 9; }, 0},
      {"a card code of 99", [=](std::string& s) { s[round_at + 30] = 99; }, 0},
      {"a pile of 255 cards", [=](std::string& s) { s[round_at + 29] = static_cast<char>(0xFF); }, 0},
      {"a move count of 65535", [=](std::string& s) {
         // Both bytes of the move count, counted back from the end of the first round, are set to
         // 0xFF, a count of 65535 the round cannot hold.
         s[round_at + first_len - 2 - 3 * 5 - 1 - 2 - 1] = static_cast<char>(0xFF);
         s[round_at + first_len - 2 - 3 * 5 - 1 - 2 - 1 + 1] = static_cast<char>(0xFF);
       }, 0},
      {"a move of another kind", [=](std::string& s) { s[round_at + first_len - 7] = 40; }, 0},
      {"garbage after the rounds", [](std::string& s) { s += std::string(100, '\x7F'); }, 3},
  };
  // Each case damages a fresh copy of the good file.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = good;
    c.damage(bytes);
    std::vector<rh::Round> rounds;
    rh::DecodeFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &rounds);
    ASSERT_EQ(rounds.size(), c.rounds);
    // Whatever survives must be the original rounds, in order from the first.
    for (size_t i = 0; i < rounds.size(); ++i) EXPECT_TRUE(rounds[i] == SampleRound(static_cast<int>(i) + 1));
  }
}

TEST(RoundHistoryFile, AFileOfAnotherVersionIsKeptAsideNotOverwritten) {
  TempDir dir;
  const std::string file = dir.path + "/acc_rounds.bin";
  std::string later = rh::EncodeFile({SampleRound(1)});
  // Byte 4 holds the version; a later version must not be read.
  later[4] = 2;  // a later client's version
  ASSERT_TRUE(WriteFileAtomic(file, later));
  EXPECT_TRUE(rh::Load(file).empty());
  // Append moves the unread file aside to ".unread" unchanged and starts a new file holding only
  // round 2.
  ASSERT_TRUE(rh::Append(file, SampleRound(2)));
  std::string aside;
  ASSERT_TRUE(ReadWholeFile(file + ".unread", &aside));
  EXPECT_EQ(aside, later);
  const std::vector<rh::Round> rounds = rh::Load(file);
  ASSERT_EQ(rounds.size(), 1u);
  EXPECT_TRUE(rounds[0] == SampleRound(2));
}

TEST(RoundHistoryFile, ARoundTooLongForItsCapKeepsItsFirstMoves) {
  rh::Round r = SampleRound(1);
  r.moves.clear();
  // 1000 moves of 50 cards each, far more than one round may encode.
  for (int i = 0; i < 1000; ++i) r.moves.push_back({MoveKind::kMeld, 0, -1, -1, std::vector<int8_t>(50, 7)});
  const std::string bytes = rh::EncodeRound(r);
  // The encoder trims moves until the round fits within kMaxRoundBytes.
  EXPECT_LE(bytes.size(), rh::kMaxRoundBytes);
  rh::Round back;
  ASSERT_TRUE(rh::DecodeRound(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &back));
  ASSERT_FALSE(back.moves.empty());
  EXPECT_LE(back.moves.size(), static_cast<size_t>(rh::kMaxMoves));
  // std::equal walks only back's moves, so the kept moves must be the first ones of the original,
  // in order.
  EXPECT_TRUE(std::equal(back.moves.begin(), back.moves.end(), r.moves.begin()));
}

}  // namespace
