// The block list: blocking and unblocking on the player's session, the list in pages,
// and what a blocked account can no longer do to the blocker. Every refusal leaves the
// database as it was (balances, ledger, mail, gifts, friends), reaches nobody, and answers
// the sender byte for byte as a request to a player who does not exist is answered.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "LiveServer.h"
#include "SeatedPlayer.h"
#include "SocialExchange.h"
#include "Store.h"
#include "net/messages/VXBlockMessages.h"
#include "net/messages/VXGlobalMessages.h"
#include "net/messages/VXSocialRecords.h"
#include "net/messages/VXTableMessages.h"

namespace {

constexpr const char* kNobody = "Q0000000000000000";

std::unique_ptr<tsrv::Store> OpenDb(const tsrv::ServerConfig& cfg) {
  auto st = std::make_unique<tsrv::Store>();
  EXPECT_TRUE(st->Open(cfg.db_path, 0, nullptr));
  return st;
}

// Everything a refused request must leave alone, as one text: every balance and item
// count, and every row of the ledger, the mail, the gifts, the friends and the block lists.
std::string Snapshot(const std::string& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    ADD_FAILURE() << "cannot open " << path;
    return {};
  }
  std::string out;
  for (const char* sql : {"SELECT id, chips, rubies FROM accounts ORDER BY id",
                          "SELECT account, slot, count FROM items ORDER BY account, slot",
                          "SELECT rowid, account, amount, rubies, reason FROM ledger ORDER BY rowid",
                          "SELECT id, sender, recipient, text, read FROM mail ORDER BY id",
                          "SELECT id, sender, recipient, state, chips FROM gifts ORDER BY id",
                          "SELECT account, friend, state FROM friends ORDER BY account, friend",
                          "SELECT blocker, blocked FROM blocks ORDER BY id"}) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
      continue;
    }
    out += sql;
    out += '\n';
    while (sqlite3_step(st) == SQLITE_ROW) {
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
        const unsigned char* v = sqlite3_column_text(st, i);
        out += v ? reinterpret_cast<const char*>(v) : "null";
        out += '|';
      }
      out += '\n';
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return out;
}

// Players logged in on the master; their sessions stay open for the notices and carry the
// block requests.
struct BlockServer {
  static constexpr int32_t kStartRubies = 50;
  static constexpr int32_t kGiftItem = 1;
  explicit BlockServer(const char* name) : cfg(QuickConfig(name)) {
    cfg.start_chips = 3000000;
    {
      tsrv::Store st;
      EXPECT_TRUE(st.Open(cfg.db_path, cfg.start_chips, nullptr));
      st.SetStartRubies(kStartRubies);
      auto x = st.LoginDevice("block-a", "Anong");
      auto y = st.LoginDevice("block-b", "Boon");
      st.LoginDevice("block-c", "Chai");
      // A and B are friends, so that B's gifts to A are refused only by the block.
      if (x && y) {
        st.RequestFriend(x->id, y->id);
        st.AcceptFriend(y->id, x->id);
        // B holds items to give too.
        EXPECT_TRUE(st.EnsureItems(y->id, kGiftItem, 3));
      }
    }
    live = std::make_unique<LiveServer>(cfg);
    EXPECT_TRUE(LoginOnMaster(sa, live->master(), "block-a", &a));
    EXPECT_TRUE(LoginOnMaster(sb, live->master(), "block-b", &b));
    EXPECT_TRUE(LoginOnMaster(sc, live->master(), "block-c", &c));
  }
  std::unique_ptr<Packet> Ask(Packet& p) { return ServiceExchange(live->master(), p); }

  tsrv::ServerConfig cfg;
  std::unique_ptr<LiveServer> live;
  ProtocolClient sa, sb, sc;
  MasterAccount a, b, c;
};

// A block or unblock request of `session`; its reply (result -1 when none came).
template <class Request, class Reply>
Reply Change(ProtocolClient& session, const std::string& account_id) {
  Request req;
  req.account_id = account_id;
  Packet p;
  Build_Packet(req, p);
  session.Send(p);
  Reply r;
  r.result = -1;
  auto got = session.RecvId(Reply::kId, 5000);
  EXPECT_TRUE(got && r.Read(*got)) << "no whole reply to " << Reply::kId;
  return r;
}
VXMsg_block_reply Block(ProtocolClient& s, const std::string& id) {
  return Change<VXMsg_block_request, VXMsg_block_reply>(s, id);
}
VXMsg_unblock_reply Unblock(ProtocolClient& s, const std::string& id) {
  return Change<VXMsg_unblock_request, VXMsg_unblock_reply>(s, id);
}

// A page of the list; total -1 when no whole reply came.
VXMsg_block_list ListPage(ProtocolClient& session, int32_t first) {
  VXMsg_block_list_request req;
  req.first = first;
  Packet p;
  Build_Packet(req, p);
  session.Send(p);
  VXMsg_block_list r;
  auto got = session.RecvId(VX_PROTOCOL_BLOCK_LIST, 5000);
  if (!got || !r.Read(*got)) r.total = -1;
  return r;
}

std::vector<std::string> Ids(const VXMsg_block_list& l) {
  std::vector<std::string> ids;
  for (const auto& e : l.entries) ids.push_back(e.AccountId());
  return ids;
}

std::string Payload(const std::unique_ptr<Packet>& p) {
  return p ? std::string(reinterpret_cast<const char*>(p->payload), p->PayloadLength()) : std::string("none");
}

int32_t Ok(const std::unique_ptr<Packet>& r) {
  int32_t ok = -1;
  if (r) r->ReadInt32(&ok);
  return ok;
}

Packet MailSend(const MasterAccount& from, const std::string& to, const std::string& text) {
  Packet p = NamedRequest(VX_PROTOCOL_MAIL_SEND, from);
  p.WriteFixedText("nick", 50);
  p.WriteFixedText(to.c_str(), 30);
  p.WriteInt32(0);
  char body[kMailTextSize] = {};
  std::memcpy(body, text.data(), std::min(text.size(), sizeof(body) - 1));
  p.WriteBytes(body, sizeof(body));
  return p;
}

// A gift of `chips` (with `rubies`, and `amount` of item `item`) on the sender's own
// session; the reply.
std::unique_ptr<Packet> Gift(ProtocolClient& session, const std::string& to, int64_t chips, int32_t rubies = 0,
                             int32_t item = -1, int32_t amount = 0) {
  VXType_gift g;
  g.SetChips(chips);
  g.SetRubies(rubies);
  g.SetItemIndex(item);
  g.SetItemAmount(amount);
  PutRecordText(g.raw, VXType_gift::kRecipientId, VXType_gift::kIdSize, to);
  Packet p(VX_PROTOCOL_GIFT_SEND);
  p.WriteBytes(g.raw, g.kSize);
  session.Send(p);
  return session.RecvId(VX_PROTOCOL_GIFT_SEND, 5000);
}

// The next social notice of a session: its kind, and the sender's nickname for mail.
struct NoticeSeen {
  int32_t kind = -1;
  std::string mail_sender;
};
NoticeSeen NextNotice(ProtocolClient& session) {
  NoticeSeen n;
  auto p = session.RecvId(VX_PROTOCOL_SOCIAL_NOTICE, 5000);
  if (!p || !p->ReadInt32(&n.kind)) return n;
  int32_t ids[2];
  uint8_t name[50];
  if (n.kind == VX_SOCIAL_MAIL && p->ReadInt32(&ids[0]) && p->ReadInt32(&ids[1]) && p->ReadBytes(name, 50))
    n.mail_sender = FieldText(name, 0, 50);
  return n;
}

}  // namespace

TEST(BlockList, BlockUnblockAndTheListWithTheirRefusals) {
  BlockServer s("block_list");
  // Blocking B: done, with B's name; again: done, and still one entry.
  VXMsg_block_reply r = Block(s.sa, s.b.account_id);
  EXPECT_EQ(r.result, VX_BLOCK_DONE);
  EXPECT_EQ(r.player.AccountId(), s.b.account_id);
  EXPECT_EQ(r.player.Nickname(), "Boon");
  EXPECT_EQ(Block(s.sa, s.b.account_id).result, VX_BLOCK_DONE) << "blocking again";
  EXPECT_EQ(ListPage(s.sa, 0).total, 1);

  // Refused: nobody by that id, oneself, no id at all.
  struct Case {
    const char* what;
    std::string id;
  } refused[] = {{"no such account", kNobody}, {"oneself", s.a.account_id}, {"an empty id", ""}};
  for (const Case& k : refused) {
    VXMsg_block_reply no = Block(s.sa, k.id);
    EXPECT_EQ(no.result, VX_BLOCK_REFUSED) << k.what;
    EXPECT_EQ(no.player.AccountId(), k.id) << k.what;
  }

  // C too: the list shows the newest first, with names, and pages from any entry.
  ASSERT_EQ(Block(s.sa, s.c.account_id).result, VX_BLOCK_DONE);
  VXMsg_block_list l = ListPage(s.sa, 0);
  EXPECT_EQ(l.total, 2);
  EXPECT_EQ(l.first, 0);
  EXPECT_EQ(Ids(l), (std::vector<std::string>{s.c.account_id, s.b.account_id}));
  ASSERT_EQ(l.entries.size(), 2u);
  EXPECT_EQ(l.entries[0].Nickname(), "Chai");
  l = ListPage(s.sa, 1);
  EXPECT_EQ(l.first, 1);
  EXPECT_EQ(Ids(l), std::vector<std::string>{s.b.account_id});
  l = ListPage(s.sa, 9);
  EXPECT_EQ(l.total, 2);
  EXPECT_TRUE(l.entries.empty()) << "a page past the end";
  EXPECT_EQ(Ids(ListPage(s.sa, -5)).size(), 2u) << "a negative start is the first page";
  // Each list is its owner's own.
  EXPECT_EQ(ListPage(s.sb, 0).total, 0);

  // Unblocking: done once, then refused; an unknown account is refused too.
  VXMsg_unblock_reply u = Unblock(s.sa, s.c.account_id);
  EXPECT_EQ(u.result, VX_BLOCK_DONE);
  EXPECT_EQ(u.player.Nickname(), "Chai");
  EXPECT_EQ(Unblock(s.sa, s.c.account_id).result, VX_BLOCK_REFUSED) << "not blocked";
  EXPECT_EQ(Unblock(s.sa, kNobody).result, VX_BLOCK_REFUSED);
  EXPECT_EQ(Unblock(s.sb, s.a.account_id).result, VX_BLOCK_REFUSED) << "B never blocked A";
  EXPECT_EQ(Ids(ListPage(s.sa, 0)), std::vector<std::string>{s.b.account_id});

  // A short request is refused, not taken as an id.
  Packet cut(VX_PROTOCOL_BLOCK);
  cut.WriteInt32(0);
  s.sa.Send(cut);
  auto got = s.sa.RecvId(VX_PROTOCOL_BLOCK, 5000);
  VXMsg_block_reply short_reply;
  ASSERT_TRUE(got && short_reply.Read(*got));
  EXPECT_EQ(short_reply.result, VX_BLOCK_REFUSED);

  // The list outlives the server.
  s.live->StopNow();
  auto st = OpenDb(s.cfg);
  const int64_t a_id = st->FindByAccountId(s.a.account_id)->id;
  EXPECT_EQ(st->BlockCount(a_id), 1);
  EXPECT_TRUE(st->Blocks(a_id, st->FindByAccountId(s.b.account_id)->id));
}

TEST(BlockList, AFullListTakesNoNewAccount) {
  auto cfg = QuickConfig("block_full");
  {
    // A's list filled to its bound with bots, made in the store beforehand.
    tsrv::Store st;
    ASSERT_TRUE(st.Open(cfg.db_path, cfg.start_chips, nullptr));
    auto a = st.LoginDevice("full-a", "Anong");
    ASSERT_TRUE(a && st.LoginDevice("full-b", "Boon"));
    for (int n = 1; n <= kBlockListMax; ++n) {
      auto bot = st.Bot(n);
      ASSERT_TRUE(bot);
      ASSERT_EQ(st.Block(a->id, bot->id, kBlockListMax, n), tsrv::BlockChange::kDone) << n;
    }
    EXPECT_EQ(st.Block(a->id, st.Bot(kBlockListMax + 1)->id, kBlockListMax, 0), tsrv::BlockChange::kFull);
  }
  LiveServer live(cfg);
  ProtocolClient sa, sb;
  MasterAccount a, b;
  ASSERT_TRUE(LoginOnMaster(sa, live.master(), "full-a", &a));
  ASSERT_TRUE(LoginOnMaster(sb, live.master(), "full-b", &b));

  EXPECT_EQ(Block(sa, b.account_id).result, VX_BLOCK_LIST_FULL);
  EXPECT_EQ(Block(sa, "bot_00007").result, VX_BLOCK_DONE) << "blocking one on the list again";
  // The list in pages of 200: 500 accounts, the newest (the last bot) first.
  VXMsg_block_list l = ListPage(sa, 0);
  EXPECT_EQ(l.total, kBlockListMax);
  ASSERT_EQ(l.entries.size(), static_cast<size_t>(VXMsg_block_list::kPage));
  EXPECT_EQ(l.entries[0].AccountId(), "bot_00500");
  l = ListPage(sa, 400);
  ASSERT_EQ(l.entries.size(), 100u);
  EXPECT_EQ(l.entries.back().AccountId(), "bot_00001");
  // One off the list makes room for one.
  ASSERT_EQ(Unblock(sa, "bot_00007").result, VX_BLOCK_DONE);
  EXPECT_EQ(Block(sa, b.account_id).result, VX_BLOCK_DONE);
  EXPECT_EQ(Block(sa, "bot_00007").result, VX_BLOCK_LIST_FULL);
  EXPECT_EQ(ListPage(sa, 0).total, kBlockListMax);
}

TEST(BlockList, ABlockedAccountReachesTheBlockerWithNothing) {
  BlockServer s("block_refusals");
  // D blocks nobody and is blocked by nobody.
  ProtocolClient sd;
  MasterAccount d;
  ASSERT_TRUE(LoginOnMaster(sd, s.live->master(), "block-d", &d));
  // A had asked C to be friends before blocking C (below).
  ASSERT_EQ(Ok(s.Ask(*std::make_unique<Packet>(FriendRequest(s.a, s.c.account_id)))), 1);
  ASSERT_EQ(NextNotice(s.sc).kind, VX_SOCIAL_FRIEND);
  ASSERT_EQ(Block(s.sa, s.b.account_id).result, VX_BLOCK_DONE);
  ASSERT_EQ(Block(s.sa, s.c.account_id).result, VX_BLOCK_DONE);

  // Each request of a blocked account, beside the same request refused today for another
  // reason (to nobody; an accept where no request waits): the answers are the same bytes,
  // and the database does not change.
  const std::string before = Snapshot(s.cfg.db_path);
  struct Case {
    const char* what;
    std::unique_ptr<Packet> blocked, nobody;
  } cases[] = {
      {"mail", s.Ask(*std::make_unique<Packet>(MailSend(s.b, s.a.account_id, "hello"))),
       s.Ask(*std::make_unique<Packet>(MailSend(s.b, kNobody, "hello")))},
      {"a gift of a million chips between friends", Gift(s.sb, s.a.account_id, 1000000),
       Gift(s.sb, kNobody, 1000000)},
      {"a gift of rubies and an item between friends",
       Gift(s.sb, s.a.account_id, 0, 10, BlockServer::kGiftItem, 2), Gift(s.sb, kNobody, 0, 10, BlockServer::kGiftItem, 2)},
      {"a friend request", s.Ask(*std::make_unique<Packet>(FriendRequest(s.c, s.a.account_id))),
       s.Ask(*std::make_unique<Packet>(FriendRequest(s.c, kNobody)))},
      {"accepting the blocker's earlier request",
       s.Ask(*std::make_unique<Packet>(FriendAccept(s.c, s.a.account_id))),
       s.Ask(*std::make_unique<Packet>(FriendAccept(d, s.a.account_id)))},
  };
  for (Case& k : cases) {
    ASSERT_TRUE(k.blocked) << k.what;
    EXPECT_EQ(Ok(k.blocked), 0) << k.what;
    EXPECT_EQ(Payload(k.blocked), Payload(k.nobody)) << k.what;
  }
  EXPECT_EQ(Snapshot(s.cfg.db_path), before);

  // Nothing of it reached A: the next notice A hears is a message from D.
  ASSERT_EQ(Ok(s.Ask(*std::make_unique<Packet>(MailSend(d, s.a.account_id, "from d")))), 1);
  NoticeSeen n = NextNotice(s.sa);
  EXPECT_EQ(n.kind, VX_SOCIAL_MAIL);
  EXPECT_NE(n.mail_sender, "Boon");
  EXPECT_NE(n.mail_sender, "Chai");

  // The block is one way: A still reaches B.
  ASSERT_EQ(Ok(s.Ask(*std::make_unique<Packet>(MailSend(s.a, s.b.account_id, "from a")))), 1);
  EXPECT_EQ(NextNotice(s.sb).mail_sender, "Anong");

  // Unblocked, B's next message arrives, and a gift moves again.
  ASSERT_EQ(Unblock(s.sa, s.b.account_id).result, VX_BLOCK_DONE);
  ASSERT_EQ(Ok(s.Ask(*std::make_unique<Packet>(MailSend(s.b, s.a.account_id, "again")))), 1);
  n = NextNotice(s.sa);
  EXPECT_EQ(n.kind, VX_SOCIAL_MAIL);
  EXPECT_EQ(n.mail_sender, "Boon");
  EXPECT_EQ(Ok(Gift(s.sb, s.a.account_id, 1000000)), 1);
  // The refused gift of rubies and an item was refused for the block alone: it goes now.
  EXPECT_EQ(Ok(Gift(s.sb, s.a.account_id, 0, 10, BlockServer::kGiftItem, 2)), 1);

  s.live->StopNow();
  auto st = OpenDb(s.cfg);
  EXPECT_EQ(st->TotalChips(), st->LedgerTotal());
}

TEST(BlockList, TheStoreRefusesABlockedSenderItself) {
  // Whatever path calls it, the store takes no mail, friend request or gift from an
  // account its addressee blocks, and a refused gift moves nothing.
  auto cfg = QuickConfig("block_store");
  tsrv::Store st;
  ASSERT_TRUE(st.Open(cfg.db_path, 3000000, nullptr));
  auto a = st.LoginDevice("store-a", "Anong");
  auto b = st.LoginDevice("store-b", "Boon");
  ASSERT_TRUE(a && b);
  ASSERT_EQ(st.Block(a->id, b->id, kBlockListMax, 1), tsrv::BlockChange::kDone);
  EXPECT_EQ(st.Block(a->id, a->id, kBlockListMax, 1), tsrv::BlockChange::kRefused) << "oneself";
  EXPECT_EQ(st.Block(a->id, 999999, kBlockListMax, 1), tsrv::BlockChange::kRefused) << "no such account";
  const std::string before = Snapshot(cfg.db_path);
  EXPECT_FALSE(st.SendMail(b->id, a->id, "hi", 1).has_value());
  EXPECT_EQ(st.RequestFriend(b->id, a->id), tsrv::FriendAsk::kRefused);
  tsrv::GiftGoods goods;
  goods.chips = 1000000;
  EXPECT_FALSE(st.SendGift(b->id, a->id, goods, 100000, "", 1).has_value());
  EXPECT_EQ(Snapshot(cfg.db_path), before);
  // The other way round nothing is blocked.
  EXPECT_TRUE(st.SendMail(a->id, b->id, "hi", 1).has_value());
  EXPECT_EQ(st.RequestFriend(a->id, b->id), tsrv::FriendAsk::kAsked);
}

TEST(BlockList, ADatabaseFromBeforeBlockListsGetsItsTableAndKeepsItsAccounts) {
  auto cfg = QuickConfig("block_migrate");
  int64_t a = 0, b = 0;
  {
    tsrv::Store st;
    ASSERT_TRUE(st.Open(cfg.db_path, 3000000, nullptr));
    auto x = st.LoginDevice("old-a", "Anong");
    auto y = st.LoginDevice("old-b", "Boon");
    ASSERT_TRUE(x && y);
    a = x->id;
    b = y->id;
  }
  // The file as an earlier server left it: no block table.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(cfg.db_path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "DROP TABLE blocks", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);

  tsrv::Store st;
  ASSERT_TRUE(st.Open(cfg.db_path, 3000000, nullptr));
  EXPECT_EQ(st.FindById(b)->nickname, "Boon");
  EXPECT_EQ(st.BlockCount(a), 0);
  EXPECT_EQ(st.Block(a, b, kBlockListMax, 1), tsrv::BlockChange::kDone);
  EXPECT_TRUE(st.Blocks(a, b));
  EXPECT_FALSE(st.Blocks(b, a)) << "one way";
}

namespace {

using Seated = SeatedPlayer;

void Say(Seated& p, const std::string& text) {
  Packet m(VX_PROTOCOL_TABLE_CHAT);
  m.WriteInt32(-1);
  uint8_t field[255] = {};
  std::memcpy(field, text.data(), std::min(text.size(), sizeof(field) - 1));
  m.WriteBytes(field, sizeof(field));
  p.game.Send(m);
}

// The next chat line `p` hears ("" when none came).
std::string Heard(Seated& p) {
  auto r = p.game.RecvId(VX_PROTOCOL_TABLE_CHAT, 5000);
  VXMsg_table_chat m;
  if (!r || !m.Read(*r)) return "";
  return std::string(m.text, strnlen(m.text, sizeof(m.text)));
}

}  // namespace

TEST(BlockList, TableChatOfABlockedPlayerDoesNotReachTheBlocker) {
  auto cfg = QuickConfig("block_chat");
  cfg.bots_per_table = 1;  // room for three players
  LiveServer live(cfg);
  Seated a, b, c;
  ASSERT_TRUE(Sit(live, "chat-a", a));
  ASSERT_TRUE(Sit(live, "chat-b", b));
  ASSERT_TRUE(Sit(live, "chat-c", c));
  ASSERT_EQ(a.table, b.table);
  ASSERT_EQ(a.table, c.table);
  // A blocks B on its game session.
  ASSERT_EQ(Block(a.game, b.who.account_id).result, VX_BLOCK_DONE);

  // B speaks; once C has heard it (the server sent it to the whole table), C speaks. A's
  // next line is C's: B's never came. B hears its own line as ever.
  Say(b, "from b");
  EXPECT_EQ(Heard(c), "from b");
  EXPECT_EQ(Heard(b), "from b");
  Say(c, "from c");
  EXPECT_EQ(Heard(a), "from c");
  // B's emoticons still reach A (A's table hides them).
  Packet emoticon(VX_PROTOCOL_TABLE_EMOTICON);
  emoticon.WriteInt32(0);
  emoticon.WriteInt32(2);
  b.game.Send(emoticon);
  auto shown = a.game.RecvId(VX_PROTOCOL_TABLE_EMOTICON, 5000);
  VXMsg_table_emoticon e;
  ASSERT_TRUE(shown && e.Read(*shown));
  EXPECT_EQ(e.variant, 2);
  EXPECT_EQ(Heard(c), "from c");
  EXPECT_EQ(Heard(b), "from c");

  // Unblocked, A hears B again.
  ASSERT_EQ(Unblock(a.game, b.who.account_id).result, VX_BLOCK_DONE);
  Say(b, "again");
  EXPECT_EQ(Heard(a), "again");
}
