#pragma once
// Builders of the server's table packets (table information, round start, turn, ready)
// and of the player records they carry, for feeding real packets to the table screen
// (table tests, fuzzing). No test framework here.
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "modes/play/GameModePlay.h"
#include "net/messages/VXProtocolTable.h"
#include "net/messages/VXTableMessages.h"

namespace play_testing {

constexpr char kOwnId[] = "Q0000000042";

// A player record as the server sends it: account id, seat, ready flag, hand cards and
// melds (each a list of codes, laid by `seat`).
inline std::unique_ptr<GameVXPlayer> MakePlayer(const char* id, int seat, int ready, std::initializer_list<int> hand,
                                                std::vector<std::vector<int>> melds = {}) {
  auto p = std::make_unique<GameVXPlayer>();
  std::strncpy(reinterpret_cast<char*>(p->profile), id, 30);
  p->seat.SetSeat(seat);
  p->seat.SetReady(ready);
  p->seat.SetTurnStart(0);
  for (int code : hand) {
    auto* c = new VXType_card();
    c->code = code;
    c->in_hand = 1;
    p->hand.Add_Card(c);
  }
  for (const auto& codes : melds) {
    GameVXCardDeck* m = p->Add_Meld(codes.size() >= 3 && CardRank(codes[0]) == CardRank(codes[1]) ? 3 : 2);
    for (int code : codes) {
      auto* c = new VXType_card();
      c->code = code;
      c->owner_seat = seat;
      m->Add_Card(c);
    }
  }
  return p;
}

struct SeatSpec {
  int seat;
  std::unique_ptr<GameVXPlayer> player;
};

inline VXType_table_status Status(int state, int host, int turn_seat, int turn_seconds = 20, int stock_taken = 0,
                                  uint32_t elapsed_ms = 0) {
  VXType_table_status s;
  s.room.SetTableState(state);
  s.room.SetTurnSeconds(turn_seconds);
  s.turn.SetHostSeat(host);
  s.turn.SetTurnSeat(turn_seat);
  s.turn.SetAutoStageSeat(-1);
  s.stock_taken = stock_taken;
  s.turn_start = elapsed_ms;
  return s;
}

// The pile and the seats' entries, as the table info and the game start both carry them.
template <class TableMsg>
void FillPileAndSeats(TableMsg& msg, std::vector<SeatSpec> seats, std::initializer_list<int> pile) {
  for (int code : pile) {
    auto* c = new VXType_card();
    c->code = code;
    msg.pile.Add_Card(c);
  }
  msg.entry_count = static_cast<int32_t>(seats.size());
  for (size_t i = 0; i < seats.size() && i < 4; ++i) {
    msg.entries[i].seat = seats[i].seat;
    msg.entries[i].player = std::move(seats[i].player);
  }
}

inline Packet TableInfo(int mode, const VXType_table_status& status, std::vector<SeatSpec> seats,
                        std::initializer_list<int> pile = {}) {
  VXMsg_table_info msg;
  msg.mode = mode;
  msg.status = status;
  FillPileAndSeats(msg, std::move(seats), pile);
  Packet p;
  Build_Packet(msg, p);
  return p;
}

inline Packet GameStart(const VXType_table_status& status, std::vector<SeatSpec> seats, std::initializer_list<int> pile) {
  VXMsg_game_start msg;
  msg.status = status;
  FillPileAndSeats(msg, std::move(seats), pile);
  Packet p;
  Build_Packet(msg, p);
  return p;
}

inline Packet Turn(const VXType_table_status& status, int seat, uint32_t used_ms = 0) {
  VXMsg_game_turn msg;
  msg.status = status;
  msg.seat.SetSeat(seat);
  msg.seat.SetReady(2);
  msg.seat.SetTurnStart(used_ms);
  Packet p;
  Build_Packet(msg, p);
  return p;
}

inline Packet Ready(int seat) {
  VXMsg_game_ready_event msg;
  msg.seat = seat;
  Packet p;
  Build_Packet(msg, p);
  return p;
}

// A packet of `id` carrying the given int32 words.
inline Packet Words(uint16_t id, std::initializer_list<int32_t> words) {
  Packet p(id);
  for (int32_t w : words) p.WriteInt32(w);
  return p;
}

}  // namespace play_testing
