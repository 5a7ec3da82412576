// The tournament lobby's messages: list and ranking counts bounded by the packet (hostile
// counts read nothing or only the records there are), the details text always terminated
// one byte short of its buffer, and the register / cancel answer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "net/messages/VXProtocolTable.h"
#include "net/messages/VXTournamentMessages.h"

namespace {

// The records differ only by id, so the order of a read-back list can be checked as ids 100, 101
// and so on.
VXType_tournament_info Record(int32_t id) {
  VXType_tournament_info r;
  r.SetTournamentId(id);
  r.SetKind(2);
  r.SetStatus(4);
  return r;
}

// A list answer claiming `count` records and holding `held` of them, after `skipped` int32.
Packet ListPacket(int32_t count, int held, int skipped = 0) {
  Packet p(VX_PROTOCOL_TOURNAMENT_LIST);
  for (int i = 0; i < skipped; ++i) p.WriteInt32(0);
  p.WriteInt32(count);
  for (int i = 0; i < held; ++i) p.WriteBytes(Record(100 + i).raw, VXType_tournament_info::kSize);
  // Rewinds so the reader starts at the skipped ints and then meets the count and the records in
  // order.
  p.read_pos = 0;
  return p;
}

// The number read is the smaller of the count and the whole records held, and a count at or below
// zero reads none: 1000 with two held reads 2, and 1 with three held reads 1.
TEST(TournamentMessages, ListCountsAreBoundedByThePacket) {
  struct Case {
    int32_t count;
    int held;
    size_t read;
  } cases[] = {{0, 0, 0}, {2, 2, 2}, {-1, 2, 0}, {INT32_MIN, 1, 0}, {1000, 2, 2}, {INT32_MAX, 3, 3}, {3, 2, 2}, {1, 3, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    // Starts with five entries, so the size checks also show that the reader replaces the vector's
    // contents instead of appending to them.
    std::vector<VXType_tournament_info> out(5);
    Packet lobby = ListPacket(c.count, c.held);
    ASSERT_TRUE(VXTournamentMessages::ReadList(lobby, &out));
    ASSERT_EQ(out.size(), c.read);
    for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i].TournamentId(), 100 + static_cast<int>(i));
    // The finished list uses the same layout behind four leading int32, which the reader steps
    // over.
    Packet ranking = ListPacket(c.count, c.held, 4);
    ASSERT_TRUE(VXTournamentMessages::ReadFinishedList(ranking, &out));
    EXPECT_EQ(out.size(), c.read);
  }
  // A record cut short is not read.
  Packet cut = ListPacket(2, 2);
  // Dropping the last byte leaves the second record incomplete, so only the first one is read.
  cut.length -= 1;
  std::vector<VXType_tournament_info> out;
  ASSERT_TRUE(VXTournamentMessages::ReadList(cut, &out));
  EXPECT_EQ(out.size(), 1u);
  // No count at all.
  Packet empty(VX_PROTOCOL_TOURNAMENT_LIST);
  // A packet with no count fails and leaves the vector empty, although it held a record before.
  EXPECT_FALSE(VXTournamentMessages::ReadList(empty, &out));
  EXPECT_TRUE(out.empty());
  Packet skipped_only(VX_PROTOCOL_TOURNAMENT_LIST);
  skipped_only.WriteInt32(0);
  skipped_only.read_pos = 0;
  // A single int32 is short of the four skipped ones plus the count, so this read fails too.
  EXPECT_FALSE(VXTournamentMessages::ReadFinishedList(skipped_only, &out));
}

TEST(TournamentMessages, RankingRowsAreBoundedAndRead) {
  // A negative count reads no rows even though one row is present; below, a count of 50 is limited
  // to the single row held.
  Packet p(VX_PROTOCOL_TOURNAMENT_RANKING);
  p.WriteInt32(-5);
  VXType_tournament_result row;
  row.SetRank(3);
  p.WriteBytes(row.raw, VXType_tournament_result::kSize);
  p.read_pos = 0;
  std::vector<VXType_tournament_result> out;
  ASSERT_TRUE(VXTournamentMessages::ReadRanking(p, &out));
  EXPECT_TRUE(out.empty());
  Packet q(VX_PROTOCOL_TOURNAMENT_RANKING);
  q.WriteInt32(50);
  q.WriteBytes(row.raw, VXType_tournament_result::kSize);
  q.read_pos = 0;
  ASSERT_TRUE(VXTournamentMessages::ReadRanking(q, &out));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].Rank(), 3);
}

// Writes the result first; only a nonzero result is followed by two zero ints, the claimed length
// and then bytes of 'x', whose number may differ from that length.
Packet Details(int32_t result, int32_t length, size_t bytes) {
  Packet p(VX_PROTOCOL_TOURNAMENT_DETAILS);
  p.WriteInt32(result);
  if (result) {
    p.WriteInt32(0);
    p.WriteInt32(0);
    p.WriteInt32(length);
    p.WriteBytes(std::string(bytes, 'x').data(), bytes);
  }
  p.read_pos = 0;
  return p;
}

TEST(TournamentMessages, DetailsTextStaysTerminatedInItsBuffer) {
  // The 6144-byte case gives 6143 characters, so the reader copies at most kSize - 1 bytes and
  // puts a zero after them.
  constexpr size_t kSize = VXTournamentMessages::kDetailsSize;
  struct Case {
    int32_t result, length;
    size_t bytes;
    bool ok;
    size_t text;
  } cases[] = {
      {1, 10, 10, true, 10},
      {1, 6143, 6143, true, 6143},
      {1, 6144, 6144, true, 6143},  // the whole buffer: one short, so it ends in a zero
      {1, 7000, 7000, true, 6143},
      {1, 5000, 100, true, 100},    // a length beyond the packet reads what is there
      {1, -1, 0, false, 0},
      {0, 0, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    // The 'Z' fill makes strnlen return kSize unless a zero was written, so a failed read that
    // reports 0 characters shows the first byte was cleared.
    std::vector<char> buffer(kSize + 1, 'Z');  // one guard byte past the buffer
    Packet p = Details(c.result, c.length, c.bytes);
    EXPECT_EQ(VXTournamentMessages::ReadDetails(p, buffer.data(), kSize), c.ok);
    EXPECT_EQ(strnlen(buffer.data(), kSize), c.text);
    EXPECT_EQ(buffer[kSize], 'Z') << "nothing written past the buffer";
  }
}

TEST(TournamentMessages, EntryAnswerIsReadWholeOrNotAtAll) {
  VXMsg_tournament_entry_reply sent;
  sent.result = 1;
  sent.outcome = 0;
  sent.rubies = 7;
  sent.chips = 99000;
  sent.record = Record(42);
  Packet p(VX_PROTOCOL_TOURNAMENT_REGIST);
  sent.Write(p);
  p.read_pos = 0;
  VXMsg_tournament_entry_reply got;
  // A whole answer with result 1 reads as 1 and fills every field.
  ASSERT_EQ(got.Read(p), 1);
  EXPECT_EQ(got.rubies, 7);
  EXPECT_EQ(got.chips, 99000);
  EXPECT_EQ(got.record.TournamentId(), 42);

  Packet cut(VX_PROTOCOL_TOURNAMENT_REGIST);
  sent.Write(cut);
  cut.length -= 1;
  cut.read_pos = 0;
  // One byte short, Read gives 0 and resets result instead of keeping the earlier 1.
  EXPECT_EQ(got.Read(cut), 0);
  EXPECT_EQ(got.result, 0);

  Packet refused(VX_PROTOCOL_TOURNAMENT_REGIST);
  refused.WriteInt32(0);
  refused.WriteInt32(5);
  refused.read_pos = 0;
  // A result of 0 is refused, although an outcome follows it.
  EXPECT_EQ(got.Read(refused), 0);
}

TEST(TournamentMessages, SeatRequestNamesTheTournament) {
  const VXType_room_info r = TournamentSeatRequest(31);
  // Offsets 0, 4 and 8 hold -1, the tournament id sits at 20 and offset 28 holds 4; the other
  // offsets checked stay zero.
  EXPECT_EQ(r.Get(0), -1);
  EXPECT_EQ(r.Get(4), -1);
  EXPECT_EQ(r.Get(8), -1);
  EXPECT_EQ(r.Get(20), 31);
  EXPECT_EQ(r.Get(28), 4);
  for (size_t off : {12u, 16u, 24u, 32u, 52u}) EXPECT_EQ(r.Get(off), 0) << off;
}

}  // namespace
