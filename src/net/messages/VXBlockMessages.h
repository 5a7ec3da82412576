#pragma once
// The messages of the player's block list, shared by the client and the local server. They
// travel on the player's own logged-in session (master or game server alike). An account
// on the list can no longer reach the player: its messages, gifts and friend requests are
// refused as undeliverable and its table chat is not relayed to the player (the server's
// rules, server/RULES.md). A reader returns 1 when the whole message was present; when the
// payload ends early it returns 0 and the fields not reached keep their initial values.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "net/Packet.h"
#include "net/messages/VXProtocolTable.h"
#include "net/messages/VXTableRecords.h"

// An account of a block list (80 bytes): account id (text 30), nickname (text 50). Both
// texts are zero padded and end inside their field.
struct VXType_blocked_player : VXRawRecord<80> {
  static constexpr size_t kAccountId = 0;
  static constexpr size_t kIdSize = 30;
  static constexpr size_t kNickname = 30;
  static constexpr size_t kNameSize = 50;
  std::string AccountId() const;
  void SetAccountId(const std::string& id);
  std::string Nickname() const;
  void SetNickname(const std::string& name);
};

// 230 (block) and 231 (unblock), client to server: the other player's account id (text 30;
// a longer id is cut to 29 bytes).
template <uint16_t Id>
struct VXMsg_block_change_request {
  static constexpr uint16_t kId = Id;
  std::string account_id;
  int Write(Packet& packet) const;
  int Read(Packet& packet);
};
using VXMsg_block_request = VXMsg_block_change_request<VX_PROTOCOL_BLOCK>;
using VXMsg_unblock_request = VXMsg_block_change_request<VX_PROTOCOL_UNBLOCK>;

// 230 and 231, server to client: the result (VX_BLOCK_*), then the account as the request
// named it: its account id, and its nickname when the account exists.
template <uint16_t Id>
struct VXMsg_block_change_reply {
  static constexpr uint16_t kId = Id;
  int32_t result = VX_BLOCK_REFUSED;
  VXType_blocked_player player;
  int Write(Packet& packet) const;
  int Read(Packet& packet);
};
using VXMsg_block_reply = VXMsg_block_change_reply<VX_PROTOCOL_BLOCK>;
using VXMsg_unblock_reply = VXMsg_block_change_reply<VX_PROTOCOL_UNBLOCK>;

// 232, client to server: a page of the list from entry `first` (0 the newest).
struct VXMsg_block_list_request {
  static constexpr uint16_t kId = VX_PROTOCOL_BLOCK_LIST;
  int32_t first = 0;
  int Write(Packet& packet) const;
  int Read(Packet& packet);
};

// 232, server to client: how many accounts the list holds, the index of the page's first
// entry, the page's entry count (0 to kPage), then the entries, the most recently blocked
// first. A page past the end is empty. The reader refuses a count above kPage or one the
// payload does not hold.
struct VXMsg_block_list {
  static constexpr uint16_t kId = VX_PROTOCOL_BLOCK_LIST;
  static constexpr int32_t kPage = 200;  // 12 + 200 x 80 bytes fit a packet
  int32_t total = 0;
  int32_t first = 0;
  std::vector<VXType_blocked_player> entries;
  int Write(Packet& packet) const;
  int Read(Packet& packet);
};
static_assert(12 + VXMsg_block_list::kPage * VXType_blocked_player::kSize <= kPacketMaxPayload,
              "a page of the block list fits one packet");
