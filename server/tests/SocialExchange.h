#pragma once
// The social side's requests as the client makes them: service exchanges on a connection
// of their own that name the account (account id and user number), and the reading of
// the records that come back.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "ProtocolClient.h"
#include "Session.h"

// One exchange on a new connection: the reply, or null when the server closed it.
inline std::unique_ptr<Packet> ServiceExchange(int port, Packet& request, const char* source = nullptr) {
  ProtocolClient c;
  if (!c.Connect(port, "127.0.0.1", source)) {
    ADD_FAILURE() << "cannot connect from " << (source ? source : "127.0.0.1");
    return nullptr;
  }
  c.Send(request);
  return c.RecvId(request.id, 5000);
}

// A request that starts with the account id and user number of `who`.
inline Packet NamedRequest(uint16_t id, const MasterAccount& who) {
  Packet p(id);
  p.WriteFixedText(who.account_id.c_str(), 30);
  p.WriteInt32(who.user_number);
  return p;
}

// A friend request from `me` to the account `other`.
inline Packet FriendRequest(const MasterAccount& me, const std::string& other) {
  Packet p = NamedRequest(VX_PROTOCOL_FRIEND_REQUEST, me);
  p.WriteFixedText("nick", 50);
  p.WriteFixedText(other.c_str(), 30);
  return p;
}

// `me` accepts the friend request of the account `other`.
inline Packet FriendAccept(const MasterAccount& me, const std::string& other) {
  Packet p = NamedRequest(VX_PROTOCOL_FRIEND_ACCEPT, me);
  p.WriteFixedText("nick", 50);
  p.WriteFixedText(other.c_str(), 30);
  p.WriteFixedText("", 50);
  return p;
}

inline std::string FieldText(const uint8_t* rec, size_t off, size_t width) {
  return std::string(reinterpret_cast<const char*>(rec + off), strnlen(reinterpret_cast<const char*>(rec + off), width));
}

inline int32_t FieldInt32(const uint8_t* rec, size_t off) {
  int32_t v;
  std::memcpy(&v, rec + off, 4);
  return v;
}

inline int64_t FieldInt64(const uint8_t* rec, size_t off) {
  int64_t v;
  std::memcpy(&v, rec + off, 8);
  return v;
}

// Reads `n` int32 from `p` (0 for those missing).
template <size_t N>
inline void ReadInts(Packet& p, int32_t (&out)[N]) {
  for (auto& v : out) {
    v = 0;
    p.ReadInt32(&v);
  }
}
