#pragma once
// A player on the tournament server, as the client gets there (master login, the server
// address of kind 2, login there), and the tournament requests and pushes it sees.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "LiveServer.h"
#include "ProtocolClient.h"
#include "Session.h"
#include "net/messages/VXGlobalMessages.h"
#include "net/messages/VXTableMessages.h"
#include "net/messages/VXTableRecords.h"

struct TourAnswer {
  int32_t result = -1;  // -1 no answer
  int32_t refusal = 0;  // after a zero result
  int32_t outcome = -1;
  int32_t rubies = 0;
  int64_t chips = 0;
  VXType_tournament_info record;
};

class TourPlayer {
 public:
  bool Enter(int master_port, const std::string& device) {
    ProtocolClient master;
    if (!LoginOnMaster(master, master_port, device.c_str(), &who)) return false;
    ServerInfo tour = AskGameServer(master, 2);
    if (tour.Kind() != 2 || !LeaveServer(master)) return false;
    master.Close();
    return LoginOnGame(conn, tour.Port(), who.account_id, who.user_number) == 0;
  }

  // 200 or 201 for `id`, and its answer.
  TourAnswer Ask(uint16_t msg, int32_t id) {
    Packet p(msg);
    p.WriteInt32(id);
    conn.Send(p);
    TourAnswer a;
    auto r = conn.RecvId(msg, 5000, &seen);
    if (!r || !r->ReadInt32(&a.result)) return a;
    if (a.result == 0) {
      r->ReadInt32(&a.refusal);
      return a;
    }
    int32_t skipped = 0;
    r->ReadInt32(&skipped);
    r->ReadInt32(&a.outcome);
    r->ReadInt32(&a.rubies);
    r->ReadInt64(&a.chips);
    r->ReadBytes(a.record.raw, sizeof(a.record.raw));
    return a;
  }

  // The lobby's list (170 on the tournament server).
  std::vector<VXType_tournament_info> List() {
    Packet p(VX_PROTOCOL_TOURNAMENT_LIST);
    p.WriteInt32(0);
    conn.Send(p);
    std::vector<VXType_tournament_info> out;
    auto r = conn.RecvId(VX_PROTOCOL_TOURNAMENT_LIST, 5000, &seen);
    int32_t n = 0;
    if (!r || !r->ReadInt32(&n)) return out;
    for (int32_t i = 0; i < n; ++i) {
      VXType_tournament_info t;
      if (!r->ReadBytes(t.raw, sizeof(t.raw))) break;
      out.push_back(t);
    }
    return out;
  }

  // Waits for a push (199) of tournament `id` with `status`, looking at what was seen first.
  bool WaitStatus(int32_t id, int32_t status, int timeout_ms, VXType_tournament_info* got = nullptr) {
    auto matches = [&](Packet& p) {
      if (p.id != VX_PROTOCOL_TOURNAMENT_TABLE) return false;
      VXMsg_tournament_table m;
      Packet copy(p);  // the seen packets stay unread
      if (!m.Read(copy) || m.info.TournamentId() != id || m.info.Status() != status) return false;
      if (got) *got = m.info;
      return true;
    };
    for (auto& p : seen)
      if (p && matches(*p)) return true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      const int left = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
      if (left <= 0) return false;
      auto p = conn.Recv(left);
      if (!p) return false;
      if (matches(*p)) return true;
      seen.push_back(std::move(p));
    }
  }

  // The packets of `msg` seen so far.
  std::vector<Packet*> Seen(uint16_t msg) {
    std::vector<Packet*> out;
    for (auto& p : seen)
      if (p && p->id == msg) out.push_back(p.get());
    return out;
  }

  ProtocolClient conn;
  MasterAccount who;
  std::vector<std::unique_ptr<Packet>> seen;
};
