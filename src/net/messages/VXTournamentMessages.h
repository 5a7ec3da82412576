#pragma once
// The tournament lobby's messages: the lists of tournament records (170, in the lobby's
// and the ranking's form), the place rows of one finished tournament (171), the answer
// to a registration or its cancel (200 / 201) and the details text (169).
//
// Every count read from the wire is bounded by what the packet really holds: a negative
// count reads nothing, a count larger than the packet reads the whole records there are.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "net/Packet.h"
#include "net/messages/VXGlobalMessages.h"
#include "net/messages/VXTableRecords.h"

class VXTournamentMessages {
 public:
  // The details buffer of the info popup; a text always ends one byte short of it.
  static constexpr size_t kDetailsSize = 6144;

  // 170 as the lobby gets it: int32 count, then the records. False when the count is
  // missing.
  static bool ReadList(Packet& p, std::vector<VXType_tournament_info>* out);
  // 170 as the ranking gets it: four int32 skipped, then as ReadList.
  static bool ReadFinishedList(Packet& p, std::vector<VXType_tournament_info>* out);
  // 171: int32 count, then 128-byte place rows.
  static bool ReadRanking(Packet& p, std::vector<VXType_tournament_result>* out);

  // 169 (central): int32 result; non-zero: two int32 skipped, int32 length n and n bytes
  // of text. Copies at most `size` - 1 bytes into `buffer` and terminates it. False for
  // result 0 or a short packet (the buffer then holds an empty text).
  static bool ReadDetails(Packet& p, char* buffer, size_t size);
};

// 200 / 201 answer: int32 result; non-zero: int32 skipped, int32 outcome, int32 rubies,
// int64 chips, the record.
struct VXMsg_tournament_entry_reply {
  int32_t result = 0;
  int32_t outcome = 0;
  int32_t rubies = 0;
  int64_t chips = 0;
  VXType_tournament_info record;
  // 1 for a whole non-zero answer, 0 for a refusal or a short packet (result then 0).
  int Read(Packet& p);
  int Write(Packet& p) const;
};

// The 56-byte room record that asks for the own seat at a tournament's table (204).
VXType_room_info TournamentSeatRequest(int32_t tournament_id);
