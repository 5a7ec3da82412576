// The friend scene, the message view and the gift popup: the once-a-minute rule of the
// lists, what the rows' buttons send and do to the counters, the gift checks, the
// bounds of texts and item indexes read from the server, and the invitation page (the
// 7-day rule, what an invitation records and saves, the page without contacts).
#include <json/json.h>

#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "app/CRegistry.h"
#include "app/VXProfileTarget.h"
#include "framework/Paths.h"
#include "platform/GameContacts.h"

#include "framework/StringUtil.h"
#include "net/messages/VXProtocolTable.h"
#include "scenes/VXSItem_friend.h"
#include "scenes/VXSItem_gift.h"
#include "scenes/VXSItem_phone_friend.h"
#include "scenes/VXSItem_sms.h"
#include "scenes/VXScroll_phone_friend.h"
#include "net/messages/VXBlockMessages.h"
#include "scenes/VXSItem_blocked.h"
#include "scenes/VXScene_friend.h"
#include "scenes/VXScene_send_gift.h"
#include "scenes/VXScene_sms_view.h"
#include "unit/scenes/SceneTestSupport.h"

namespace scene_test {
namespace {

// The account id written into the user block in SetUp. Mail and Gift records use it as sender or
// recipient to put the player on one side of each record.
constexpr const char* kMe = "NV1";

// Builds a zeroed mail record. Ids go into 30-byte fields, names (the id plus "-name") into
// 50-byte fields, and the text into 100 bytes at kTextStart, with a fixed time and the read flag
// (0 means unread). The memset leaves every field that is not set, and the tail of each text, as
// zeros.
VXType_mail Mail(int32_t id, const std::string& from, const std::string& to, int32_t read, const std::string& text) {
  VXType_mail m;
  std::memset(m.raw, 0, m.kSize);
  m.SetMailId(id);
  PutRecordText(m.raw, VXType_mail::kSenderId, 30, from);
  PutRecordText(m.raw, VXType_mail::kSenderName, 50, from + "-name");
  PutRecordText(m.raw, VXType_mail::kRecipientId, 30, to);
  PutRecordText(m.raw, VXType_mail::kRecipientName, 50, to + "-name");
  PutRecordText(m.raw, VXType_mail::kTextStart, 100, text);
  m.SetTime(1765600000);
  m.SetReadFlag(read);
  return m;
}

// A zeroed gift that carries chips only: item index -1 is one CarriesItem rejects (see the GiftRow
// test). In these tests state 1 is a gift still waiting and state 2 one already received.
VXType_gift Gift(int32_t id, const std::string& from, const std::string& to, int32_t state, int64_t chips) {
  VXType_gift g;
  std::memset(g.raw, 0, g.kSize);
  g.SetGiftId(id);
  g.SetState(state);
  g.SetItemIndex(-1);
  g.SetChips(chips);
  PutRecordText(g.raw, VXType_gift::kSenderId, 30, from);
  PutRecordText(g.raw, VXType_gift::kSenderName, 50, from + "-name");
  PutRecordText(g.raw, VXType_gift::kRecipientId, 30, to);
  PutRecordText(g.raw, VXType_gift::kRecipientName, 50, to + "-name");
  return g;
}

// The common list reply: three zero int32 values, then the count, then each raw record.
// `announced` lets a test claim more records than it carries, for example 50 with a single gift.
// read_pos goes back to 0 so the handler reads the packet from its start.
template <class Record>
Packet ListReply(uint16_t id, const std::vector<Record>& records, int32_t announced = -1) {
  Packet p(id);
  p.WriteInt32(0);
  p.WriteInt32(0);
  p.WriteInt32(0);
  p.WriteInt32(announced < 0 ? static_cast<int32_t>(records.size()) : announced);
  for (const Record& r : records) p.WriteBytes(r.raw, r.kSize);
  p.read_pos = 0;
  return p;
}

// A friend list reply (188): the count, the kind, two int32, then the records.
Packet FriendListReply(int32_t kind, const std::vector<std::string>& ids) {
  // Unlike ListReply, the count comes first and the kind second. Pages 0 and 1 use kind 0 and kind
  // 1 respectively.
  Packet p(VX_PROTOCOL_FRIEND_LIST);
  p.WriteInt32(static_cast<int32_t>(ids.size()));
  p.WriteInt32(kind);
  p.WriteInt32(0);
  p.WriteInt32(0);
  for (const std::string& id : ids) {
    FriendRecord r;
    r.SetAccountId(id.c_str());
    r.SetNickname((id + "-name").c_str());
    p.WriteBytes(r.raw, sizeof(r.raw));
  }
  p.read_pos = 0;
  return p;
}

// Routes exchanges, scene calls and platform commands into recorders through the hooks. Tests can
// then count posted request ids and complete a pending exchange with whatever reply they choose.
// The player is logged in as kMe with 5,000,000 chips, which covers a 1,000,000 gift plus its fee.
class FriendSceneTest : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    GameHooks h = logic->Hooks();
    h.exchanges = &exchanges;
    h.scenes = &scene_calls;
    h.platform = &platform;
    logic->SetHooks(h);
    sessions[0]->connected = true;
    sessions[0]->logged_in = true;
    CopyFixedText(reinterpret_cast<char*>(data->m_user_info + kUserAccountId), 30, kMe);
    CopyFixedText(reinterpret_cast<char*>(data->m_user_info + kUserNickname), 50, "me");
    data->SetUser64(kUserChips, 5000000);
  }
  // Create must return 1. The scene is then shown on `page` and stepped once after 250 ms, so any
  // request the page makes on showing has already been posted.
  template <class Scene>
  void Open(Scene& scene, int id, int page) {
    ASSERT_EQ(scene.Create(id, 0), 1);
    scene.Show(1, page);
    Advance(250);
    scene.Update();
  }
  // The gift popup shown with its recipient, as the profile and the friend rows show it.
  void OpenGift(VXScene_send_gift& scene, const VXGiftRecipient& to) {
    ASSERT_EQ(scene.Create(kSceneSendGift, 0), 1);
    scene.TakeSubject(std::any(to), true, 0);
    Advance(250);
    scene.Update();
    ASSERT_TRUE(scene.IsShow());
  }
  // The ASSERT_NE only returns from Press itself. A caller that goes on after a null button sees
  // the failure but keeps running.
  static void Press(GameScene& scene, GLButtonImage* b) {
    ASSERT_NE(b, nullptr);
    scene.OnTouchDown(0, b->m_left + 1, b->m_top + 1);
    scene.OnTouchUp(0, b->m_left + 1, b->m_top + 1);
  }
  // Requests go out by two paths: through the exchange hooks, which Posted counts, or straight
  // onto the session, which Sent filters by packet id. Each test checks whichever path the scene
  // under test uses.
  int Posted(int id) const {
    int n = 0;
    for (int p : exchanges.posted) n += p == id;
    return n;
  }
  std::vector<Packet> Sent(uint16_t id) const {
    std::vector<Packet> out;
    for (const Packet& p : sessions[0]->sent)
      if (p.id == id) out.push_back(p);
    return out;
  }
  // Shows the friend scene on `page` and answers its list request with `reply`.
  void OpenWith(VXScene_friend& scene, int page, Packet reply) {
    // Requires that showing the page posted an exchange, then completes it with `reply` as if the
    // server had answered.
    Open(scene, kSceneFriend, page);
    ASSERT_FALSE(exchanges.handlers.empty());
    exchanges.Complete(&reply);
  }

  ExchangeRecorder exchanges;
  SceneRecorder scene_calls;
  PlatformRecorder platform;
};

// ---------------------------------------------------------------- the 60-second rule

TEST_F(FriendSceneTest, TheMessagesTabTwiceWithinAMinuteAsksOnce) {
  // The messages tab is page 2. Selecting it posts one mail list request, and the reply fills its
  // list with one row.
  VXScene_friend scene;
  OpenWith(scene, 0, Packet(VX_PROTOCOL_FRIEND_LIST));
  const std::vector<VXType_mail> mail = {Mail(7, "NV2", kMe, 0, "hello")};
  scene.SelectPage(2);
  ASSERT_EQ(Posted(VX_PROTOCOL_MAIL_LIST), 1);
  Packet reply = ListReply(VX_PROTOCOL_MAIL_LIST, mail);
  exchanges.Complete(&reply);
  EXPECT_EQ(scene.ListOf(VXScene_friend::kList0 + 2)->RowCount(), 1);

  // 30 s later the cached list is shown again without a request. Another 30,001 ms makes 60,001 ms
  // since the reply, which is past the minute, so the third selection asks again.
  Advance(30000);
  scene.SelectPage(3);
  scene.SelectPage(2);
  EXPECT_EQ(Posted(VX_PROTOCOL_MAIL_LIST), 1) << "the cached list is shown without a request";
  EXPECT_EQ(scene.ListOf(VXScene_friend::kList0 + 2)->RowCount(), 1);

  Advance(30001);
  scene.SelectPage(2);
  EXPECT_EQ(Posted(VX_PROTOCOL_MAIL_LIST), 2) << "more than a minute after the reply it asks again";
}

// The gift page's reply stamps m_gift_list_time. A zero time together with kChangeGiftList makes
// the scene ask again at once, only 1 s after the first reply and well inside the minute.
TEST_F(FriendSceneTest, AServerAnnouncedChangeAsksAgainAtOnce) {
  VXScene_friend scene;
  OpenWith(scene, 3, ListReply(VX_PROTOCOL_GIFT_LIST, std::vector<VXType_gift>{}));
  ASSERT_EQ(Posted(VX_PROTOCOL_GIFT_LIST), 1);
  EXPECT_NE(data->m_gift_list_time, 0u) << "the reply stamps the list's time";
  Advance(1000);
  // The gift notice's global handler clears the time and invalidates the scene.
  data->m_gift_list_time = 0;
  scene.OnInvalidate(kChangeGiftList);
  EXPECT_EQ(Posted(VX_PROTOCOL_GIFT_LIST), 2);
}

// Page 4 posts nothing when opened. Every other page posts its own id exactly once. Pages 0 and 1
// share the friend list id and differ only by the kind in the reply. The unanswered handler is
// dropped before the next page is selected.
TEST_F(FriendSceneTest, EachPageAsksForItsOwnList) {
  struct Case {
    int page;
    int id;
  } cases[] = {{0, VX_PROTOCOL_FRIEND_LIST}, {1, VX_PROTOCOL_FRIEND_LIST}, {2, VX_PROTOCOL_MAIL_LIST},
               {3, VX_PROTOCOL_GIFT_LIST}};
  VXScene_friend scene;
  Open(scene, kSceneFriend, 4);
  EXPECT_TRUE(exchanges.posted.empty()) << "the SMS page asks for nothing";
  for (const Case& c : cases) {
    exchanges.posted.clear();
    scene.SelectPage(c.page);
    ASSERT_EQ(exchanges.posted.size(), 1u) << "page " << c.page;
    EXPECT_EQ(exchanges.posted[0], c.id) << "page " << c.page;
    EXPECT_EQ(scene.Page(), c.page);
    // Only the selected page's list is visible; all the others are hidden.
    for (int i = 0; i < VXScene_friend::kPages; ++i)
      EXPECT_EQ(scene.ListOf(VXScene_friend::kList0 + i)->m_hidden, i == c.page ? 0 : 1);
    exchanges.handlers.clear();
  }
}

// The page 0 reply fills two rows and also the data's friend list 0. Page 1 posts a second friend
// list request, and its kind-1 reply fills page 1 with one request row.
TEST_F(FriendSceneTest, TheFriendPagesFillFromTheirOwnRequestsReplies) {
  VXScene_friend scene;
  OpenWith(scene, 0, FriendListReply(0, {"NV2", "NV3"}));
  EXPECT_EQ(scene.ListOf(VXScene_friend::kList0 + 0)->RowCount(), 2);
  EXPECT_EQ(data->FriendList(0).size(), 2u) << "the global handler keeps the list for the other screens";
  scene.SelectPage(1);
  ASSERT_EQ(Posted(VX_PROTOCOL_FRIEND_LIST), 2);
  Packet requests = FriendListReply(1, {"NV4"});
  exchanges.Complete(&requests);
  EXPECT_EQ(scene.ListOf(VXScene_friend::kList0 + 1)->RowCount(), 1);
  auto* row = static_cast<VXSItem_friend_wait*>(scene.ListOf(VXScene_friend::kList0 + 1)->Row(0));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->AccountId(), "NV4");
  // No Invalidate(11,0) call is recorded, so page 1 was filled directly from the reply's handler.
  EXPECT_FALSE(scene_calls.Has("Invalidate(11,0)")) << "the asker fills its page itself";
}

// The reply announces 50 gifts but carries one, and only one row is made. A second request, forced
// by clearing the time and invalidating, gets a count of 0 and a page with no rows.
TEST_F(FriendSceneTest, AListReplyCountingMoreThanItCarriesFillsOnlyWhatArrived) {
  VXScene_friend scene;
  const std::vector<VXType_gift> gifts = {Gift(1, "NV2", kMe, 1, 2000000)};
  OpenWith(scene, 3, ListReply(VX_PROTOCOL_GIFT_LIST, gifts, 50));
  EXPECT_EQ(scene.ListOf(VXScene_friend::kList0 + 3)->RowCount(), 1);
  // A count of 0 empties the page.
  data->m_gift_list_time = 0;
  scene.OnInvalidate(kChangeGiftList);
  Packet empty = ListReply(VX_PROTOCOL_GIFT_LIST, std::vector<VXType_gift>{});
  exchanges.Complete(&empty);
  EXPECT_EQ(scene.ListOf(VXScene_friend::kList0 + 3)->RowCount(), 0);
}

// The blocked players' page shows the shared block list; a list never fetched whole is
// asked for once, and Unblock takes a row off with the answer.
TEST_F(FriendSceneTest, TheBlockedPageListsTheBlockListAndUnblocksARow) {
  // The block list request goes straight onto the session and is sent once when the page opens.
  // The reply's total of 2 matches its two entries.
  VXScene_friend scene;
  Open(scene, kSceneFriend, VXScene_friend::kBlockedPage);
  SceneList* list = scene.ListOf(VXScene_friend::kList0 + VXScene_friend::kBlockedPage);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->m_hidden, 0);
  ASSERT_EQ(Sent(VX_PROTOCOL_BLOCK_LIST).size(), 1u);
  VXMsg_block_list page;
  page.total = 2;
  for (const char* id : {"NV2", "NV3"}) {
    VXType_blocked_player e;
    e.SetAccountId(id);
    e.SetNickname(std::string("name of ") + id);
    page.entries.push_back(e);
  }
  Packet reply;
  Build_Packet(page, reply);
  sessions[0]->Answer(reply);
  ASSERT_EQ(list->RowCount(), 2);
  auto* row = static_cast<VXSItem_blocked*>(list->Row(0));
  EXPECT_EQ(row->AccountId(), "NV2") << "the newest first";

  // The list is whole: the page selected again asks for nothing.
  scene.SelectPage(0);
  scene.SelectPage(VXScene_friend::kBlockedPage);
  EXPECT_EQ(Sent(VX_PROTOCOL_BLOCK_LIST).size(), 1u);
  EXPECT_EQ(list->RowCount(), 2);

  row = static_cast<VXSItem_blocked*>(list->Row(0));
  // Unblock sends one unblock packet. The VX_BLOCK_DONE answer carries the id and name in 30- and
  // 50-byte fields; it drops NV2 from the data's block list and from the rows, leaving NV3.
  scene.Unblock(row);
  ASSERT_EQ(Sent(VX_PROTOCOL_UNBLOCK).size(), 1u);
  Packet done(VX_PROTOCOL_UNBLOCK);
  done.WriteInt32(VX_BLOCK_DONE);
  done.WriteFixedText("NV2", 30);
  done.WriteFixedText("name of NV2", 50);
  sessions[0]->Answer(done);
  EXPECT_FALSE(data->m_blocks.Contains("NV2"));
  ASSERT_EQ(list->RowCount(), 1);
  EXPECT_EQ(static_cast<VXSItem_blocked*>(list->Row(0))->AccountId(), "NV3");
}

// ---------------------------------------------------------------- rows

TEST_F(FriendSceneTest, AcceptingAndRefusingARequestSendTheirExchangeAndCountDown) {
  // Each pass starts from fresh state: one kind-1 request from NV2, a counter of 1, a nonzero list
  // time, and a new scene on page 1 whose row comes from the stored data. The recorders are
  // cleared after Open so that only the answer's exchange is counted.
  for (const bool accept : {true, false}) {
    SCOPED_TRACE(accept ? "accept" : "refuse");
    data->AddFriend(1, "NV2", "two", 0);
    data->m_friend_requests = 1;
    data->m_friend_list_time = 12345;
    exchanges.posted.clear();
    exchanges.handlers.clear();
    VXScene_friend scene;
    Open(scene, kSceneFriend, 1);
    exchanges.handlers.clear();
    exchanges.posted.clear();
    auto* row = static_cast<VXSItem_friend_wait*>(scene.ListOf(VXScene_friend::kList0 + 1)->Row(0));
    ASSERT_NE(row, nullptr);
    scene.AnswerRequest(row, accept);
    ASSERT_EQ(exchanges.posted.size(), 1u);
    EXPECT_EQ(exchanges.posted[0], accept ? VX_PROTOCOL_FRIEND_ACCEPT : VX_PROTOCOL_FRIEND_DELETE);
    EXPECT_EQ(data->m_friend_requests, 0);
    EXPECT_EQ(row->m_hidden, 1);
    EXPECT_EQ(data->m_friend_list_time, 0u) << "the friend list is asked for again";
    EXPECT_EQ(data->FindFriend(1, "NV2"), nullptr);
    // Destroys the scene manager between passes so the second pass starts with no scenes from the
    // first.
    GameScene_manager::DestroyInstance();
  }
}

// The counter is already 0, so refusing the stored request must leave it at 0 and not make it
// negative.
TEST_F(FriendSceneTest, TheRequestCounterNeverGoesBelowZero) {
  data->AddFriend(1, "NV2", "two", 0);
  data->m_friend_requests = 0;
  VXScene_friend scene;
  Open(scene, kSceneFriend, 1);
  scene.AnswerRequest(static_cast<VXSItem_friend_wait*>(scene.ListOf(VXScene_friend::kList0 + 1)->Row(0)), false);
  EXPECT_EQ(data->m_friend_requests, 0);
}

// Four mails in reply order: received unread, received read, sent by the player (read flag 0),
// received unread. The sent one is not Unread despite its flag of 0, because only received mail
// can count as unread.
TEST_F(FriendSceneTest, MessagesOpenOnceUnreadAndDeleteWithTheCounter) {
  VXScene_friend scene;
  const std::vector<VXType_mail> mail = {Mail(1, "NV2", kMe, 0, "unread one"), Mail(2, "NV2", kMe, 1, "read one"),
                                         Mail(3, kMe, "NV2", 0, "sent one"), Mail(4, "NV2", kMe, 0, "unread two")};
  OpenWith(scene, 2, ListReply(VX_PROTOCOL_MAIL_LIST, mail));
  SceneList* list = scene.ListOf(VXScene_friend::kList0 + 2);
  ASSERT_EQ(list->RowCount(), 4);
  auto* unread = static_cast<VXSItem_sms*>(list->Row(0));
  auto* sent = static_cast<VXSItem_sms*>(list->Row(2));
  EXPECT_TRUE(unread->Unread());
  EXPECT_FALSE(sent->Received()) << "a message the player sent shows its recipient";
  EXPECT_FALSE(sent->Unread());

  // Opening the same unread mail twice takes the counter from 1 to 0 only once. Opening records
  // the scene call Show(12,0).
  data->m_unread_mail = 1;
  scene.OpenMail(unread);
  scene.OpenMail(unread);
  EXPECT_EQ(data->m_unread_mail, 0) << "opening an unread message twice counts it once";
  EXPECT_TRUE(scene_calls.Has("Show(12,0)"));

  // Deleting: an unread received message counts down; a sent one does not.
  data->m_unread_mail = 2;
  // Deleting the sent mail hides its row and posts a delete, but leaves the counter at 2.
  scene.DeleteMail(sent);
  EXPECT_EQ(data->m_unread_mail, 2);
  EXPECT_EQ(sent->m_hidden, 1);
  EXPECT_EQ(Posted(VX_PROTOCOL_MAIL_DELETE), 1);
  // The first delete has to be completed (a null reply is enough) before the second can go out.
  // Row 3 is received and unread, so deleting it takes the counter from 2 to 1.
  exchanges.Complete(nullptr);  // one delete out at a time: the first one ends
  scene.DeleteMail(static_cast<VXSItem_sms*>(list->Row(3)));
  EXPECT_EQ(data->m_unread_mail, 1);
  EXPECT_EQ(Posted(VX_PROTOCOL_MAIL_DELETE), 2);
}

// The counter is reset to 2 before each delete. Only a state-1 gift addressed to kMe brings it
// down, to 1. A received gift and one sent by the player leave it at 2. All three rows are hidden,
// and each delete goes straight out as a packet, three in total.
TEST_F(FriendSceneTest, DeletingAGiftCountsDownOnlyAWaitingGiftForThePlayer) {
  struct Case {
    const char* what;
    VXType_gift gift;
    int32_t after;
  } cases[] = {
      {"waiting, for me", Gift(1, "NV2", kMe, 1, 2000000), 1},
      {"received already", Gift(2, "NV2", kMe, 2, 2000000), 2},
      {"sent to another player", Gift(3, kMe, "NV2", 1, 2000000), 2},
  };
  VXScene_friend scene;
  std::vector<VXType_gift> gifts;
  for (const Case& c : cases) gifts.push_back(c.gift);
  OpenWith(scene, 3, ListReply(VX_PROTOCOL_GIFT_LIST, gifts));
  SceneList* list = scene.ListOf(VXScene_friend::kList0 + 3);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(cases[i].what);
    data->m_unread_gifts = 2;
    auto* row = static_cast<VXSItem_gift*>(list->Row(i));
    scene.DeleteGift(row);
    EXPECT_EQ(data->m_unread_gifts, cases[i].after);
    EXPECT_EQ(row->m_hidden, 1);
  }
  EXPECT_EQ(Sent(VX_PROTOCOL_GIFT_DELETE).size(), 3u);
}

// A waiting gift addressed to the player is receivable. The second ReceiveGift comes while the
// first is still out and sends nothing.
TEST_F(FriendSceneTest, ReceivingAGiftSwitchesTheRowAndTakesTheNewBalance) {
  VXScene_friend scene;
  const VXType_gift gift = Gift(9, "NV2", kMe, 1, 2000000);
  OpenWith(scene, 3, ListReply(VX_PROTOCOL_GIFT_LIST, std::vector<VXType_gift>{gift}));
  auto* row = static_cast<VXSItem_gift*>(scene.ListOf(VXScene_friend::kList0 + 3)->Row(0));
  ASSERT_TRUE(row->Receivable());
  data->m_unread_gifts = 1;
  scene.ReceiveGift(row);
  scene.ReceiveGift(row);
  ASSERT_EQ(Sent(VX_PROTOCOL_GIFT_ACCEPT).size(), 1u) << "one receive out at a time";

  // The success reply is int32 1, then the gift record now in state 2, then a full user block
  // copied from the current one with only the chips changed, to 7,000,000.
  Packet reply(VX_PROTOCOL_GIFT_ACCEPT);
  reply.WriteInt32(1);
  VXType_gift taken = gift;
  taken.SetState(2);
  reply.WriteBytes(taken.raw, taken.kSize);
  uint8_t block[kUserInfoSize];
  std::memcpy(block, data->m_user_info, sizeof(block));
  const int64_t chips = 7000000;
  std::memcpy(block + kUserChips, &chips, 8);
  reply.WriteBytes(block, sizeof(block));
  sessions[0]->Answer(reply);

  // The balance comes from the reply's block. The row is no longer receivable, the unread counter
  // goes from 1 to 0, and a banner formats the gift's chips as "2,000,000".
  EXPECT_EQ(data->Chips(), 7000000);
  EXPECT_FALSE(row->Receivable());
  EXPECT_EQ(row->Record().State(), 2);
  EXPECT_EQ(data->m_unread_gifts, 0);
  ASSERT_FALSE(notices.banners.empty());
  EXPECT_EQ(notices.banners.back().text, FormatString(LangMessage(97), "2,000,000"));
}

// ButtonAt is probed 10 px inside each of the three button slots. Account type 1 gets kNone in the
// gift slot, while type 0 gets kGift. The message and delete buttons are there for both types.
TEST_F(FriendSceneTest, AQuickStartPlayerCannotPressSendGift) {
  data->AddFriend(0, "NV2", "two", 1);
  for (const int32_t type : {0, 1}) {
    data->SetUser32(kUserAccountType, type);
    VXSItem_friend row(*data->FindFriend(0, "NV2"));
    row.m_left = 463;
    row.m_top = 120;
    const int y = 120 + VXFriendRowGeometry::kButtonTop + 10;
    EXPECT_EQ(row.ButtonAt(463 + VXSItem_friend::kButtonX[0] + 10, y), VXSItem_friend::kMessage);
    EXPECT_EQ(row.ButtonAt(463 + VXSItem_friend::kButtonX[1] + 10, y),
              type == 1 ? VXSItem_friend::kNone : VXSItem_friend::kGift);
    EXPECT_EQ(row.ButtonAt(463 + VXSItem_friend::kButtonX[2] + 10, y), VXSItem_friend::kDelete);
  }
}

// An item is carried only for indexes 0 to 22 with a positive amount. -1, 23, 1000, and index 3
// with amount 0 all carry nothing, and such a gift's Contents is empty.
TEST(GiftRow, AnItemIndexMustBeOneOfTheTwentyThreeEntries) {
  struct Case {
    int32_t index, amount;
    bool carries;
  } cases[] = {{-1, 5, false}, {0, 5, true}, {22, 1, true}, {23, 1, false}, {1000, 1, false}, {3, 0, false}};
  for (const Case& c : cases) {
    VXType_gift g;
    std::memset(g.raw, 0, g.kSize);
    g.SetItemIndex(c.index);
    g.SetItemAmount(c.amount);
    EXPECT_EQ(VXSItem_gift::CarriesItem(g), c.carries) << "index " << c.index << " amount " << c.amount;
    if (!c.carries) {
      EXPECT_EQ(VXSItem_gift::Contents(g), "") << "index " << c.index;
    }
  }
}

// ---------------------------------------------------------------- the message view

TEST_F(FriendSceneTest, TheMessageViewReadsTheWholeTextBoundedToItsField) {
  // NV2 is already a friend, so the add-friend button ends up disabled. The TakeSubject posts one
  // MAIL_READ for the full text.
  data->AddFriend(0, "NV2", "two", 1);
  VXScene_sms_view view;
  ASSERT_EQ(view.Create(kSceneSmsView, 0), 1);
  const VXType_mail mail = Mail(5, "NV2", kMe, 0, "start");
  view.TakeSubject(std::any(mail), true, 0);
  ASSERT_EQ(Posted(VX_PROTOCOL_MAIL_READ), 1) << "every opening asks for the whole text";

  Packet reply(VX_PROTOCOL_MAIL_READ);
  reply.WriteInt32(1);
  reply.WriteBytes(mail.raw, mail.kSize);
  // The reply is int32 1, the record, then exactly kMailTextSize bytes of 'x' with no terminator,
  // and then "YYYY". The text must stop at the field's end and leave the trailing bytes out.
  std::string text(kMailTextSize, 'x');  // no zero byte inside the field
  reply.WriteBytes(text.data(), text.size());
  reply.WriteBytes("YYYY", 4);
  exchanges.Complete(&reply);
  EXPECT_EQ(view.Text(), text) << "the text stops at the field's end";
  EXPECT_FALSE(view.Lines().empty());
  EXPECT_EQ(view.ButtonOf(VXScene_sms_view::kReply)->State(), GLButton::kNormal);
  EXPECT_EQ(view.ButtonOf(VXScene_sms_view::kAddFriend)->State(), GLButton::kDisabled) << "already a friend";

  // The view is hidden and stepped before the second subject. That mail was sent by kMe to NV3, so
  // reply and add-friend are both disabled, and a second MAIL_READ is posted.
  view.Show(0, 0);
  Advance(300);
  view.Update();
  view.TakeSubject(std::any(Mail(6, kMe, "NV3", 1, "mine")), true, 0);
  EXPECT_EQ(Posted(VX_PROTOCOL_MAIL_READ), 2);
  EXPECT_EQ(view.ButtonOf(VXScene_sms_view::kReply)->State(), GLButton::kDisabled) << "a sent message";
  EXPECT_EQ(view.ButtonOf(VXScene_sms_view::kAddFriend)->State(), GLButton::kDisabled);
}

// The width counts characters, not bytes. Two 3-byte characters fill the first line (6 bytes), the
// third goes to the second line, and the newline starts "ab" on a third line.
TEST(MessageView, TextIsWrappedBetweenCharacters) {
  const std::string thai = "\xe0\xb8\x81\xe0\xb8\x82\xe0\xb8\x84";  // three 3-byte characters
  const auto lines = VXScene_sms_view::WrapText(thai + "\nab", 2);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], thai.substr(0, 6));
  EXPECT_EQ(lines[1], thai.substr(6));
  EXPECT_EQ(lines[2], "ab");
  // Thai words stay whole: "ข้อความ" (message) and "ใหม่" (new).
  const auto words = VXScene_sms_view::WrapText("ข้อความใหม่ from Somchai", 8);
  // At width 8 the Thai run breaks only between its two words. The second word shares its line
  // with the following Latin word, and the last word goes alone to the third line.
  ASSERT_EQ(words.size(), 3u);
  EXPECT_EQ(words[0], "ข้อความ");
  EXPECT_EQ(words[1], "ใหม่ from");
  EXPECT_EQ(words[2], "Somchai");
}

// ---------------------------------------------------------------- the gift popup

TEST_F(FriendSceneTest, AGiftNeedsTheMinimumAndTheFeeInHand) {
  // A gift of 1,000,000 needs 1,100,000 in hand. kAdd1 adds 1,000,000 capped at the chips in hand,
  // so 999,999 chips give an amount of 999,999, and sending is refused with message 127 naming
  // "1,000,000". 1,099,999 reaches the amount but falls short of the fee, which gives message 86.
  // 1,100,000 sends one packet.
  data->AddFriend(0, "NV2", "two", 1);
  struct Case {
    int64_t chips;
    bool sent;
    int message;
  } cases[] = {
      {999999, false, 127},   // the button stops at the chips in hand: 999 999
      {1099999, false, 86},   // 1 000 000 needs 1 100 000 with the fee
      {1100000, true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chips);
    data->SetUser64(kUserChips, c.chips);
    VXScene_send_gift scene;
    OpenGift(scene, VXGiftRecipient{"NV2", ""});
    EXPECT_EQ(scene.RecipientName(), "two") << "a recipient without a nickname is looked up in the friend list";
    notices.boxes.clear();
    sessions[0]->sent.clear();
    Press(scene, scene.ButtonOf(VXScene_send_gift::kAdd1));
    EXPECT_EQ(scene.Amount(), c.chips < 1000000 ? c.chips : 1000000);
    Press(scene, scene.ButtonOf(VXScene_send_gift::kSend));
    EXPECT_EQ(Sent(VX_PROTOCOL_GIFT_SEND).size(), c.sent ? 1u : 0u);
    if (c.message >= 0) {
      ASSERT_EQ(notices.boxes.size(), 1u);
      EXPECT_EQ(notices.boxes[0].type, 6);
      const std::string expected =
          c.message == 127 ? FormatString(LangMessage(127), "1,000,000") : std::string(LangMessage(86));
      EXPECT_EQ(notices.boxes[0].text, expected);
    }
    if (c.sent) {
      // The payload is exactly one gift record: chips 1,000,000, flag 0, and the recipient's id
      // and name in their 30- and 50-byte fields. The name is the friend list's "two", found
      // because the recipient came without one.
      Packet p = Sent(VX_PROTOCOL_GIFT_SEND)[0];
      ASSERT_EQ(p.PayloadLength(), VXType_gift::kSize);
      VXType_gift g;
      std::memcpy(g.raw, p.payload, g.kSize);
      EXPECT_EQ(g.Chips(), 1000000);
      EXPECT_EQ(g.Flag(), 0);
      EXPECT_EQ(RecordText(g.raw, VXType_gift::kRecipientId, 30), "NV2");
      EXPECT_EQ(RecordText(g.raw, VXType_gift::kRecipientName, 50), "two");
    }
  }
}

// With 3,000,000 chips, kAdd0 adds 100,000. kAdd2 would go past the chips in hand and stops at
// 3,000,000. Reset returns the amount to 0.
TEST_F(FriendSceneTest, TheAmountButtonsStopAtTheChipsInHand) {
  data->AddFriend(0, "NV2", "two", 1);
  data->SetUser64(kUserChips, 3000000);
  VXScene_send_gift scene;
  OpenGift(scene, VXGiftRecipient{"NV2", "two"});
  Press(scene, scene.ButtonOf(VXScene_send_gift::kAdd0));
  EXPECT_EQ(scene.Amount(), 100000);
  Press(scene, scene.ButtonOf(VXScene_send_gift::kAdd2));
  EXPECT_EQ(scene.Amount(), 3000000);
  Press(scene, scene.ButtonOf(VXScene_send_gift::kReset));
  EXPECT_EQ(scene.Amount(), 0);
}

// ---------------------------------------------------------------- the invitation page

class InvitePageTest : public FriendSceneTest {
 protected:
  static constexpr int kPage = VXScene_friend::kInvitePage;
  // The stored contacts file, as the chooser leaves it.
  void StoreContacts(const std::vector<std::pair<std::string, std::string>>& contacts) {
    // Writes one vCard per contact, with an FN line and a cell TEL line. The data folder is
    // created first so the file can be written at the store path.
    std::string file;
    for (const auto& [name, phone] : contacts)
      file += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + name + "\r\nTEL;TYPE=CELL:" + phone + "\r\nEND:VCARD\r\n";
    EnsureDir(folders.data);
    std::ofstream(GameContacts::StorePath(), std::ios::binary) << file;
  }
  // The extra 60 s keeps each stamp clearly on its side of the 7-day line: 6 days ago is inside
  // it, 8 days ago outside.
  static int32_t DaysAgo(int days) { return static_cast<int32_t>(std::time(nullptr) - days * 86400 - 60); }
  // The rows still offered, by phone.
  static std::vector<std::string> Offered(VXScene_friend& scene) {
    // Only rows that are still visible count. With no list the result is empty.
    std::vector<std::string> phones;
    VXScroll_phone_friend* list = scene.InviteList();
    for (int i = 0; list && i < list->RowCount(); ++i)
      if (!list->Row(i)->m_hidden) phones.push_back(list->PhoneRow(i)->Phone());
    return phones;
  }
  // A real tap on the invite button of the first row still shown.
  void TapFirstInvite(VXScene_friend& scene) {
    // Taps at a fixed point 20 px into the button area at the top of the list box. Advancing 600
    // ms first separates the tap from anything before it.
    VXScroll_phone_friend* list = scene.InviteList();
    const int x = list->m_box.left + VXSItem_phone_friend::kButtonX + 20;
    const int y = list->m_box.top + VXFriendRowGeometry::kButtonTop + 20;
    Advance(600);
    scene.OnTouchDown(0, x, y);
    scene.OnTouchUp(0, x, y);
  }
  // The phone book is saved in the data folder under the account id, here "NV1_phone_book.json".
  std::string PhoneBookPath() const { return folders.data + "/" + kMe + "_phone_book.json"; }
};

// "081-111-1111" is matched against the stored "0811111111", so separators do not count when
// comparing, and the offered phones are the digits only. The 6-day invitation hides it, while the
// 8-day one is offered again.
TEST_F(InvitePageTest, AContactInvitedWithinSevenDaysIsNotOfferedAndOneInvitedBeforeIs) {
  StoreContacts({{"Somchai", "081-111-1111"}, {"Malee", "0822222222"}, {"Anong", "0833333333"}});
  data->AddPhone("0811111111", DaysAgo(6), false);  // within the 7 days
  data->AddPhone("0833333333", DaysAgo(8), false);  // more than 7 days ago: offered again
  VXScene_friend scene;
  Open(scene, kSceneFriend, kPage);
  EXPECT_EQ(Offered(scene), (std::vector<std::string>{"0822222222", "0833333333"}));
  EXPECT_EQ(scene.InviteState(), VXScene_friend::InviteView::kRows);
  EXPECT_TRUE(scene.InviteNote().empty());
  EXPECT_TRUE(exchanges.posted.empty()) << "the page asks the server for nothing";
}

// The tap sends nothing by either path. The phone is recorded, and the file gets one entry whose
// time is no earlier than `before`.
TEST_F(InvitePageTest, InvitingRecordsThePhoneSavesThePhoneBookAndHidesTheRowWithNothingSent) {
  StoreContacts({{"Somchai", "0811111111"}, {"Malee", "0822222222"}});
  VXScene_friend scene;
  Open(scene, kSceneFriend, kPage);
  ASSERT_EQ(Offered(scene).size(), 2u);
  const int64_t before = std::time(nullptr);
  TapFirstInvite(scene);

  EXPECT_EQ(Offered(scene), (std::vector<std::string>{"0822222222"})) << "the invited row is hidden";
  EXPECT_TRUE(data->PhoneCounts("0811111111"));
  EXPECT_FALSE(data->PhoneCounts("0822222222"));
  EXPECT_TRUE(sessions[0]->sent.empty());
  EXPECT_TRUE(exchanges.posted.empty());
  // The phone book file holds the invitation with its time.
  Json::Value doc;
  ASSERT_TRUE(LoadJsonDocument(PhoneBookPath(), &doc));
  ASSERT_EQ(doc["phone_book"].size(), 1u);
  EXPECT_EQ(doc["phone_book"][0]["phone"].asString(), "0811111111");
  EXPECT_GE(doc["phone_book"][0]["time"].asInt64(), before);

  // The page shown again (another tab and back, or the scene reopened) offers only the
  // rest; so does a new run, which reads the phone book file at login.
  scene.SelectPage(0);
  scene.SelectPage(kPage);
  EXPECT_EQ(Offered(scene), (std::vector<std::string>{"0822222222"}));
  // Reloads the file as a new run would at login. The invited phone stays hidden.
  ASSERT_TRUE(data->LoadPhoneBook());
  scene.SelectPage(kPage);
  EXPECT_EQ(Offered(scene), (std::vector<std::string>{"0822222222"}));

  // Inviting the last row leaves nothing offered, switches the page to kAllInvited and sets its
  // note.
  TapFirstInvite(scene);
  EXPECT_TRUE(Offered(scene).empty());
  EXPECT_EQ(scene.InviteState(), VXScene_friend::InviteView::kAllInvited);
  EXPECT_FALSE(scene.InviteNote().empty()) << "the page says everybody was invited";
}

// With no contacts file the page is in kNoContacts, its note has at least two lines, and the
// chooser button is visible above the list's bottom edge.
TEST_F(InvitePageTest, WithoutContactsThePageSaysHowToAddThemNextToTheChooserButton) {
  VXScene_friend scene;
  Open(scene, kSceneFriend, kPage);
  EXPECT_EQ(scene.InviteState(), VXScene_friend::InviteView::kNoContacts);
  ASSERT_GE(scene.InviteNote().size(), 2u) << "a heading and the lines telling how";
  GLButtonImage* chooser = scene.ButtonOf(VXScene_friend::kChooseContacts);
  ASSERT_NE(chooser, nullptr);
  EXPECT_EQ(chooser->m_hidden, 0);
  EXPECT_LT(chooser->m_bottom, scene.InviteList()->m_box.bottom) << "the button stands with the explanation";

  // A file chosen meanwhile: the chooser tells the scene, which shows its contacts with
  // the button under the list.
  StoreContacts({{"Somchai", "0811111111"}});
  scene.OnInvalidate(kChangeContacts);
  EXPECT_EQ(scene.InviteState(), VXScene_friend::InviteView::kRows);
  EXPECT_EQ(Offered(scene).size(), 1u);
  // Once contacts exist, the chooser moves to or below the list's bottom, and on page 0 it is
  // hidden.
  EXPECT_GE(chooser->m_top, scene.InviteList()->m_box.bottom);

  // The other pages have no chooser button.
  scene.SelectPage(0);
  EXPECT_EQ(chooser->m_hidden, 1);
}

}  // namespace
}  // namespace scene_test
