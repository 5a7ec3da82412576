// The social side of the store: likes and reports once per pair and day, characters owned
// for their thirty days, friends both ways, mail kept per side, and gifts that move
// everything they carry in one transaction or nothing at all.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>

#include "LiveServer.h"
#include "Store.h"
#include "net/messages/VXItemRules.h"

namespace {

constexpr int64_t kT0 = 1700000000;  // a fixed calendar second
constexpr int64_t kDay = 86400;

struct SocialStore : ::testing::Test {
  void SetUp() override {
    path = TempDb(::testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_TRUE(st.Open(path, 2000000, nullptr));
    a = *st.LoginDevice("store-a", "A");
    b = *st.LoginDevice("store-b", "B");
    c = *st.LoginDevice("store-c", "C");
  }
  // Raw SQL on the same file (what the store has no call for, such as rubies).
  void Sql(const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    sqlite3_close(db);
  }
  tsrv::Account Fresh(const tsrv::Account& x) { return *st.FindById(x.id); }
  // One number from the same file.
  int64_t Number(const std::string& sql) {
    sqlite3* db = nullptr;
    int64_t out = -1;
    if (sqlite3_open(path.c_str(), &db) == SQLITE_OK) {
      sqlite3_stmt* q = nullptr;
      if (sqlite3_prepare_v2(db, sql.c_str(), -1, &q, nullptr) == SQLITE_OK && sqlite3_step(q) == SQLITE_ROW)
        out = sqlite3_column_int64(q, 0);
      sqlite3_finalize(q);
    }
    sqlite3_close(db);
    return out;
  }

  std::string path;
  tsrv::Store st;
  tsrv::Account a, b, c;
};

TEST_F(SocialStore, LikesOncePerPairAndDay) {
  // The first server midnight (UTC+7) after kT0: a second before it and the second itself
  // share their UTC day but are two server days.
  const int64_t midnight = tsrv::ServerDay(kT0 + kDay) * kDay - tsrv::kServerUtcOffsetSeconds;
  struct Case {
    const char* what;
    int64_t from, to, now;
    bool taken;
  } cases[] = {
      {"a first like", a.id, b.id, kT0, true},
      {"the same pair the same day", a.id, b.id, kT0 + 3600, false},
      {"another giver", c.id, b.id, kT0, true},
      {"the other way round", b.id, a.id, kT0, true},
      {"oneself", a.id, a.id, kT0, false},
      {"no such account", a.id, 999999, kT0, false},
      {"the next day", a.id, b.id, kT0 + kDay, true},
      {"the last second of a server day", a.id, c.id, midnight - 1, true},
      {"the first second of the next server day", a.id, c.id, midnight, true},
      {"later that server day", a.id, c.id, midnight + 12 * 3600, false},
  };
  for (const Case& k : cases) EXPECT_EQ(st.AddLike(k.from, k.to, k.now), k.taken) << k.what;
  EXPECT_EQ(Fresh(b).likes, 3);
  EXPECT_EQ(Fresh(a).likes, 1);
  EXPECT_EQ(Fresh(c).likes, 2);
  auto top = st.TopLiked(50);
  ASSERT_EQ(top.size(), 3u) << "only players with likes are on the board";
  EXPECT_EQ(top[0].id, b.id);
  EXPECT_EQ(top[1].id, c.id);
}

TEST_F(SocialStore, CharactersAreOwnedForTheirThirtyDays) {
  // The free avatars are always there; a bought one for thirty days from its stamp.
  EXPECT_TRUE(st.SelectCharacter(a.id, 1, kT0));
  EXPECT_FALSE(st.SelectCharacter(a.id, 5, kT0)) << "never bought";
  ASSERT_TRUE(st.GrantCharacterDays(a.id, 5, 30, kT0));
  struct Case {
    int character;
    int64_t now;
    bool chosen;
  } cases[] = {
      {5, kT0, true}, {5, kT0 + 30 * kDay, true}, {5, kT0 + 30 * kDay + 1, false},
      {12, kT0, false}, {-1, kT0, false}, {0, kT0 + 365 * kDay, true},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(st.SelectCharacter(a.id, k.character, k.now), k.chosen) << k.character << " at " << k.now - kT0;
  }
  // More days while owned extend the period; the stamp moves into the future.
  ASSERT_TRUE(st.GrantCharacterDays(a.id, 5, 30, kT0 + kDay));
  EXPECT_EQ(Fresh(a).character_since[5], kT0 + 30 * kDay);
  EXPECT_TRUE(st.SelectCharacter(a.id, 5, kT0 + 59 * kDay));
  // A lapsed character starts again from the day it is given.
  ASSERT_TRUE(st.GrantCharacterDays(b.id, 6, 30, kT0));
  ASSERT_TRUE(st.GrantCharacterDays(b.id, 6, 30, kT0 + 90 * kDay));
  EXPECT_EQ(Fresh(b).character_since[6], kT0 + 90 * kDay);
  EXPECT_FALSE(st.GrantCharacterDays(b.id, 0, 30, kT0)) << "the free avatars are not sold";
}

TEST_F(SocialStore, ReportsOncePerPairAndDayAndPaid) {
  const int64_t start = Fresh(a).chips;
  auto bal = st.Report(a.id, b.id, 7, 3000, kT0);
  ASSERT_TRUE(bal);
  EXPECT_EQ(*bal, start - 3000);
  EXPECT_FALSE(st.Report(a.id, b.id, 7, 3000, kT0 + 60)) << "twice the same day";
  EXPECT_FALSE(st.Report(a.id, a.id, 7, 3000, kT0)) << "oneself";
  Sql("UPDATE accounts SET chips = 2999 WHERE id = " + std::to_string(c.id));
  const int64_t ledger = st.LedgerTotal();
  EXPECT_FALSE(st.Report(c.id, b.id, 7, 3000, kT0)) << "short of chips";
  EXPECT_EQ(Fresh(c).chips, 2999);
  EXPECT_EQ(st.ReportCount(b.id), 1) << "the refused ones left nothing";
  EXPECT_TRUE(st.Report(a.id, b.id, 7, 3000, kT0 + kDay)) << "the next day";
  EXPECT_EQ(st.LedgerTotal(), ledger - 3000);
}

TEST_F(SocialStore, FriendsRequestsAndTheirAnswers) {
  using tsrv::FriendAsk;
  EXPECT_EQ(st.RequestFriend(a.id, b.id), FriendAsk::kAsked);
  EXPECT_EQ(st.RequestFriend(a.id, b.id), FriendAsk::kRefused) << "asked already";
  EXPECT_EQ(st.RequestFriend(a.id, a.id), FriendAsk::kRefused);
  ASSERT_EQ(st.Friends(b.id, 1).size(), 1u);
  EXPECT_FALSE(st.AcceptFriend(a.id, b.id)) << "only the asked one accepts";
  EXPECT_TRUE(st.AcceptFriend(b.id, a.id));
  EXPECT_TRUE(st.AreFriends(a.id, b.id) && st.AreFriends(b.id, a.id));
  EXPECT_TRUE(st.Friends(b.id, 1).empty());
  EXPECT_EQ(st.RequestFriend(b.id, a.id), FriendAsk::kRefused) << "friends already";
  // Two requests that cross make friends at once.
  EXPECT_EQ(st.RequestFriend(c.id, a.id), FriendAsk::kAsked);
  EXPECT_EQ(st.RequestFriend(a.id, c.id), FriendAsk::kFriends);
  EXPECT_TRUE(st.AreFriends(c.id, a.id));
  EXPECT_TRUE(st.RemoveFriend(a.id, b.id));
  EXPECT_FALSE(st.AreFriends(b.id, a.id)) << "gone both ways";
  EXPECT_FALSE(st.RemoveFriend(a.id, b.id));
  auto bot = st.Bot(1);
  ASSERT_TRUE(bot);
  EXPECT_EQ(st.RequestFriend(a.id, bot->id), FriendAsk::kRefused) << "bots make no friends";
}

TEST_F(SocialStore, MailIsKeptForEachSideAlone) {
  auto id = st.SendMail(a.id, b.id, "hello", kT0);
  ASSERT_TRUE(id);
  EXPECT_FALSE(st.SendMail(a.id, a.id, "me", kT0));
  EXPECT_EQ(st.UnreadMail(b.id), 1);
  EXPECT_EQ(st.UnreadMail(a.id), 0) << "a sent message is not unread";
  EXPECT_FALSE(st.ReadMail(c.id, *id)) << "a third player reads nothing";
  EXPECT_FALSE(st.DeleteMail(c.id, *id));
  auto m = st.ReadMail(a.id, *id);
  ASSERT_TRUE(m);
  EXPECT_FALSE(m->read) << "the sender's reading does not mark it";
  m = st.ReadMail(b.id, *id);
  ASSERT_TRUE(m);
  EXPECT_TRUE(m->read);
  EXPECT_EQ(st.UnreadMail(b.id), 0);
  EXPECT_TRUE(st.DeleteMail(b.id, *id));
  EXPECT_TRUE(st.MailOf(b.id, 100).empty());
  ASSERT_EQ(st.MailOf(a.id, 100).size(), 1u) << "still the sender's";
  EXPECT_FALSE(st.DeleteMail(b.id, *id)) << "once";
}

// Everything a gift carries moves in one transaction: when one part cannot be paid, none is.
// The ledger has one row per side of a gift, and its chips, rubies and item counts add up
// to the accounts'.
TEST_F(SocialStore, GiftsMoveEverythingOrNothing) {
  ASSERT_TRUE(st.AddTopUpOrder("gift-rubies", a.id));  // A's 10 rubies come as a card's
  ASSERT_EQ(st.CreditTopUp("gift-rubies", "test-card", 10, "topup"), tsrv::TopUpResult::kCredited);
  ASSERT_TRUE(st.EnsureItems(a.id, 2, 3));
  ASSERT_TRUE(st.GrantCharacterDays(a.id, 5, 30, kT0));
  const int64_t ledger = st.LedgerTotal();
  ASSERT_EQ(ledger, st.TotalChips());
  auto snapshot = [&] {
    auto x = Fresh(a), y = Fresh(b);
    return std::vector<int64_t>{x.chips, x.rubies, x.items[2], x.character_since[5], y.chips, y.rubies,
                                y.items[2], y.character_since[5], st.LedgerTotal(),
                                static_cast<int64_t>(st.GiftsOf(a.id, 100).size())};
  };
  const auto before = snapshot();
  struct Refused {
    const char* what;
    tsrv::GiftGoods goods;
    int64_t fee;
  } refused[] = {
      {"chips and an item not held", {1000000, 0, 3, 1}, 100000},
      {"chips and too many items", {1000000, 0, 2, 4}, 100000},
      {"chips and more rubies than held", {1000000, 11, -1, 0}, 100000},
      {"chips and the fee beyond the balance", {1900000, 0, -1, 0}, 190000},
      {"more character days than left", {0, 0, kItemFirstCharacter + 5, 31}, 0},
      {"an item index past the table", {0, 0, 23, 1}, 0},
      {"nothing", {0, 0, -1, 0}, 0},
      {"a negative amount", {-5, 0, -1, 0}, 0},
  };
  for (const Refused& r : refused) {
    EXPECT_FALSE(st.SendGift(a.id, b.id, r.goods, r.fee, "", kT0)) << r.what;
    EXPECT_EQ(snapshot(), before) << r.what << " changed something";
  }
  // All of it at once.
  auto g = st.SendGift(a.id, b.id, {1000000, 4, 2, 2}, 100000, "สุขสันต์", kT0);
  ASSERT_TRUE(g);
  EXPECT_EQ(Fresh(a).chips, before[0] - 1100000);
  EXPECT_EQ(Fresh(b).chips, before[4] + 1000000);
  EXPECT_EQ(Fresh(a).rubies, 6);
  EXPECT_EQ(Fresh(b).rubies, 4);
  EXPECT_EQ(Fresh(a).items[2], 1);
  EXPECT_EQ(Fresh(b).items[2], 2);
  EXPECT_EQ(st.TotalChips(), st.LedgerTotal()) << "the fee went to the house on the ledger";
  EXPECT_EQ(st.LedgerTotal(), ledger - 100000);
  EXPECT_EQ(st.TotalRubies(), st.LedgerRubies()) << "the rubies are on the one ledger too";
  EXPECT_EQ(Number("SELECT COUNT(*) FROM ledger WHERE reason IN ('gift sent', 'gift received')"), 2)
      << "one row for each side";
  for (const tsrv::Account* x : {&a, &b}) {
    const std::string id = std::to_string(x->id);
    EXPECT_EQ(Number("SELECT COALESCE(SUM(item_count), 0) FROM ledger WHERE item = 2 AND account = " + id),
              Fresh(*x).items[2])
        << "item 2 of account " << id;
  }
  // Ten days of character 5 (item 16).
  auto days = st.SendGift(a.id, b.id, {0, 0, kItemFirstCharacter + 5, 10}, 0, "", kT0);
  ASSERT_TRUE(days);
  EXPECT_EQ(Number("SELECT item_count FROM ledger WHERE reason = 'gift sent' AND item = " +
                   std::to_string(kItemFirstCharacter + 5)),
            -10)
      << "the sender's row gives the days away";
  EXPECT_TRUE(st.SelectCharacter(b.id, 5, kT0 + 10 * kDay));
  EXPECT_FALSE(st.SelectCharacter(b.id, 5, kT0 + 10 * kDay + 1));
  EXPECT_TRUE(st.SelectCharacter(a.id, 5, kT0 + 20 * kDay));
  EXPECT_FALSE(st.SelectCharacter(a.id, 5, kT0 + 20 * kDay + 1));
  // Receiving: only the recipient, only once.
  EXPECT_EQ(st.UnclaimedGifts(b.id), 2);
  EXPECT_FALSE(st.ReceiveGift(a.id, g->id));
  EXPECT_TRUE(st.ReceiveGift(b.id, g->id));
  EXPECT_FALSE(st.ReceiveGift(b.id, g->id));
  EXPECT_EQ(st.UnclaimedGifts(b.id), 1);
  // Deleting hides it for that side only; a deleted waiting gift is no longer unclaimed.
  EXPECT_FALSE(st.DeleteGift(c.id, days->id));
  EXPECT_TRUE(st.DeleteGift(b.id, days->id));
  EXPECT_EQ(st.UnclaimedGifts(b.id), 0);
  EXPECT_EQ(st.GiftsOf(b.id, 100).size(), 1u);
  EXPECT_EQ(st.GiftsOf(a.id, 100).size(), 2u);
}

}  // namespace
