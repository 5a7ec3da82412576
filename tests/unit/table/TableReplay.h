#pragma once
// Recorded table sessions for TableModel: the packets one client received from the local
// server, in order, and a text picture of the whole model for before/after comparisons.
//
// A fixture file is a run of records: message id and payload length (16-bit
// little-endian each), then the payload. They are made from the files the server writes
// with --record-packets DIR (server/tests record there when TOLVAN_RECORD_PACKETS is set):
// the packets of the game server's table connection (ids 199 to 221 and 204), in the
// order of their serial numbers.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "modes/play/TableModel.h"
#include "net/Packet.h"

namespace table_testing {

inline std::string FixturePath(const char* name) {
  const char* root = std::getenv("TOLVAN_TEST_SOURCE_DIR");
  return std::string(root ? root : ".") + "/tests/unit/table/fixtures/" + name;
}

// The packets of a fixture; empty when the file is missing or cut short.
inline std::vector<std::unique_ptr<Packet>> LoadFixture(const char* name) {
  std::vector<std::unique_ptr<Packet>> out;
  FILE* f = std::fopen(FixturePath(name).c_str(), "rb");
  if (!f) return out;
  uint8_t head[4];
  while (std::fread(head, 1, 4, f) == 4) {
    const uint16_t id = static_cast<uint16_t>(head[0] | head[1] << 8);
    const size_t n = static_cast<size_t>(head[2] | head[3] << 8);
    std::vector<uint8_t> payload(n);
    if (n && std::fread(payload.data(), 1, n, f) != n) {
      out.clear();
      break;
    }
    auto p = std::make_unique<Packet>(id);
    p->WriteBytes(payload.data(), n);
    p->read_pos = 0;
    out.push_back(std::move(p));
  }
  std::fclose(f);
  return out;
}

inline void AppendDeck(std::string& s, const GameVXCardDeck& d) {
  s += "[";
  for (int i = 0; i < d.count; ++i) {
    const VXType_card* c = d.cards[i];
    s += c ? std::to_string(c->code) + "/" + std::to_string(c->owner_seat) : std::string("null");
    s += i + 1 < d.count ? " " : "";
  }
  s += "]";
}

template <size_t N>
void AppendRaw(std::string& s, const uint8_t (&raw)[N]) {
  char hex[3];
  for (size_t i = 0; i < N; ++i) {
    std::snprintf(hex, sizeof(hex), "%02x", raw[i]);
    s += hex;
  }
  s += " ";
}

// Everything the model holds, as text: two pictures are equal when the models are.
inline std::string Picture(const TableModel& m) {
  std::string s = "own " + std::to_string(m.my_seat) + " ready " + std::to_string(m.table_ready) + " stock " +
                  std::to_string(m.stock_used) + " mission " + std::to_string(m.mission_card) + "\n";
  AppendRaw(s, m.room.raw);
  AppendRaw(s, m.turn.raw);
  AppendRaw(s, m.tournament.raw);
  AppendRaw(s, m.progress.raw);
  s += "\npile ";
  AppendDeck(s, m.pile);
  for (int seat = 0; seat < TableModel::kSeats; ++seat) {
    const GameVXPlayer* p = m.players[seat];
    s += "\nseat " + std::to_string(seat);
    if (!p) continue;
    s += " status " + std::to_string(p->status) + " ";
    AppendRaw(s, p->seat.raw);
    AppendRaw(s, p->profile);
    s += "hand ";
    AppendDeck(s, p->hand);
    s += " pickup ";
    AppendDeck(s, p->pickup);
    for (int k = 0; k < p->meld_count; ++k) {
      s += " meld ";
      AppendDeck(s, *p->melds[k]);
    }
  }
  for (int seat = 0; seat < TableModel::kSeats; ++seat)
    s += " r" + std::to_string(m.result_order[seat]) + "/" + std::to_string(m.result_rank[seat]) + "/" +
         std::to_string(m.result_total[seat]);
  s += " last " + std::to_string(m.last_throw.active) + "/" + std::to_string(m.last_throw.card);
  return s;
}

}  // namespace table_testing
