#pragma once
// A player seated at a table of the 100-chip room through the master, as the client gets
// there: the seat's connection, its account and the table number.
#include <cstdint>

#include "LiveServer.h"
#include "ProtocolClient.h"
#include "Session.h"
#include "net/messages/VXTableMessages.h"

struct SeatedPlayer {
  ProtocolClient game;
  MasterAccount who;
  int32_t table = -1;  // the table number of the room record
};

// Enters through the master and asks for a table of the 100-chip room; true once the
// table's information came back.
inline bool Sit(LiveServer& live, const char* device, SeatedPlayer& p) {
  if (!EnterThroughMaster(live.master(), device, p.game, &p.who)) return false;
  VXMsg_room_enter_request req;
  req.room.SetTurnSeconds(40);
  req.room.SetSeats(4);
  req.room.SetStake(100);
  Packet out;
  Build_Packet(req, out);
  p.game.Send(out);
  auto r = p.game.RecvId(VX_PROTOCOL_ROOM_ENTER, 5000);
  VXMsg_room_enter_reply rep;
  if (!r || !rep.Read(*r) || !rep.result) return false;
  p.table = rep.room.TableNumber();
  Packet q;
  Build_Packet(VXMsg_table_info_request{}, q);
  p.game.Send(q);
  return p.game.RecvId(VX_PROTOCOL_TABLE_INFO, 5000) != nullptr;
}
