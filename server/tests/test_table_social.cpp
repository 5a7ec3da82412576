// The table's social side: chat lines within their bounds, emoticon sets only with their
// pack, a report paid once a day during a round, the host's kick between rounds with a kick
// item, and a new character shown to the tablemates.
#include <gtest/gtest.h>

#include <ctime>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "LiveServer.h"
#include "SeatedPlayer.h"
#include "SocialExchange.h"
#include "Store.h"
#include "net/messages/VXItemRules.h"
#include "net/messages/VXTableMessages.h"
#include "net/messages/VXType_user_info.h"

namespace {

using Player = SeatedPlayer;

void SendInts(ProtocolClient& c, uint16_t id, std::initializer_list<int32_t> v) {
  Packet p(id);
  for (int32_t x : v) p.WriteInt32(x);
  c.Send(p);
}

void Chat(ProtocolClient& c, const std::string& text) {
  Packet p(VX_PROTOCOL_TABLE_CHAT);
  p.WriteInt32(-1);
  uint8_t field[255] = {};
  std::memcpy(field, text.data(), std::min(text.size(), sizeof(field)));
  p.WriteBytes(field, sizeof(field));
  c.Send(p);
}

// The seat of `account` as the table messages show it to `viewer` (a 207 for a new seat).
int SeatOf(Player& viewer, const std::string& account) {
  for (;;) {
    auto r = viewer.game.RecvId(VX_PROTOCOL_TABLE_PLAYER, 5000);
    if (!r) return -1;
    VXMsg_table_player m;
    if (m.Read(*r) && account == m.player.AccountId()) return m.seat;
  }
}

std::unique_ptr<tsrv::Store> Db(const tsrv::ServerConfig& cfg) {
  auto st = std::make_unique<tsrv::Store>();
  EXPECT_TRUE(st->Open(cfg.db_path, 0, nullptr));
  return st;
}

int64_t IdOf(const tsrv::ServerConfig& cfg, const MasterAccount& who) {
  return Db(cfg)->FindByAccountId(who.account_id)->id;
}

}  // namespace

TEST(TableSocial, ChatLinesAndEmoticonSetsWithinTheirRules) {
  auto cfg = QuickConfig("table_social_chat");
  LiveServer live(cfg);
  Player a, b;
  ASSERT_TRUE(Sit(live, "chat-a", a));
  ASSERT_TRUE(Sit(live, "chat-b", b));
  ASSERT_EQ(a.table, b.table);

  struct Line {
    const char* what;
    std::string text;
    bool shown;
  } lines[] = {
      {"empty", "", false},
      {"one byte", "x", true},
      {"253 bytes", std::string(253, 'a'), true},
      {"254 bytes", std::string(254, 'b'), false},
      {"255 bytes, no end", std::string(255, 'c'), false},
      {"not UTF-8", "ok\xE0\xB8", false},
      {"Thai", "สวัสดีครับ", true},
  };
  for (const Line& l : lines) Chat(b.game, l.text);
  Chat(b.game, "end");
  std::vector<std::string> want, got;
  for (const Line& l : lines)
    if (l.shown) want.push_back(l.text);
  want.push_back("end");
  while (got.size() < want.size()) {
    auto r = a.game.RecvId(VX_PROTOCOL_TABLE_CHAT, 5000);
    ASSERT_TRUE(r) << "after " << got.size() << " lines";
    VXMsg_table_chat m;
    ASSERT_TRUE(m.Read(*r));
    got.emplace_back(m.text, strnlen(m.text, sizeof(m.text)));
  }
  EXPECT_EQ(got, want);

  // Emoticon sets: 0 is every player's; 1 to 5 need the pack of item 5 + set.
  auto sets_shown = [&](std::initializer_list<int32_t> sets) {
    for (int32_t s : sets) SendInts(a.game, VX_PROTOCOL_TABLE_EMOTICON, {s, 4});
    SendInts(a.game, VX_PROTOCOL_TABLE_EMOTICON, {0, 8});  // the end mark
    std::vector<int32_t> shown;
    for (;;) {
      auto r = b.game.RecvId(VX_PROTOCOL_TABLE_EMOTICON, 5000);
      VXMsg_table_emoticon m;
      if (!r || !m.Read(*r) || m.variant == 8) break;
      shown.push_back(m.emoticon);
    }
    return shown;
  };
  EXPECT_EQ(sets_shown({0, 1, 2, 5, 6, -1}), std::vector<int32_t>{0});
  ASSERT_TRUE(Db(cfg)->EnsureItems(IdOf(cfg, a.who), kItemFirstEmoticonPack, 1));  // set 1
  ASSERT_TRUE(Db(cfg)->EnsureItems(IdOf(cfg, a.who), kItemFirstEmoticonPack + 4, 1));  // set 5
  EXPECT_EQ(sets_shown({1, 2, 5, 6}), (std::vector<int32_t>{1, 5}));
}

// A host with a kick item sends a player of more than ten rounds away between rounds; during
// a round nobody is kicked, and a report costs 3000 chips once a day.
TEST(TableSocial, KicksBetweenRoundsAndReportsDuringOne) {
  auto cfg = QuickConfig("table_social_kick");
  {
    tsrv::Store st;
    ASSERT_TRUE(st.Open(cfg.db_path, cfg.start_chips, nullptr));
    auto x = st.LoginDevice("kick-a", "A");
    auto y = st.LoginDevice("kick-b", "B");
    ASSERT_TRUE(x && y);
    for (int i = 0; i < 11; ++i) ASSERT_TRUE(st.Settle(1, 100, {{y->id, 10, 0, true}, {x->id, -10, 0, false}}));
  }
  LiveServer live(cfg);
  Player a, b, c;
  ASSERT_TRUE(Sit(live, "kick-a", a));
  ASSERT_TRUE(Sit(live, "kick-b", b));
  const int b_seat = SeatOf(a, b.who.account_id);
  ASSERT_TRUE(Sit(live, "kick-c", c));
  const int c_seat = SeatOf(a, c.who.account_id);
  ASSERT_GE(b_seat, 1);
  ASSERT_GE(c_seat, 1);
  int bot_seat = -1;
  for (int s = 1; s < 4; ++s)
    if (s != b_seat && s != c_seat) bot_seat = s;

  auto kick = [](Player& by, int seat) {
    SendInts(by.game, VX_PROTOCOL_TABLE_ITEMS, {seat});
    auto r = by.game.RecvId(VX_PROTOCOL_TABLE_ITEMS, 5000);
    VXMsg_table_items m;
    m.ok = -1;
    if (r) m.Read(*r);
    return m;
  };
  auto report = [](Player& by, int seat) {
    SendInts(by.game, VX_PROTOCOL_TABLE_REPORT, {seat, -1});
    auto r = by.game.RecvId(VX_PROTOCOL_TABLE_REPORT, 5000);
    VXMsg_table_report m;
    m.ok = -1;
    if (r) m.Read(*r);
    return m;
  };
  const int64_t a_id = IdOf(cfg, a.who);
  EXPECT_EQ(kick(a, b_seat).ok, 0) << "no kick item";
  ASSERT_TRUE(Db(cfg)->EnsureItems(a_id, kItemKick, 1));
  ASSERT_TRUE(Db(cfg)->EnsureItems(IdOf(cfg, b.who), kItemKick, 1));  // B could kick A but for the host rule
  struct Case {
    const char* what;
    Player* by;
    int seat;
  } refused[] = {
      {"not the host", &b, 0}, {"ten rounds or fewer", &a, c_seat}, {"a bot", &a, bot_seat},
      {"oneself", &a, 0},           {"no such seat", &a, 7},
  };
  for (const Case& k : refused) EXPECT_EQ(kick(*k.by, k.seat).ok, 0) << k.what;
  EXPECT_EQ(report(a, b_seat).ok, 0) << "no round in play";
  EXPECT_EQ(Db(cfg)->FindById(a_id)->items[kItemKick], 1) << "the refusals used no item";

  // The kick: the host's item block shows the item used; the player is sent to the lobby as
  // kicked, and a new entry into the room does not bring it back to this table.
  VXMsg_table_items done = kick(a, b_seat);
  ASSERT_EQ(done.ok, 1);
  EXPECT_EQ(FieldInt32(done.items, 4 * kItemKick), 0);
  auto left = b.game.RecvId(VX_PROTOCOL_ROOM_LEAVE, 5000);
  ASSERT_TRUE(left);
  VXMsg_room_leave_event out;
  ASSERT_TRUE(out.Read(*left));
  EXPECT_EQ(out.ok, 1);
  EXPECT_EQ(out.kicked, 1);
  EXPECT_EQ(kick(a, b_seat).ok, 0) << "the seat is no longer the player's";
  VXMsg_room_enter_request again;
  again.room.SetStake(100);
  Packet ask;
  Build_Packet(again, ask);
  b.game.Send(ask);
  auto back = b.game.RecvId(VX_PROTOCOL_ROOM_ENTER, 5000);
  VXMsg_room_enter_reply rep;
  ASSERT_TRUE(back && rep.Read(*back) && rep.result);
  EXPECT_NE(rep.room.TableNumber(), a.table) << "kicked from that table for good";

  // A round: C ready, the host starts.
  ASSERT_TRUE(Db(cfg)->EnsureItems(a_id, kItemKick, 1));
  SendInts(c.game, VX_PROTOCOL_GAME_READY, {1});
  ASSERT_TRUE(a.game.RecvId(VX_PROTOCOL_GAME_READY, 5000));
  SendInts(a.game, VX_PROTOCOL_GAME_READY, {0});
  ASSERT_TRUE(a.game.RecvId(VX_PROTOCOL_GAME_START, 5000)) << "the round started";
  EXPECT_EQ(kick(a, c_seat).ok, 0) << "a round is in play";
  EXPECT_EQ(Db(cfg)->FindById(a_id)->items[kItemKick], 1);

  const int64_t before = Db(cfg)->FindById(a_id)->chips;
  VXMsg_table_report rp = report(a, c_seat);
  ASSERT_EQ(rp.ok, 1);
  EXPECT_EQ(std::string(rp.name), c.who.account_id);
  EXPECT_EQ(FieldInt64(rp.user_info, kUserChips), before - 3000);
  EXPECT_EQ(report(a, c_seat).ok, 0) << "once a day";
  EXPECT_EQ(report(a, 0).ok, 0) << "oneself";
  EXPECT_EQ(report(a, -1).ok, 0) << "no seat";
  live.StopNow();
  auto st = Db(cfg);
  EXPECT_EQ(st->FindById(a_id)->chips, before - 3000);
  EXPECT_EQ(st->ReportCount(IdOf(cfg, c.who)), 1);
  EXPECT_EQ(st->TotalChips(), st->LedgerTotal()) << "the report's chips are on the ledger";
}

TEST(TableSocial, ANewCharacterIsShownToTheTablemates) {
  auto cfg = QuickConfig("table_social_character");
  LiveServer live(cfg);
  Player a, b;
  ASSERT_TRUE(Sit(live, "char-a", a));
  ASSERT_TRUE(Sit(live, "char-b", b));
  const int b_seat = SeatOf(a, b.who.account_id);
  ASSERT_GE(b_seat, 1);
  ASSERT_TRUE(Db(cfg)->GrantCharacterDays(IdOf(cfg, b.who), 7, 30, std::time(nullptr)));
  SendInts(b.game, VX_PROTOCOL_CHARACTER_SELECT, {7});
  auto r = b.game.RecvId(VX_PROTOCOL_CHARACTER_SELECT, 5000);
  int32_t ok = 0;
  ASSERT_TRUE(r && r->ReadInt32(&ok));
  EXPECT_EQ(ok, 1);
  for (;;) {
    auto seat = a.game.RecvId(VX_PROTOCOL_TABLE_PLAYER, 5000);
    ASSERT_TRUE(seat) << "the tablemate saw no new picture";
    VXMsg_table_player m;
    if (!m.Read(*seat) || m.seat != b_seat) continue;
    EXPECT_EQ(FieldInt32(m.player.profile, kUserCharacter), 7);
    break;
  }
}
