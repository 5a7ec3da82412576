/*
 * Reads the tournament lists, ranking and details text, and reads and writes the entry reply. Each
 * list is an int32 count followed by as many fixed-size records as both the count and the
 * remaining payload allow.
 */
#include "net/messages/VXTournamentMessages.h"

#include <cstring>

namespace {

// How many records of `size` bytes to read for a wire count.
size_t Bounded(const Packet& p, int32_t count, size_t size) {
  // A count of 10, with 500 bytes left and 120-byte records, reads 4.
  if (count <= 0) return 0;
  const size_t fit = p.Remaining() / size;
  return static_cast<size_t>(count) < fit ? static_cast<size_t>(count) : fit;
}

template <class Record>
bool ReadRecords(Packet& p, std::vector<Record>* out) {
  out->clear();
  int32_t count = 0;
  // Only a missing count fails; short record data just yields fewer records.
  if (!p.ReadInt32(&count)) return false;
  const size_t n = Bounded(p, count, Record::kSize);
  out->resize(n);
  for (Record& r : *out) p.ReadBytes(r.raw, Record::kSize);
  return true;
}

}  // namespace

bool VXTournamentMessages::ReadList(Packet& p, std::vector<VXType_tournament_info>* out) {
  return ReadRecords(p, out);
}

bool VXTournamentMessages::ReadFinishedList(Packet& p, std::vector<VXType_tournament_info>* out) {
  out->clear();
  // The finished list carries four int32 fields before its count, which are read and dropped.
  for (int i = 0; i < 4; ++i) {
    int32_t skipped;
    if (!p.ReadInt32(&skipped)) return false;
  }
  return ReadRecords(p, out);
}

bool VXTournamentMessages::ReadRanking(Packet& p, std::vector<VXType_tournament_result>* out) {
  return ReadRecords(p, out);
}

bool VXTournamentMessages::ReadDetails(Packet& p, char* buffer, size_t size) {
  if (!buffer || size == 0) return false;
  buffer[0] = 0;
  int32_t result = 0, a = 0, b = 0, length = 0;
  // A zero result ends the reply; the two fields after it are read but not used.
  if (!p.ReadInt32(&result) || result == 0) return false;
  if (!p.ReadInt32(&a) || !p.ReadInt32(&b) || !p.ReadInt32(&length) || length < 0) return false;
  size_t n = static_cast<size_t>(length);
  if (n > p.Remaining()) n = p.Remaining();
  // The text is cut to the bytes present and to the buffer less one, which keeps room for the
  // zero.
  if (n > size - 1) n = size - 1;
  if (n > 0 && !p.ReadBytes(buffer, n)) n = 0;
  buffer[n] = 0;
  return true;
}

int VXMsg_tournament_entry_reply::Read(Packet& p) {
  result = 0;
  int32_t r = 0, skipped = 0;
  if (!p.ReadInt32(&r) || r == 0) return 0;
  if (!p.ReadInt32(&skipped) || !p.ReadInt32(&outcome) || !p.ReadInt32(&rubies) || !p.ReadInt64(&chips) ||
      !p.ReadBytes(record.raw, VXType_tournament_info::kSize))
    return 0;
  // The result stays 0 unless the whole reply was read.
  result = r;
  return 1;
}

int VXMsg_tournament_entry_reply::Write(Packet& p) const {
  p.WriteInt32(result);
  if (result == 0) return 1;
  p.WriteInt32(0);
  p.WriteInt32(outcome);
  p.WriteInt32(rubies);
  p.WriteInt64(chips);
  p.WriteBytes(record.raw, VXType_tournament_info::kSize);
  return 1;
}

VXType_room_info TournamentSeatRequest(int32_t tournament_id) {
  VXType_room_info room;
  room.Put(0, -1);
  room.Put(4, -1);
  room.Put(8, -1);
  // Bytes 0, 4 and 8 hold -1, as in a room-list request.
  room.Put(20, tournament_id);
  room.Put(28, 4);
  return room;
}
