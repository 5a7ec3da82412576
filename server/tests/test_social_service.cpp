// Friends, mail and gifts through the service exchanges and the player's session: each
// request acts only for its own account, the notices reach the online recipient, a gift
// moves at once with the ledger and a refusal changes nothing; profiles, likes and the
// character choice.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "LiveServer.h"
#include "SocialExchange.h"
#include "Store.h"
#include "net/messages/VXGlobalMessages.h"
#include "net/messages/VXItemRules.h"
#include "net/messages/VXSocialRecords.h"
#include "net/messages/VXType_user_info.h"

namespace {

constexpr int64_t kStart = 3000000;
// What a player holds after its first master login, which credits day 1 of the login
// calendar.
const int64_t kHeld = kStart + tsrv::kDayBonusCalendar[0].chips;

// Three players logged in on the master (their sessions stay open for the notices).
struct SocialServer {
  explicit SocialServer(const char* name, bool friends_ab = false) : cfg(QuickConfig(name)) {
    cfg.start_chips = kStart;
    {
      tsrv::Store st;
      EXPECT_TRUE(st.Open(cfg.db_path, cfg.start_chips, nullptr));
      auto x = st.LoginDevice("social-a", "Anong");
      auto y = st.LoginDevice("social-b", "Boon");
      st.LoginDevice("social-c", "Chai");
      EXPECT_TRUE(st.Bot(1));
      if (friends_ab && x && y) {
        st.RequestFriend(x->id, y->id);
        st.AcceptFriend(y->id, x->id);
      }
    }
    live = std::make_unique<LiveServer>(cfg);
    EXPECT_TRUE(LoginOnMaster(sa, live->master(), "social-a", &a));
    EXPECT_TRUE(LoginOnMaster(sb, live->master(), "social-b", &b));
    EXPECT_TRUE(LoginOnMaster(sc, live->master(), "social-c", &c));
  }
  int port() const { return live->master(); }
  std::unique_ptr<Packet> Ask(Packet& p) { return ServiceExchange(port(), p); }
  // 181 of `who`: unread mail, unclaimed gifts, friend requests.
  std::vector<int32_t> Counters(const MasterAccount& who) {
    Packet p = NamedRequest(VX_PROTOCOL_SERVICE_STATE, who);
    auto r = Ask(p);
    int32_t v[4] = {-1, -1, -1, -1};
    if (r) ReadInts(*r, v);
    return {v[1], v[2], v[3]};
  }
  // The database, opened beside the running server.
  std::unique_ptr<tsrv::Store> Db() {
    auto st = std::make_unique<tsrv::Store>();
    EXPECT_TRUE(st->Open(cfg.db_path, 0, nullptr));
    return st;
  }

  tsrv::ServerConfig cfg;
  std::unique_ptr<LiveServer> live;
  ProtocolClient sa, sb, sc;
  MasterAccount a, b, c;
};

int32_t Ok(const std::unique_ptr<Packet>& r) {
  int32_t ok = -1;
  if (r) r->ReadInt32(&ok);
  return ok;
}

// The account ids of a friend list reply.
std::vector<std::string> FriendIds(SocialServer& s, const MasterAccount& who, int kind) {
  Packet p = NamedRequest(VX_PROTOCOL_FRIEND_LIST, who);
  p.WriteInt32(kind);
  p.WriteInt32(0);
  auto r = s.Ask(p);
  std::vector<std::string> ids;
  int32_t head[4];
  if (!r) return ids;
  ReadInts(*r, head);
  uint8_t rec[108];
  for (int i = 0; i < head[0] && r->ReadBytes(rec, sizeof(rec)); ++i) ids.push_back(FieldText(rec, 28, 30));
  return ids;
}

// The next social notice of a session: kind and the rest of its packet.
std::unique_ptr<Packet> Notice(ProtocolClient& session, int32_t* kind) {
  auto n = session.RecvId(VX_PROTOCOL_SOCIAL_NOTICE, 5000);
  *kind = -1;
  if (n) n->ReadInt32(kind);
  return n;
}

}  // namespace

TEST(SocialService, FriendRequestsAreAnsweredAndAnnounced) {
  SocialServer s("social_friends");
  // A asks B: B's session hears of it, B's counter and request list show it.
  auto r = s.Ask(*std::make_unique<Packet>(FriendRequest(s.a, s.b.account_id)));
  ASSERT_EQ(Ok(r), 1);
  int32_t accepted = -1;
  r->ReadInt32(&accepted);
  uint8_t name[30];
  ASSERT_TRUE(r->ReadBytes(name, 30));
  EXPECT_EQ(accepted, 0);
  EXPECT_EQ(FieldText(name, 0, 30), s.b.account_id);
  int32_t kind;
  auto n = Notice(s.sb, &kind);
  ASSERT_TRUE(n);
  EXPECT_EQ(kind, VX_SOCIAL_FRIEND);
  int32_t acc = -1;
  uint8_t who[80];
  ASSERT_TRUE(n->ReadInt32(&acc) && n->ReadBytes(who, 80));
  EXPECT_EQ(acc, 0);
  EXPECT_EQ(FieldText(who, 0, 30), s.a.account_id);
  EXPECT_EQ(FieldText(who, 30, 50), "Anong");
  EXPECT_EQ(s.Counters(s.b)[2], 1);
  EXPECT_EQ(FriendIds(s, s.b, 1), std::vector<std::string>{s.a.account_id});

  // Refused requests and accepts change nothing.
  struct Case {
    const char* what;
    Packet request;
  } refused[] = {
      {"asked already", FriendRequest(s.a, s.b.account_id)},
      {"oneself", FriendRequest(s.a, s.a.account_id)},
      {"no such player", FriendRequest(s.a, "Q0000000000000000")},
      {"a bot", FriendRequest(s.a, "bot_00001")},
      {"an accept with no request", FriendAccept(s.c, s.a.account_id)},
      {"the asker accepting its own request", FriendAccept(s.a, s.b.account_id)},
  };
  for (Case& k : refused) EXPECT_EQ(Ok(s.Ask(k.request)), 0) << k.what;
  EXPECT_TRUE(FriendIds(s, s.a, 0).empty());
  EXPECT_EQ(s.Counters(s.b)[2], 1);

  // B accepts: the answer names A, A's session hears of it, both lists show the other.
  Packet acc_b = FriendAccept(s.b, s.a.account_id);
  r = s.Ask(acc_b);
  ASSERT_EQ(Ok(r), 1);
  ASSERT_TRUE(r->ReadBytes(who, 80));
  EXPECT_EQ(FieldText(who, 0, 30), s.a.account_id);
  EXPECT_EQ(FieldText(who, 30, 50), "Anong");
  n = Notice(s.sa, &kind);
  ASSERT_TRUE(n);
  ASSERT_TRUE(n->ReadInt32(&acc) && n->ReadBytes(who, 80));
  EXPECT_EQ(kind, VX_SOCIAL_FRIEND);
  EXPECT_EQ(acc, 1);
  EXPECT_EQ(FieldText(who, 0, 30), s.b.account_id);
  EXPECT_EQ(FriendIds(s, s.a, 0), std::vector<std::string>{s.b.account_id});
  EXPECT_EQ(FriendIds(s, s.b, 0), std::vector<std::string>{s.a.account_id});
  EXPECT_EQ(s.Counters(s.b)[2], 0);

  // Crossing requests make friends at once, and the first asker hears it.
  ASSERT_EQ(Ok(s.Ask(*std::make_unique<Packet>(FriendRequest(s.c, s.a.account_id)))), 1);
  ASSERT_TRUE(Notice(s.sa, &kind));
  r = s.Ask(*std::make_unique<Packet>(FriendRequest(s.a, s.c.account_id)));
  ASSERT_EQ(Ok(r), 1);
  r->ReadInt32(&accepted);
  EXPECT_EQ(accepted, 1);
  n = Notice(s.sc, &kind);
  ASSERT_TRUE(n && n->ReadInt32(&acc));
  EXPECT_EQ(acc, 1);

  // 191: a friendship ends both ways; a second time there is nothing to end.
  Packet del = NamedRequest(VX_PROTOCOL_FRIEND_DELETE, s.a);
  del.WriteFixedText(s.b.account_id.c_str(), 30);
  EXPECT_EQ(Ok(s.Ask(del)), 1);
  EXPECT_EQ(Ok(s.Ask(del)), 0);
  EXPECT_EQ(FriendIds(s, s.b, 0), std::vector<std::string>{});
  EXPECT_EQ(FriendIds(s, s.a, 0), std::vector<std::string>{s.c.account_id});
}

TEST(SocialService, MailIsReadOnlyByItsTwoPlayers) {
  SocialServer s("social_mail");
  auto send = [&](const MasterAccount& from, const std::string& to, const std::string& text) {
    Packet p = NamedRequest(VX_PROTOCOL_MAIL_SEND, from);
    p.WriteFixedText("nick", 50);
    p.WriteFixedText(to.c_str(), 30);
    p.WriteInt32(0);
    char body[1024];
    std::memset(body, 0, sizeof(body));
    std::memcpy(body, text.data(), std::min(text.size(), sizeof(body)));
    p.WriteBytes(body, sizeof(body));
    return Ok(s.Ask(p));
  };
  // A long Thai text: 40 characters of three bytes each.
  std::string text;
  for (int i = 0; i < 40; ++i) text += "ก";
  ASSERT_EQ(send(s.a, s.b.account_id, text), 1);
  int32_t kind;
  auto n = Notice(s.sb, &kind);
  ASSERT_TRUE(n);
  EXPECT_EQ(kind, VX_SOCIAL_MAIL);
  int32_t ids[2];
  uint8_t sender[50];
  ReadInts(*n, ids);
  ASSERT_TRUE(n->ReadBytes(sender, 50));
  EXPECT_EQ(FieldText(sender, 0, 50), "Anong");
  EXPECT_EQ(s.Counters(s.b)[0], 1);
  EXPECT_EQ(s.Counters(s.a)[0], 0) << "the sender has nothing unread";

  // Refused: each leaves the lists as they were.
  struct Case {
    const char* what;
    std::string to, text;
  } refused[] = {
      {"empty", s.b.account_id, ""},
      {"not UTF-8", s.b.account_id, "\xC3\x28"},
      {"1024 bytes, no room for its end", s.b.account_id, std::string(1024, 'x')},
      {"to oneself", s.a.account_id, "me"},
      {"to nobody", "Q0000000000000000", "hi"},
      {"to a bot", "bot_00001", "hi"},
  };
  for (const Case& k : refused) EXPECT_EQ(send(s.a, k.to, k.text), 0) << k.what;
  EXPECT_EQ(send(s.a, s.b.account_id, std::string(1023, 'y')), 1) << "1023 bytes fit";
  ASSERT_TRUE(Notice(s.sb, &kind));

  // B's list: both messages, newest first, the first one's text start cut between characters.
  Packet list = NamedRequest(VX_PROTOCOL_MAIL_LIST, s.b);
  list.WriteInt32(0);
  auto r = s.Ask(list);
  ASSERT_TRUE(r);
  int32_t head[4];
  ReadInts(*r, head);
  EXPECT_EQ(head[0], 2) << "unread";
  ASSERT_EQ(head[3], 2);
  VXType_mail rec[2];
  for (auto& m : rec) ASSERT_TRUE(r->ReadBytes(m.raw, m.kSize));
  EXPECT_GT(rec[0].MailId(), rec[1].MailId());
  const VXType_mail& first = rec[1];
  EXPECT_EQ(first.SenderId(), s.a.account_id);
  EXPECT_EQ(first.RecipientId(), s.b.account_id);
  EXPECT_EQ(first.TextStart(), text.substr(0, 99)) << "33 whole characters";
  EXPECT_EQ(first.ReadFlag(), 0);
  EXPECT_EQ(r->PayloadLength(), 16u + 2 * 288u);

  // C names its own account but B's message: nothing of it, read or deleted.
  const int32_t id = first.MailId();
  auto by = [&](uint16_t msg, const MasterAccount& who) {
    Packet p = NamedRequest(msg, who);
    p.WriteInt32(id);
    return s.Ask(p);
  };
  EXPECT_EQ(Ok(by(VX_PROTOCOL_MAIL_READ, s.c)), 0);
  EXPECT_EQ(Ok(by(VX_PROTOCOL_MAIL_DELETE, s.c)), 0);
  // C naming B's account from its own session's address but with a wrong number: closed.
  MasterAccount fake = s.b;
  fake.user_number = s.c.user_number;
  EXPECT_FALSE(by(VX_PROTOCOL_MAIL_READ, fake));

  // B reads the whole text; it is then read.
  r = by(VX_PROTOCOL_MAIL_READ, s.b);
  ASSERT_EQ(Ok(r), 1);
  VXType_mail got;
  char whole[1024];
  ASSERT_TRUE(r->ReadBytes(got.raw, got.kSize) && r->ReadBytes(whole, sizeof(whole)));
  EXPECT_EQ(std::string(whole, strnlen(whole, sizeof(whole))), text);
  EXPECT_EQ(got.ReadFlag(), 1);
  EXPECT_EQ(s.Counters(s.b)[0], 1);
  // B deletes it: gone from B's list, still in A's.
  EXPECT_EQ(Ok(by(VX_PROTOCOL_MAIL_DELETE, s.b)), 1);
  EXPECT_EQ(Ok(by(VX_PROTOCOL_MAIL_READ, s.b)), 0);
  EXPECT_EQ(Ok(by(VX_PROTOCOL_MAIL_READ, s.a)), 1);
}

TEST(SocialService, GiftsMoveAtOnceOnTheLedger) {
  SocialServer s("social_gifts", true);
  auto gift = [&](ProtocolClient& session, const std::string& to, int64_t chips, int item, int amount) {
    VXType_gift g;
    g.SetChips(chips);
    g.SetItemIndex(item);
    g.SetItemAmount(amount);
    PutRecordText(g.raw, VXType_gift::kRecipientId, 30, to);
    Packet p(VX_PROTOCOL_GIFT_SEND);
    p.WriteBytes(g.raw, g.kSize);
    session.Send(p);
    return session.RecvId(VX_PROTOCOL_GIFT_SEND, 5000);
  };
  {
    auto st = s.Db();
    ASSERT_TRUE(st->EnsureItems(st->FindByAccountId(s.a.account_id)->id, 2, 1));
  }
  auto chips_of = [&](const MasterAccount& who) { return s.Db()->FindByAccountId(who.account_id)->chips; };

  // Refusals: nothing moves and no gift is kept.
  struct Case {
    const char* what;
    std::string to;
    int64_t chips;
    int item, amount;
  } refused[] = {
      {"under the minimum", s.b.account_id, 999999, 0, 0},
      {"more than the balance with the fee", s.b.account_id, 2800000, 0, 0},
      {"not a friend", s.c.account_id, 1000000, 0, 0},
      {"oneself", s.a.account_id, 1000000, 0, 0},
      {"item index 23", s.b.account_id, 0, 23, 1},
      {"an item not held", s.b.account_id, 0, 5, 1},  // (item 4, the shoot coupons, every player is given)
      {"negative chips", s.b.account_id, -1000000, 0, 0},
      {"more chips than can be counted", s.b.account_id, INT64_MAX, 0, 0},
      {"nothing", s.b.account_id, 0, 0, 0},
  };
  for (const Case& k : refused) {
    auto r = gift(s.sa, k.to, k.chips, k.item, k.amount);
    ASSERT_TRUE(r) << k.what;
    EXPECT_EQ(Ok(r), 0) << k.what;
    EXPECT_EQ(r->PayloadLength(), 4u) << k.what;
  }
  EXPECT_EQ(chips_of(s.a), kHeld);
  EXPECT_EQ(chips_of(s.b), kHeld);
  EXPECT_EQ(s.Counters(s.b)[1], 0);

  // A million chips: A pays it and the fee, B has it at once; B's session hears of it.
  auto r = gift(s.sa, s.b.account_id, 1000000, 0, 0);
  ASSERT_EQ(Ok(r), 1);
  int32_t id = 0;
  VXType_gift sent;
  uint8_t head[184];
  ASSERT_TRUE(r->ReadInt32(&id) && r->ReadBytes(sent.raw, sent.kSize) && r->ReadBytes(head, sizeof(head)));
  EXPECT_EQ(sent.GiftId(), id);
  EXPECT_EQ(sent.State(), 1);
  EXPECT_EQ(sent.ItemIndex(), -1);
  EXPECT_EQ(FieldInt64(head, kUserChips), kHeld - 1100000);
  EXPECT_EQ(chips_of(s.a), kHeld - 1100000);
  EXPECT_EQ(chips_of(s.b), kHeld + 1000000);
  int32_t kind;
  auto n = Notice(s.sb, &kind);
  ASSERT_TRUE(n);
  EXPECT_EQ(kind, VX_SOCIAL_GIFT);
  VXType_gift told;
  ASSERT_TRUE(n->ReadBytes(told.raw, told.kSize));
  EXPECT_EQ(told.Chips(), 1000000);
  EXPECT_EQ(told.SenderName(), "Anong");
  // One item too.
  ASSERT_EQ(Ok(gift(s.sa, s.b.account_id, 0, 2, 1)), 1);
  ASSERT_TRUE(Notice(s.sb, &kind));
  EXPECT_EQ(s.Counters(s.b)[1], 2);

  // The gift lists: B's two waiting, A's two sent.
  Packet list = NamedRequest(VX_PROTOCOL_GIFT_LIST, s.b);
  list.WriteInt32(0);
  list.WriteInt32(0);
  r = s.Ask(list);
  ASSERT_TRUE(r);
  int32_t lh[4];
  ReadInts(*r, lh);
  EXPECT_EQ(lh[0], 2);
  EXPECT_EQ(lh[3], 2);
  EXPECT_EQ(r->PayloadLength(), 16u + 2 * 463u);

  // Only the recipient receives it, once; a third player deletes nothing of it.
  auto accept = [&](ProtocolClient& session, int32_t gift_id) {
    Packet p(VX_PROTOCOL_GIFT_ACCEPT);
    p.WriteInt32(gift_id);
    session.Send(p);
    return session.RecvId(VX_PROTOCOL_GIFT_ACCEPT, 5000);
  };
  EXPECT_EQ(Ok(accept(s.sa, id)), 0);
  Packet cdel(VX_PROTOCOL_GIFT_DELETE);
  cdel.WriteInt32(id);
  s.sc.Send(cdel);
  EXPECT_EQ(Ok(s.sc.RecvId(VX_PROTOCOL_GIFT_DELETE, 5000)), 0);
  r = accept(s.sb, id);
  ASSERT_EQ(Ok(r), 1);
  VXType_gift got;
  uint8_t block[516];
  ASSERT_TRUE(r->ReadBytes(got.raw, got.kSize) && r->ReadBytes(block, sizeof(block)));
  EXPECT_EQ(got.State(), 2);
  EXPECT_EQ(FieldInt64(block, kUserChips), kHeld + 1000000);
  EXPECT_EQ(Ok(accept(s.sb, id)), 0) << "once";
  EXPECT_EQ(s.Counters(s.b)[1], 1);

  s.live->StopNow();
  auto st = s.Db();
  EXPECT_EQ(st->TotalChips(), st->LedgerTotal()) << "every chip of the gifts is on the ledger";
  EXPECT_EQ(st->TotalRubies(), st->LedgerRubies());
  EXPECT_EQ(st->FindByAccountId(s.b.account_id)->items[2], 1);
  EXPECT_EQ(st->FindByAccountId(s.a.account_id)->items[2], 0);
}

TEST(ProfileService, ProfilesLikesAndTheCharacterChoice) {
  auto cfg = QuickConfig("profile_likes");
  {
    tsrv::Store st;
    ASSERT_TRUE(st.Open(cfg.db_path, cfg.start_chips, nullptr));
    auto x = st.LoginDevice("profile-a", "Anong");
    auto y = st.LoginDevice("profile-b", "Boon");
    ASSERT_TRUE(x && y);
    for (int i = 0; i < 12; ++i)  // B: 12 rounds, 3 won with a dark colour knock
      ASSERT_TRUE(st.Settle(1, 100, {{y->id, 10, 0, true, i < 3, i < 3}, {x->id, -10, 0, false}}));
  }
  LiveServer live(cfg);
  ProtocolClient sa, sb;
  MasterAccount a, b;
  ASSERT_TRUE(LoginOnMaster(sa, live.master(), "profile-a", &a));
  ASSERT_TRUE(LoginOnMaster(sb, live.master(), "profile-b", &b));

  auto profile = [&](const std::string& id, uint8_t (&block)[516]) {
    Packet p(VX_PROTOCOL_PROFILE);
    p.WriteFixedText(id.c_str(), 30);
    p.WriteInt32(0);
    auto r = ServiceExchange(live.master(), p);
    return Ok(r) == 1 && r->ReadBytes(block, sizeof(block));
  };
  uint8_t block[516];
  ASSERT_TRUE(profile(b.account_id, block));
  EXPECT_EQ(FieldText(block, 0, 30), b.account_id);
  EXPECT_EQ(FieldInt32(block, kUserNumber), 0) << "another player's number stays private";
  EXPECT_EQ(FieldInt32(block, kUserGamesPlayed), 12);
  EXPECT_EQ(FieldInt32(block, kUserKickValue), 12);
  EXPECT_EQ(FieldInt32(block, kUserWins), 12);
  EXPECT_EQ(FieldInt32(block, kUserDarkKnocks), 3);
  EXPECT_EQ(FieldInt32(block, kUserDarkColourKnocks), 3);
  EXPECT_EQ(FieldInt32(block, kUserLikes), 0);
  EXPECT_EQ(CharacterStamp(block, 1), kCharacterForever);
  EXPECT_EQ(CharacterStamp(block, 2), 0);
  EXPECT_FALSE(profile("Q0000000000000000", block)) << "no such player";

  // Likes: once a day per pair; not oneself, not nobody.
  auto like = [&](const std::string& id) {
    Packet p(VX_PROTOCOL_SERVICE);
    p.WriteInt32(VX_SERVICE_LIKE);
    p.WriteFixedText(id.c_str(), 30);
    sa.Send(p);
    auto r = sa.RecvId(VX_PROTOCOL_SERVICE, 5000);
    int32_t sub = -1;
    if (r) r->ReadInt32(&sub);
    EXPECT_EQ(sub, VX_SERVICE_LIKE);
    return r;
  };
  auto r = like(b.account_id);
  ASSERT_EQ(Ok(r), 1);
  uint8_t name[30];
  int32_t rubies;
  int64_t chips, cost;
  ASSERT_TRUE(r->ReadBytes(name, 30) && r->ReadInt32(&rubies) && r->ReadInt64(&chips) && r->ReadInt64(&cost));
  EXPECT_EQ(FieldText(name, 0, 30), b.account_id);
  EXPECT_EQ(chips, a.chips);
  EXPECT_EQ(cost, 0);
  EXPECT_EQ(Ok(like(b.account_id)), 0) << "a second like the same day";
  EXPECT_EQ(Ok(like(a.account_id)), 0) << "oneself";
  EXPECT_EQ(Ok(like("Q0000000000000000")), 0) << "nobody";
  ASSERT_TRUE(profile(b.account_id, block));
  EXPECT_EQ(FieldInt32(block, kUserLikes), 1);
  // The likes board.
  Packet board(VX_PROTOCOL_LIST_REFRESH);
  board.WriteInt32(4);
  board.WriteInt32(0);
  board.WriteInt32(0);
  r = ServiceExchange(live.master(), board);
  ASSERT_TRUE(r);
  int32_t head[4];
  ReadInts(*r, head);
  ASSERT_EQ(head[3], 1);
  uint8_t row[172];
  ASSERT_TRUE(r->ReadBytes(row, sizeof(row)));
  EXPECT_EQ(FieldText(row, 4, 30), b.account_id);
  EXPECT_EQ(FieldInt64(row, 164), 1);

  // The character: only an owned one.
  auto choose = [&](int32_t character) {
    Packet p(VX_PROTOCOL_CHARACTER_SELECT);
    p.WriteInt32(character);
    sa.Send(p);
    return sa.RecvId(VX_PROTOCOL_CHARACTER_SELECT, 5000);
  };
  auto stored = [&] {
    tsrv::Store st;
    EXPECT_TRUE(st.Open(cfg.db_path, 0, nullptr));
    return st.FindByAccountId(a.account_id)->character;
  };
  for (int32_t refused : {5, 12, -1}) {
    EXPECT_EQ(Ok(choose(refused)), 0) << refused;
    EXPECT_EQ(stored(), 0) << refused;
  }
  {
    tsrv::Store st;
    ASSERT_TRUE(st.Open(cfg.db_path, 0, nullptr));
    ASSERT_TRUE(st.GrantCharacterDays(st.FindByAccountId(a.account_id)->id, 5, 30, std::time(nullptr)));
  }
  r = choose(5);
  ASSERT_EQ(Ok(r), 1);
  int32_t value = -1;
  ASSERT_TRUE(r->ReadInt32(&value));
  EXPECT_EQ(value, 5);
  EXPECT_EQ(stored(), 5);
  EXPECT_EQ(Ok(choose(1)), 1) << "a free avatar";
}

// Every exchange that names an account is answered only for the account logged in from
// there: C naming B's account id with its own user number gets the connection closed, and
// B's mail, gifts and friends stay as they were.
TEST(SocialService, ExchangesNamingAnotherAccountGetNothing) {
  SocialServer s("social_others", true);
  {
    auto st = s.Db();
    const int64_t a = st->FindByAccountId(s.a.account_id)->id, b = st->FindByAccountId(s.b.account_id)->id;
    ASSERT_TRUE(st->SendMail(a, b, "for B only", std::time(nullptr)));
    ASSERT_TRUE(st->SendGift(a, b, {1000000, 0, -1, 0}, 100000, "", std::time(nullptr)));
  }
  const std::vector<int32_t> before = s.Counters(s.b);
  ASSERT_EQ(before, (std::vector<int32_t>{1, 1, 0}));
  MasterAccount posing = s.b;
  posing.user_number = s.c.user_number;
  struct Case {
    uint16_t id;
    const char* what;
  } cases[] = {
      {VX_PROTOCOL_GIFT_LIST, "gift list"},         {VX_PROTOCOL_MAIL_LIST, "mail list"},
      {VX_PROTOCOL_MAIL_SEND, "mail"},              {VX_PROTOCOL_MAIL_READ, "read"},
      {VX_PROTOCOL_MAIL_DELETE, "delete mail"},     {VX_PROTOCOL_FRIEND_LIST, "friend list"},
      {VX_PROTOCOL_FRIEND_REQUEST, "ask a friend"}, {VX_PROTOCOL_FRIEND_ACCEPT, "accept"},
      {VX_PROTOCOL_FRIEND_DELETE, "end a friendship"}, {VX_PROTOCOL_SERVICE_STATE, "counters"},
  };
  for (const Case& k : cases) {
    Packet p = NamedRequest(k.id, posing);
    // A plausible rest of each request: ids and texts naming A, the first message and gift.
    p.WriteFixedText("Chai", 50);
    p.WriteFixedText(s.a.account_id.c_str(), 30);
    p.WriteInt32(1);
    p.WriteFixedText("hello", 1024);
    EXPECT_FALSE(s.Ask(p)) << k.what << " was answered for another account";
  }
  EXPECT_EQ(s.Counters(s.b), before);
  auto st = s.Db();
  EXPECT_TRUE(st->AreFriends(st->FindByAccountId(s.a.account_id)->id, st->FindByAccountId(s.b.account_id)->id));
  EXPECT_EQ(st->MailOf(st->FindByAccountId(s.b.account_id)->id, 100).size(), 1u);
}

// Two friends seated on the game server: a gift sent on one's game session reaches the
// other's game session as a notice, and the service exchanges still answer for them.
TEST(SocialService, NoticesReachAPlayerOnAGameServer) {
  auto cfg = QuickConfig("social_game_notices");
  cfg.start_chips = kStart;
  {
    tsrv::Store st;
    ASSERT_TRUE(st.Open(cfg.db_path, cfg.start_chips, nullptr));
    auto x = st.LoginDevice("game-a", "Anong");
    auto y = st.LoginDevice("game-b", "Boon");
    ASSERT_TRUE(x && y);
    ASSERT_EQ(st.RequestFriend(x->id, y->id), tsrv::FriendAsk::kAsked);
    ASSERT_TRUE(st.AcceptFriend(y->id, x->id));
  }
  LiveServer live(cfg);
  ProtocolClient ga, gb;
  MasterAccount a, b;
  ASSERT_TRUE(EnterThroughMaster(live.master(), "game-a", ga, &a));
  ASSERT_TRUE(EnterThroughMaster(live.master(), "game-b", gb, &b));
  VXType_gift g;
  g.SetChips(2000000);
  PutRecordText(g.raw, VXType_gift::kRecipientId, 30, b.account_id);
  Packet send(VX_PROTOCOL_GIFT_SEND);
  send.WriteBytes(g.raw, g.kSize);
  ga.Send(send);
  ASSERT_EQ(Ok(ga.RecvId(VX_PROTOCOL_GIFT_SEND, 5000)), 1);
  int32_t kind;
  auto n = Notice(gb, &kind);
  ASSERT_TRUE(n) << "the notice reached the game session";
  EXPECT_EQ(kind, VX_SOCIAL_GIFT);
  Packet state = NamedRequest(VX_PROTOCOL_SERVICE_STATE, b);
  auto r = ServiceExchange(live.master(), state);
  ASSERT_TRUE(r);
  int32_t v[4];
  ReadInts(*r, v);
  EXPECT_EQ(v[2], 1) << "one unclaimed gift";
}

// A master login tells the player what waits in the mailbox (139: 0, unread mail,
// unclaimed gifts) right after the login reply; with nothing waiting nothing is sent.
TEST(SocialService, AMasterLoginWithMailWaitingGetsTheNoticeCount) {
  SocialServer s("social_notice_count");
  Packet mail = NamedRequest(VX_PROTOCOL_MAIL_SEND, s.a);
  mail.WriteFixedText("nick", 50);
  mail.WriteFixedText(s.b.account_id.c_str(), 30);
  mail.WriteInt32(0);
  char body[1024] = "สวัสดี";
  mail.WriteBytes(body, sizeof(body));
  ASSERT_EQ(Ok(s.Ask(mail)), 1);

  // The packets a fresh master login brings up to the answer of a later request.
  auto login = [&](const char* device, std::vector<std::unique_ptr<Packet>>* seen) {
    ProtocolClient again;
    EXPECT_TRUE(LoginOnMaster(again, s.port(), device));
    Packet ask(148);
    ask.WriteInt32(1);
    ask.WriteInt32(0);
    ask.WriteInt32(-1);
    again.Send(ask);
    EXPECT_TRUE(again.RecvId(148, 5000, seen));
  };
  std::vector<std::unique_ptr<Packet>> seen_b;
  login("social-b", &seen_b);
  const Packet* count = nullptr;
  for (const auto& p : seen_b)
    if (p->id == VX_PROTOCOL_NOTICE_COUNT) count = p.get();
  ASSERT_NE(count, nullptr) << "the reader of the mail is told at login";
  Packet copy = *count;
  copy.read_pos = 0;
  int32_t v[3] = {-1, -1, -1};
  ReadInts(copy, v);
  EXPECT_EQ(v[0], 0);
  EXPECT_EQ(v[1], 1) << "one unread mail";
  EXPECT_EQ(v[2], 0) << "no gift";

  std::vector<std::unique_ptr<Packet>> seen_a;
  login("social-a", &seen_a);
  for (const auto& p : seen_a) EXPECT_NE(p->id, VX_PROTOCOL_NOTICE_COUNT) << "the sender has nothing waiting";
}
