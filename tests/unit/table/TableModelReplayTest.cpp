// Whole rounds recorded from the local server, replayed into TableModel with no window
// and no GL: after each packet the model must hold what the packet says, keep its
// invariants, and agree with every later full table the server sends.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "net/messages/VXPlayerAction.h"
#include "net/messages/VXProtocolTable.h"
#include "net/messages/VXTableMessages.h"
#include "unit/table/TableReplay.h"

namespace {

using table_testing::LoadFixture;

// Lists codes in deck order, with -100 for an empty slot so it never equals a real code, 52 or -1.
std::vector<int> Codes(const GameVXCardDeck& d) {
  std::vector<int> v;
  for (int i = 0; i < d.count; ++i) v.push_back(d.cards[i] ? d.cards[i]->code : -100);
  return v;
}

// Order-free comparison that still keeps duplicates, used for melds where only membership is
// compared.
std::multiset<int> CodeSet(const GameVXCardDeck& d) {
  std::vector<int> v = Codes(d);
  return {v.begin(), v.end()};
}

// Snapshot taken before each Apply; seats with no player keep -1 for hand and melds.
struct Counts {
  int hand[TableModel::kSeats] = {-1, -1, -1, -1};
  int melds[TableModel::kSeats] = {-1, -1, -1, -1};
  int pile = 0;
  explicit Counts(const TableModel& m) : pile(m.pile.count) {
    for (int s = 0; s < TableModel::kSeats; ++s) {
      if (!m.players[s]) continue;
      hand[s] = m.players[s]->hand.count;
      melds[s] = m.players[s]->meld_count;
    }
  }
};

// What one packet must have done to the model, judged from the packet itself.
void ExpectApplied(const TableModel& m, const Counts& before, Packet& packet, const TableChanges& changes,
                   int index) {
  SCOPED_TRACE(testing::Message() << "packet " << index << " (" << packet.id << ")");
  // Apply has already read the payload, so the read position is rewound before reading it again
  // here.
  packet.read_pos = 0;
  switch (packet.id) {
    case VX_PROTOCOL_TABLE_INFO:
    case VX_PROTOCOL_GAME_START: {
      // The seats sent are the seats held, card for card.
      VXMsg_table_info info;
      // Both messages are declared, but only the one matching the id is read.
      VXMsg_game_start start;
      const bool is_info = packet.id == VX_PROTOCOL_TABLE_INFO;
      ASSERT_TRUE(is_info ? info.Read(packet) : start.Read(packet));
      const int n = is_info ? info.entry_count : start.entry_count;
      for (int i = 0; i < n; ++i) {
        const VXTableSeatEntry& e = is_info ? info.entries[i] : start.entries[i];
        ASSERT_NE(m.Player(e.seat), nullptr);
        EXPECT_EQ(Codes(m.Player(e.seat)->hand), Codes(e.player->hand)) << "seat " << e.seat;
        EXPECT_EQ(m.Player(e.seat)->meld_count, e.player->meld_count) << "seat " << e.seat;
      }
      if (is_info) {
        EXPECT_EQ(Codes(m.pile), Codes(info.pile));
        EXPECT_EQ(m.stock_used, info.status.stock_taken);
      } else {
        // The first pile card is the mission card, kept apart.
        ASSERT_GE(start.pile.count, 1);
        EXPECT_EQ(m.mission_card, start.pile.cards[0]->code);
        // The mission card is kept apart, so the model's pile is one shorter than the packet's: a
        // start pile of 2 leaves 1.
        EXPECT_EQ(m.pile.count, start.pile.count - 1);
        EXPECT_EQ(m.room.TableState(), 2);
      }
      break;
    }
    case VX_PROTOCOL_GAME_TURN: {
      VXMsg_game_turn t;
      ASSERT_TRUE(t.Read(packet));
      EXPECT_EQ(m.turn.TurnSeat(), t.status.turn.TurnSeat());
      EXPECT_EQ(m.stock_used, t.status.stock_taken);
      break;
    }
    case VX_PROTOCOL_GAME_PLAYER_ACTION: {
      VXMsg_player_action_event ev;
      // The read result is not checked; ok, action and seat come from whatever was read.
      ev.Read(packet);
      if (!ev.ok) {
        EXPECT_TRUE(changes.Has(TableChangeKind::kMoveRefused));
        break;
      }
      const GameVXPlayer* p = m.Player(ev.seat);
      // END is checked before the null test, so it passes even for a seat the model does not hold;
      // no seat may have the turn afterwards.
      if (ev.action == VX_ACTION_END) {
        EXPECT_EQ(m.turn.TurnSeat(), -1);
        break;
      }
      ASSERT_NE(p, nullptr);
      const int s = ev.seat;
      if (ev.action == VX_ACTION_DRAW) {
        EXPECT_EQ(p->hand.count, before.hand[s] + 1);
        EXPECT_EQ(m.stock_used, ev.stock_taken);
        if (s == m.my_seat) {
          EXPECT_GE(p->hand.Index_Of(ev.card.code), 0);
        }
      } else if (ev.action == VX_ACTION_DOWN) {
        ASSERT_EQ(p->meld_count, before.melds[s] + 1);
        EXPECT_EQ(CodeSet(*p->melds[p->meld_count - 1]), CodeSet(ev.cards));
        // These are the pile cards used in the meld. With the one pile card taken into a
        // three-card meld, from_pile is 1 and the hand goes from 11 to 11 + 1 - 3 = 9.
        const int from_pile = before.pile - m.pile.count;
        EXPECT_GE(from_pile, 0);
        EXPECT_EQ(p->hand.count, before.hand[s] + from_pile - ev.cards.count);
      } else if (ev.action == VX_ACTION_ATTACH) {
        EXPECT_EQ(p->hand.count, before.hand[s] - ev.cards.count);
        const GameVXPlayer* t = m.Player(ev.target_seat);
        ASSERT_NE(t, nullptr);
        // Every attached code must now be found in the target meld.
        for (int i = 0; i < ev.cards.count; ++i)
          EXPECT_GE(t->melds[ev.target_meld]->Index_Of(ev.cards.cards[i]->code), 0);
      } else if (ev.action == VX_ACTION_THROW) {
        EXPECT_EQ(p->hand.count, before.hand[s] - 1);
        ASSERT_EQ(m.pile.count, before.pile + 1);
        EXPECT_EQ(m.pile.cards[m.pile.count - 1]->code, ev.card.code);
        EXPECT_EQ(m.turn.TurnSeat(), -1);
      }
      break;
    }
    // A result moves the table state to 3 and a ranking to 4, after 2 during play.
    case VX_PROTOCOL_GAME_RESULT: EXPECT_EQ(m.room.TableState(), 3); break;
    case VX_PROTOCOL_GAME_RANKING: EXPECT_EQ(m.room.TableState(), 4); break;
    default: break;
  }
}

struct Replayed {
  int applied = 0;
  // Indexed by action constant; the tally below assumes each constant is below 5.
  int moves[5] = {};  // accepted moves by action
  int results = 0;
};

// Feeds a fixture to a model as the client would: a room entry (204) enters the table
// with the account it names as the own one; every other packet goes to Apply.
Replayed Replay(const char* name, TableModel& m) {
  Replayed r;
  auto packets = LoadFixture(name);
  EXPECT_FALSE(packets.empty()) << name;
  for (size_t i = 0; i < packets.size(); ++i) {
    Packet& p = *packets[i];
    // The entry packet skips Apply, so it gets no change checks, no invariant check and no applied
    // count.
    if (p.id == VX_PROTOCOL_ROOM_ENTER) {
      VXMsg_room_enter_reply reply;
      EXPECT_TRUE(reply.Read(p));
      char id[31] = {};
      std::memcpy(id, reply.user_info, 30);
      m.SetOwnAccount(id);
      m.Enter(reply.room, 0);
      continue;
    }
    // A full table sent during the round must agree with what the model kept.
    if (p.id == VX_PROTOCOL_TABLE_INFO && m.table_ready && m.room.TableState() == 2) {
      VXMsg_table_info info;
      if (info.Read(p) && (info.mode == 2 || info.status.room.TableState() == 2)) {
        for (int k = 0; k < info.entry_count; ++k) {
          const VXTableSeatEntry& e = info.entries[k];
          const GameVXPlayer* held = m.Player(e.seat);
          if (!held || !e.player) continue;
          EXPECT_EQ(held->hand.count, e.player->hand.count) << "packet " << i << " seat " << e.seat;
          EXPECT_EQ(held->meld_count, e.player->meld_count) << "packet " << i << " seat " << e.seat;
        }
        EXPECT_EQ(Codes(m.pile), Codes(info.pile)) << "packet " << i;
      }
      // info.Read consumed the payload; rewinding lets Apply read it from the start.
      p.read_pos = 0;
    }
    const Counts before(m);
    TableChanges changes;
    m.Apply(p, &changes);
    // Recorded rounds are consistent, so no packet may be rejected or reported as drifting.
    EXPECT_FALSE(changes.Has(TableChangeKind::kRejected)) << "packet " << i << " (" << p.id << ")";
    EXPECT_FALSE(changes.Has(TableChangeKind::kCountDrift)) << "packet " << i << " (" << p.id << ")";
    ExpectApplied(m, before, p, changes, static_cast<int>(i));
    char why[160] = {};
    EXPECT_TRUE(m.Check_Invariants(why, sizeof(why))) << "after packet " << i << " (" << p.id << "): " << why;
    ++r.applied;
    // Each change kind adds to the tally the tests use to show every move path ran.
    for (const TableChange& c : changes) {
      switch (c.kind) {
        case TableChangeKind::kCardDrawn: ++r.moves[VX_ACTION_DRAW]; break;
        case TableChangeKind::kMeldLaid: ++r.moves[VX_ACTION_DOWN]; break;
        case TableChangeKind::kCardsAttached: ++r.moves[VX_ACTION_ATTACH]; break;
        case TableChangeKind::kCardThrown: ++r.moves[VX_ACTION_THROW]; break;
        case TableChangeKind::kMoveEnded: ++r.moves[VX_ACTION_END]; break;
        case TableChangeKind::kResult: ++r.results; break;
        default: break;
      }
    }
  }
  return r;
}

TEST(TableReplay, ARoundOfFourSeatsWithARejoinKeepsEveryCardOnce) {
  TableModel m;
  const Replayed r = Replay("rejoin_round.bin", m);
  // The recording holds every kind of move, so each path of the model ran.
  EXPECT_GT(r.moves[VX_ACTION_DRAW], 0);
  EXPECT_GT(r.moves[VX_ACTION_DOWN], 0);
  EXPECT_GT(r.moves[VX_ACTION_ATTACH], 0);
  EXPECT_GT(r.moves[VX_ACTION_THROW], 0);
  EXPECT_EQ(r.results, 1);
  EXPECT_GE(m.my_seat, 0);
}

TEST(TableReplay, TheLastTurnEndedWithoutADrawSettlesTheRound) {
  TableModel m;
  const Replayed r = Replay("last_turn_end.bin", m);
  // The last turn ends with END and no draw, exactly once.
  EXPECT_EQ(r.moves[VX_ACTION_END], 1);
  EXPECT_EQ(r.results, 1);
  EXPECT_EQ(m.room.TableState(), 4) << "the ranking follows the result";
  EXPECT_EQ(m.my_seat, 0);
}

}  // namespace
