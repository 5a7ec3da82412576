/*
 * Serializes the block-list messages as fixed-size records: an account id travels as a 30-byte
 * zero-padded field through PutRecordText and RecordText, and each list entry as its raw 80-byte
 * record. The request and reply templates get one shared body here, instantiated for both the
 * block and the unblock ids.
 */
#include "net/messages/VXBlockMessages.h"

#include "net/messages/VXSocialRecords.h"

std::string VXType_blocked_player::AccountId() const { return RecordText(raw, kAccountId, kIdSize); }
void VXType_blocked_player::SetAccountId(const std::string& id) { PutRecordText(raw, kAccountId, kIdSize, id); }
std::string VXType_blocked_player::Nickname() const { return RecordText(raw, kNickname, kNameSize); }
void VXType_blocked_player::SetNickname(const std::string& name) { PutRecordText(raw, kNickname, kNameSize, name); }

template <uint16_t Id>
int VXMsg_block_change_request<Id>::Write(Packet& p) const {
  // Padding the id into a fixed field makes every request carry exactly 30 bytes, whatever the
  // string's length.
  uint8_t field[VXType_blocked_player::kIdSize];
  PutRecordText(field, 0, sizeof(field), account_id);
  return p.WriteBytes(field, sizeof(field));
}

template <uint16_t Id>
int VXMsg_block_change_request<Id>::Read(Packet& p) {
  uint8_t field[VXType_blocked_player::kIdSize];
  if (!p.ReadBytes(field, sizeof(field))) return 0;
  account_id = RecordText(field, 0, sizeof(field));
  return 1;
}

template <uint16_t Id>
int VXMsg_block_change_reply<Id>::Write(Packet& p) const {
  return p.WriteInt32(result) && p.WriteBytes(player.raw, player.kSize);
}

template <uint16_t Id>
int VXMsg_block_change_reply<Id>::Read(Packet& p) {
  return p.ReadInt32(&result) && p.ReadBytes(player.raw, player.kSize);
}

// These explicit instantiations are what other files link against, since the template bodies are
// defined only here.
template struct VXMsg_block_change_request<VX_PROTOCOL_BLOCK>;
template struct VXMsg_block_change_request<VX_PROTOCOL_UNBLOCK>;
template struct VXMsg_block_change_reply<VX_PROTOCOL_BLOCK>;
template struct VXMsg_block_change_reply<VX_PROTOCOL_UNBLOCK>;

int VXMsg_block_list_request::Write(Packet& p) const { return p.WriteInt32(first); }

int VXMsg_block_list_request::Read(Packet& p) { return p.ReadInt32(&first); }

int VXMsg_block_list::Write(Packet& p) const {
  // A page larger than kPage is refused before writing, matching the reader's own limit.
  if (entries.size() > static_cast<size_t>(kPage)) return 0;
  if (!p.WriteInt32(total) || !p.WriteInt32(first) || !p.WriteInt32(static_cast<int32_t>(entries.size()))) return 0;
  for (const VXType_blocked_player& e : entries)
    if (!p.WriteBytes(e.raw, e.kSize)) return 0;
  return 1;
}

int VXMsg_block_list::Read(Packet& p) {
  entries.clear();
  int32_t count = 0;
  if (!p.ReadInt32(&total) || !p.ReadInt32(&first) || !p.ReadInt32(&count)) return 0;
  // Because the count is checked against the remaining payload first, the loop below cannot run
  // short, so its ReadBytes results go unchecked; a count of 3, for example, needs at least 240
  // bytes left.
  if (count < 0 || count > kPage || p.Remaining() < static_cast<size_t>(count) * VXType_blocked_player::kSize)
    return 0;
  entries.resize(static_cast<size_t>(count));
  for (VXType_blocked_player& e : entries) p.ReadBytes(e.raw, e.kSize);
  return 1;
}
