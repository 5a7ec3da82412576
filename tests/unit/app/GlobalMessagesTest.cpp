/*
 * Tests GameLogic's global message handlers by building payloads field by field with Msg and
 * Block, dispatching them through ProcessPacket, and reading results back from GameSharedData, the
 * four fake sessions and the hook recorders. SetUp and Restart rebuild everything, so each table
 * case starts in the lobby with empty recorders and shared data freshly loaded for account index
 * 2. The tests cover which ids the dispatcher keeps or passes on, stores and counters, server
 * messages, service and social replies, listeners, tournaments, friend and block lists, and the
 * many paths of the login reply. The last test throws random payloads at every handler.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>

#include "GameLogicFixture.h"
#include "GlobalFakes.h"
#include "TempFolders.h"
#include "app/CRegistry.h"
#include "app/GameAfterFrame.h"
#include "app/GameSharedData.h"
#include "app/GlobalMessages.h"
#include "app/LanguageMessages.h"
#include "framework/StringUtil.h"
#include "net/messages/VXBlockMessages.h"

using namespace testing_support;

namespace {

// Builds a payload field by field.
struct Msg {
  // Each writer appends to the packet and returns the builder, so fields chain in wire order.
  // Because a chain ends in a reference, tests wrap it in std::move to keep the result as a value.
  explicit Msg(uint16_t id) : p(id) {}
  Msg& I32(int32_t v) { return p.WriteInt32(v), *this; }
  Msg& I64(int64_t v) { return p.WriteInt64(v), *this; }
  Msg& Text(const char* t, size_t width) { return p.WriteFixedText(t, width), *this; }
  Msg& Bytes(const void* b, size_t n) { return p.WriteBytes(b, n), *this; }
  Msg& Zeros(size_t n) { return p.WriteBytes(nullptr, n), *this; }
  Packet p;
};

// Returns n zero bytes with the 64-bit values and then the 32-bit values copied in at byte
// offsets, in host byte order. A 32-bit field overlapping a 64-bit one wins because it is copied
// last. Example: Block(28, {{20, 5000}}, {{0, 3}}) holds 3 in bytes 0 to 3 and 5000 in bytes 20 to
// 27.
std::vector<uint8_t> Block(size_t n, std::initializer_list<std::pair<size_t, int64_t>> fields64 = {},
                           std::initializer_list<std::pair<size_t, int32_t>> fields32 = {}) {
  std::vector<uint8_t> b(n, 0);
  for (auto [off, v] : fields64) std::memcpy(b.data() + off, &v, 8);
  for (auto [off, v] : fields32) std::memcpy(b.data() + off, &v, 4);
  return b;
}

class GlobalMessagesTest : public ::testing::Test {
 public:
  // Recorders are reset by assignment so Restart can reuse the same members. play_hooks is cleared
  // in place because it cannot be copied and has to stay subscribed. The modes run Cleanup so none
  // is left created or initialised by the previous case.
  void SetUp() override {
    sound = RecordingSound();
    services = ServiceRecorder();
    screen = ScreenRecorder();
    notices = NoticeRecorder();
    scenes = SceneRecorder();
    platform = PlatformRecorder();
    exchanges = ExchangeRecorder();
    play_hooks.Clear();
    for (RecordingMode* m : {&login, &lobby, &play}) m->Cleanup();
    g_fake_now = 50000;
    SetTickSource(&FakeNow);
    SetSleepEnabled(false);
    logic = std::make_unique<GameLogic>();
    GameHooks h;
    h.sound = &sound;
    h.services = &services;
    h.screen = &screen;
    h.notices = &notices;
    h.scenes = &scenes;
    h.platform = &platform;
    h.exchanges = &exchanges;
    logic->SetHooks(h);
    logic->SetModes(&login, &lobby, &play);
    // The logic and the fixture both hold the same four fakes: the logic uses them and the fixture
    // inspects them.
    for (int i = 0; i < 4; ++i) logic->m_sessions[i] = sessions[i] = new FakeSession(i);
    data = GameSharedData::Instance();
    data->Load();
    data->SetAccount(2, "me_account");
    data->m_sound_on = 1;
    // Picks the texts LangMessage returns, which the banner and box expectations compare against.
    InitLanguageMessages(kLanguageEditionThai);
    EnterMode(&lobby);
  }
  void TearDown() override {
    logic.reset();  // also destroys the shared data and the sessions
    SetTickSource(nullptr);
    SetSleepEnabled(true);
  }
  // Gives a table case the same fresh state a new test gets, on the same fixture members.
  void Restart() {
    TearDown();
    SetUp();
  }
  // Makes m current at once through ChangeMode instead of a frame, then clears the pending request
  // and the mode's call log, so a test sees only what its own dispatch caused.
  void EnterMode(RecordingMode* m) {
    logic->SetNextMode(m, 0);
    logic->ChangeMode(m, 0, 0);
    logic->m_mode_next = nullptr;
    m->calls.clear();
  }
  int Dispatch(Msg& m) { return logic->ProcessPacket(&m.p); }
  // Counts sound effect 8, one per reward the handlers announce.
  int Rewards() const { return static_cast<int>(std::count(sound.effects.begin(), sound.effects.end(), 8)); }

  TempFolders folders;
  RecordingSound sound;
  ServiceRecorder services;
  ScreenRecorder screen;
  NoticeRecorder notices;
  SceneRecorder scenes;
  PlatformRecorder platform;
  ExchangeRecorder exchanges;
  PlayRecorder play_hooks;
  RecordingMode login{GameMode::kModeLogin, "login"};
  RecordingMode lobby{GameMode::kModeLobby, "lobby"};
  RecordingMode play{GameMode::kModePlay, "play"};
  FakeSession* sessions[4] = {};
  GameSharedData* data = nullptr;
  std::unique_ptr<GameLogic> logic;
};

// Which ids stay with the dispatcher, which it also passes on, and which only the
// current mode sees: a lost or misplaced row shows here.
TEST_F(GlobalMessagesTest, EveryIdReachesItsHandlerOrTheMode) {
  const std::set<int> kept = {139, 143, 145, 149, 153, 158, 160, 166, 168, 172, 174, 175, 176,
                              177, 180, 181, 185, 187, 188, 189, 190, 191, 193, 202, 230, 231, 232};
  const std::set<int> passed_on = {152, 194, 203};
  for (int id = 101; id < 1100; ++id) {
    SCOPED_TRACE(id);
    Msg m(static_cast<uint16_t>(id));
    Dispatch(m);
    EXPECT_EQ(lobby.Count("OnPacket(" + std::to_string(id) + ")"), kept.count(id) ? 0 : 1);
    // The two sets share no id, so the sum is 1 exactly when the id is in either set.
    EXPECT_EQ(FindGlobalHandler(static_cast<uint16_t>(id)) != nullptr, kept.count(id) + passed_on.count(id) == 1);
  }
  // No id is claimed by two families.
  std::map<int, int> claims;
  for (auto rows : {AccountMessageRows(), NoticeMessageRows(), SocialMessageRows()})
    for (const GlobalMessageRow& row : rows) ++claims[row.id];
  for (auto [id, n] : claims) EXPECT_EQ(n, 1) << "message " << id;
  // The three row families together claim each of the 30 handled ids (27 kept plus 3 passed on)
  // exactly once.
  EXPECT_EQ(claims.size(), kept.size() + passed_on.size());
}

// Each case restarts with session 0 connected and logged in, scene 11 shown at page 2, and both
// list times at 1234. That lets a check see a scene invalidated or a time reset to 0. Every id
// here is answered 1 and kept from the lobby.
TEST_F(GlobalMessagesTest, StoresAndCounters) {
  auto account = Block(kUserInfoSize, {{kUserChips, 777}}, {{kUserRuby, 12}, {kUserLevel, 4}});
  std::memcpy(account.data(), "server_acc", 10);
  ServerInfo refreshed;
  refreshed.SetHost("10.1.1.1");
  refreshed.SetKind(1);
  struct Case {
    const char* name;
    std::function<Msg()> build;
    std::function<void(GlobalMessagesTest&)> check;
  } cases[] = {
      {"139 notice count", [] { return std::move(Msg(139).I32(9).I32(3).I32(4)); },
       [](GlobalMessagesTest& t) {
         // The count is the sum of the second and third values: 3 + 4 = 7.
         EXPECT_EQ(t.data->m_notice_count, 7);
         EXPECT_EQ(t.data->m_notice_parts[0], 3);
         EXPECT_EQ(t.data->m_notice_parts[1], 4);
       }},
      // A count below 0 means nothing to show, and the sum of two counts never wraps.
      {"139 negative counts", [] { return std::move(Msg(139).I32(9).I32(-704577536).I32(4)); },
       [](GlobalMessagesTest& t) {
         // -704577536 is stored as 0, so the count is 0 + 4 = 4.
         EXPECT_EQ(t.data->m_notice_count, 4);
         EXPECT_EQ(t.data->m_notice_parts[0], 0);
         EXPECT_EQ(t.data->m_notice_parts[1], 4);
       }},
      {"139 counts at the limit", [] { return std::move(Msg(139).I32(9).I32(INT32_MAX).I32(INT32_MAX)); },
       [](GlobalMessagesTest& t) {
         // INT32_MAX + INT32_MAX stops at INT32_MAX instead of wrapping negative.
         EXPECT_EQ(t.data->m_notice_count, INT32_MAX);
         EXPECT_EQ(t.data->m_notice_parts[0], INT32_MAX);
       }},
      {"143 account refresh", [&] { return std::move(Msg(143).Bytes(refreshed.raw, 492)); },
       [](GlobalMessagesTest& t) { EXPECT_STREQ(t.sessions[0]->Info().Host(), "10.1.1.1"); }},
      {"176 character", [] { return std::move(Msg(176).I32(1).I32(33)); },
       [](GlobalMessagesTest& t) { EXPECT_EQ(t.data->GetUser32(kUserCharacter), 33); }},
      {"176 refused", [] { return std::move(Msg(176).I32(0).I32(33)); },
       [](GlobalMessagesTest& t) { EXPECT_EQ(t.data->GetUser32(kUserCharacter), 0); }},
      {"177 registration", [&] { return std::move(Msg(177).I32(1).Bytes(account.data(), account.size())); },
       [](GlobalMessagesTest& t) {
         // 177 with status 1 takes the whole account block: the id from its first bytes and the
         // chips from kUserChips.
         EXPECT_STREQ(t.data->AccountId(), "server_acc");
         EXPECT_EQ(t.data->Chips(), 777);
       }},
      {"181 service state", [] { return std::move(Msg(181).I32(99).I32(2).I32(3).I32(4)); },
       [](GlobalMessagesTest& t) {
         // The three counts follow the first value, 99; the next case shows that any negative
         // count is stored as 0, INT32_MIN included.
         EXPECT_EQ(t.data->m_unread_mail, 2);
         EXPECT_EQ(t.data->m_unread_gifts, 3);
         EXPECT_EQ(t.data->m_friend_requests, 4);
       }},
      {"181 negative counts", [] { return std::move(Msg(181).I32(99).I32(-1).I32(INT32_MIN).I32(-5)); },
       [](GlobalMessagesTest& t) {
         EXPECT_EQ(t.data->m_unread_mail, 0);
         EXPECT_EQ(t.data->m_unread_gifts, 0);
         EXPECT_EQ(t.data->m_friend_requests, 0);
       }},
      {"185 mail sent", [] { return std::move(Msg(185).I32(1)); },
       [](GlobalMessagesTest& t) {
         // 185 with 1 resets the mail list time and invalidates scene 11 with 1; with 0 only the
         // banner appears.
         EXPECT_EQ(t.data->m_mail_list_time, 0u);
         EXPECT_TRUE(t.scenes.Has("Invalidate(11,1)"));
       }},
      // Undelivered (nobody by that id, or the addressee blocks the sender): the sender is
      // told, and nothing is stored.
      {"185 mail refused", [] { return std::move(Msg(185).I32(0)); },
       [](GlobalMessagesTest& t) {
         ASSERT_EQ(t.notices.banners.size(), 1u);
         EXPECT_EQ(t.notices.banners[0].text, LangMessage(142));
         EXPECT_FALSE(t.scenes.Has("Invalidate(11,1)"));
       }},
      {"189 request refused", [] { return std::move(Msg(189).I32(0)); },
       [](GlobalMessagesTest& t) {
         ASSERT_EQ(t.notices.banners.size(), 1u);
         EXPECT_EQ(t.notices.banners[0].text, LangMessage(142));
         EXPECT_TRUE(t.data->FriendList(2).empty());
       }},
      {"189 request accepted", [] { return std::move(Msg(189).I32(1).I32(1).Text("buddy", 30)); },
       [](GlobalMessagesTest& t) {
         // With status 1, a second value of 1 puts the friend in list 0 with value 1 and clears
         // the friend list time; a second value of 0 puts it in list 2 instead.
         ASSERT_NE(t.data->FindFriend(0, "buddy"), nullptr);
         EXPECT_EQ(t.data->FindFriend(0, "buddy")->Value(), 1);
         EXPECT_EQ(t.data->m_friend_list_time, 0u);
       }},
      {"189 request sent", [] { return std::move(Msg(189).I32(1).I32(0).Text("buddy", 30)); },
       [](GlobalMessagesTest& t) {
         EXPECT_EQ(t.data->FindFriend(0, "buddy"), nullptr);
         ASSERT_NE(t.data->FindFriend(2, "buddy"), nullptr);
       }},
      {"190 accepted", [] { return std::move(Msg(190).I32(1).Text("pal_id", 30).Text("ปาล์ม", 50)); },
       [](GlobalMessagesTest& t) {
         ASSERT_NE(t.data->FindFriend(0, "pal_id"), nullptr);
         ASSERT_EQ(t.notices.banners.size(), 1u);
         EXPECT_EQ(t.notices.banners[0].kind, 4);
         EXPECT_EQ(t.notices.banners[0].text, FormatString(LangMessage(118), "ปาล์ม"));
         EXPECT_EQ(t.notices.banners[0].sender, "pal_id");
       }},
      {"193 social friends", [] { return std::move(Msg(193)); },
       [](GlobalMessagesTest& t) { EXPECT_EQ(t.exchanges.posted, std::vector<int>{188}); }},
      {"153 service prompt", [] { return std::move(Msg(153).I32(41).I32(0)); },
       [](GlobalMessagesTest& t) {
         // 153 makes session 0 send 175 carrying 15 and then the prompt's 41.
         ASSERT_EQ(t.sessions[0]->sent.size(), 1u);
         Packet& s = t.sessions[0]->sent[0];
         EXPECT_EQ(s.id, 175);
         int32_t v[2];
         std::memcpy(v, s.payload, 8);
         EXPECT_EQ(v[0], 15);
         EXPECT_EQ(v[1], 41);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    // Set after Restart, because Restart replaces the sessions and the shared data.
    sessions[0]->connected = sessions[0]->logged_in = true;
    scenes.shown_scene = 11;
    scenes.shown_page = 2;
    data->m_mail_list_time = data->m_friend_list_time = 1234;
    Msg m = c.build();
    EXPECT_EQ(Dispatch(m), 1);
    c.check(*this);
    EXPECT_EQ(lobby.Count("OnPacket(" + std::to_string(m.p.id) + ")"), 0);
  }
}

// In 166, style 0 is a banner and style 1 a box. A banner takes up to 764 bytes and a box up to
// 254. One byte more, a negative length, or a length beyond the bytes that arrived drops the
// message with answer 0. A zero length still shows an empty banner.
TEST_F(GlobalMessagesTest, ServerMessageLengthLimits) {
  struct Case {
    int32_t style, length;
    bool shown_as_banner, shown_as_box;
  } cases[] = {
      {0, 764, true, false}, {0, 765, false, false}, {1, 254, false, true},
      {1, 255, false, false}, {0, -1, false, false}, {0, 0, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.style << "/" << c.length);
    notices = NoticeRecorder();
    // Sized from the case's length, and 0 for the negative case, so the payload holds exactly what
    // the length claims except there.
    std::string text(c.length > 0 ? c.length : 0, 'a');
    Msg m = std::move(Msg(166).I32(c.style).I32(c.length).Bytes(text.data(), text.size()));
    const int result = Dispatch(m);
    EXPECT_EQ(result, (c.shown_as_banner || c.shown_as_box) ? 1 : 0);
    ASSERT_EQ(notices.banners.size(), c.shown_as_banner ? 1u : 0u);
    ASSERT_EQ(notices.boxes.size(), c.shown_as_box ? 1u : 0u);
    if (c.shown_as_banner) {
      EXPECT_EQ(notices.banners[0].text, text);
    }
    if (c.shown_as_box) {
      EXPECT_EQ(notices.boxes[0].text, text);
      EXPECT_EQ(notices.boxes[0].type, 0);
      EXPECT_EQ(notices.boxes[0].title, LangMessage(0));
    }
    EXPECT_EQ(lobby.Count("OnPacket(166)"), 0);
  }
  // A length that promises more bytes than arrived is dropped too.
  Msg short_text = std::move(Msg(166).I32(0).I32(100).Bytes("abc", 3));
  EXPECT_EQ(Dispatch(short_text), 0);
}

// 175 replies carry the sub-command and result. For plain packs, the rubies and chips gained
// follow (shown as banners, grouped by thousands, so 5000 becomes 5,000), then the new ruby and
// chip balances that replace the stored ones. Coupons first skip 16 bytes, and likes carry a
// 30-byte id and a price after the balances, 0 meaning free. Result 0 and sub-command 4 leave 1
// ruby and 100 chips untouched.
TEST_F(GlobalMessagesTest, ServiceReplies) {
  auto inventory = Block(kInventoryBytes, {}, {{0, 3}});
  auto service_block = Block(kServiceBlockBytes, {}, {{0, 8}});
  struct Case {
    const char* name;
    std::function<Msg()> build;
    std::vector<std::string> banners;
    int rewards;
    std::vector<std::string> scene_calls;
    int32_t rubies;
    int64_t chips;
  } cases[] = {
      {"ok 0 changes nothing", [] { return std::move(Msg(175).I32(1).I32(0).I32(0).I64(5).I32(9).I64(9)); }, {}, 0, {}, 1, 100},
      {"sub-command 4 is ignored", [] { return std::move(Msg(175).I32(4).I32(1).I32(0).I64(5).I32(9).I64(9)); }, {}, 0, {}, 1, 100},
      {"1 chip pack", [] { return std::move(Msg(175).I32(1).I32(1).I32(0).I64(5000).I32(9).I64(15000)); },
       {FormatString(LangMessage(97), "5,000")}, 1, {"Hide(15)"}, 9, 15000},
      {"2 item with chips", [&] { return std::move(Msg(175).I32(2).I32(1).I32(0).I64(2500).I32(8).I64(700).I32(4).Bytes(inventory.data(), inventory.size())); },
       {std::string(LangMessage(137)) + " + 2,500 chip"}, 0, {"Invalidate(14,0)", "Hide(15)"}, 8, 700},
      {"2 item alone", [&] { return std::move(Msg(175).I32(2).I32(1).I32(0).I64(0).I32(8).I64(700).I32(4).Bytes(inventory.data(), inventory.size())); },
       {LangMessage(137)}, 0, {"Invalidate(14,0)", "Hide(15)"}, 8, 700},
      {"11 rubies and chips", [&] { return std::move(Msg(175).I32(11).I32(1).I32(3).I64(40).I32(20).I64(140).Bytes(service_block.data(), service_block.size())); },
       {FormatString(LangMessage(97), "40"), FormatString(LangMessage(96), "3")}, 2, {}, 20, 140},
      {"14 coupon", [] { return std::move(Msg(175).I32(14).I32(1).Zeros(16).I32(0).I64(90).I32(1).I64(190)); },
       {FormatString(LangMessage(97), "90")}, 1, {}, 1, 190},
      {"18 like for free", [] { return std::move(Msg(175).I32(18).I32(1).Text("liked", 30).I32(6).I64(60).I64(0)); },
       {LangMessage(135)}, 0, {}, 6, 60},
      {"18 paid like", [] { return std::move(Msg(175).I32(18).I32(1).Text("liked", 30).I32(6).I64(60).I64(1000)); },
       {FormatString(LangMessage(136), "1,000")}, 0, {}, 6, 60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    // Scene 14 is shown so the item cases can be seen invalidating it; each case starts from 1
    // ruby and 100 chips.
    scenes.shown_scene = 14;
    data->SetUser32(kUserRuby, 1);
    data->SetUser64(kUserChips, 100);
    Msg m = c.build();
    EXPECT_EQ(Dispatch(m), 1);
    std::vector<std::string> banners;
    for (const auto& b : notices.banners) banners.push_back(b.text);
    EXPECT_EQ(banners, c.banners);
    EXPECT_EQ(Rewards(), c.rewards);
    EXPECT_EQ(scenes.calls, c.scene_calls);
    EXPECT_EQ(data->Rubies(), c.rubies);
    EXPECT_EQ(data->Chips(), c.chips);
  }
}

// In the lobby a like reply only updates balances. At the table the like is also passed to the app
// listeners and the local player is refreshed once.
TEST_F(GlobalMessagesTest, LikesAndSyncsHappenOnlyAtTheTable) {
  Msg like = std::move(Msg(175).I32(18).I32(1).Text("liked", 30).I32(6).I64(60).I64(0));
  Dispatch(like);
  EXPECT_TRUE(play_hooks.likes.empty());
  EXPECT_EQ(services.syncs, 0);
  EnterMode(&play);
  Msg again = std::move(Msg(175).I32(18).I32(1).Text("liked", 30).I32(6).I64(60).I64(0));
  Dispatch(again);
  EXPECT_EQ(play_hooks.likes, std::vector<std::string>{"liked"});
  EXPECT_EQ(services.syncs, 1);
}

// The first value of 180 picks the notice: 0 mail, 1 gift, 2 friend.
TEST_F(GlobalMessagesTest, SocialNotices) {
  // A 463-byte gift record: item at 16, amount at 20, rubies at 24, int64 chips at 28, and the
  // giver's name at 321.
  auto gift = [](int32_t rubies, int64_t chips, int32_t item, int32_t amount) {
    auto g = Block(463, {{28, chips}}, {{24, rubies}, {16, item}, {20, amount}});
    std::memcpy(g.data() + 321, "giver", 5);
    return g;
  };
  struct Case {
    const char* name;
    RecordingMode* mode;
    std::function<Msg()> build;
    int banner_kind;  // -1: no banner
    std::string banner_text;
    std::vector<std::string> scene_calls;
    // The window's request for attention (a new message or friend request), none else.
    std::vector<std::string> attention = {};
  } cases[] = {
      {"mail in the lobby", &lobby, [] { return std::move(Msg(180).I32(0).I32(0).I32(0).Text("sender", 50)); }, 2,
       FormatString(LangMessage(119), "sender"), {}, {"new message"}},
      {"mail at the table", &play, [] { return std::move(Msg(180).I32(0).I32(0).I32(0).Text("sender", 50)); }, -1, "",
       {"Invalidate(11,1)"}, {"new message"}},
      {"ruby gift", &lobby, [&] { auto g = gift(2, 500, -1, 0); return std::move(Msg(180).I32(1).Bytes(g.data(), g.size())); }, 1,
       FormatString(LangMessage(121), "giver", "2"), {}},
      {"chip gift", &lobby, [&] { auto g = gift(0, 1500000, -1, 0); return std::move(Msg(180).I32(1).Bytes(g.data(), g.size())); }, 1,
       FormatString(LangMessage(120), "giver", "1,500,000"), {}},
      {"item gift", &lobby, [&] { auto g = gift(0, 0, 0, 3); return std::move(Msg(180).I32(1).Bytes(g.data(), g.size())); }, 1,
       FormatString(LangMessage(122), "giver"), {}},
      {"gift of the last item", &lobby, [&] { auto g = gift(0, 0, 22, 1); return std::move(Msg(180).I32(1).Bytes(g.data(), g.size())); }, 1,
       FormatString(LangMessage(122), "giver"), {}},
      {"gift of an item past the table", &lobby, [&] { auto g = gift(0, 0, 23, 1); return std::move(Msg(180).I32(1).Bytes(g.data(), g.size())); }, 1, "", {}},
      {"empty gift", &lobby, [&] { auto g = gift(0, 0, -1, 3); return std::move(Msg(180).I32(1).Bytes(g.data(), g.size())); }, 1, "", {}},
      {"friend accepted", &lobby, [] { return std::move(Msg(180).I32(2).I32(1).Text("acc", 30).Text("Nick", 50)); }, 3,
       FormatString(LangMessage(118), "Nick"), {}},
      {"friend request", &lobby, [] { return std::move(Msg(180).I32(2).I32(0).Text("acc", 30).Text("Nick", 50)); }, 3,
       FormatString(LangMessage(117), "Nick"), {}, {"friend request"}},
      {"friend request at the table", &play, [] { return std::move(Msg(180).I32(2).I32(0).Text("acc", 30).Text("Nick", 50)); }, -1, "", {}, {"friend request"}},
  };
  // In the lobby, mail shows a kind 2 banner and friend notices a kind 3 banner. At the table,
  // mail only invalidates scene 11 with 1, and a request only asks for attention. Gifts show
  // rubies first, then chips, then items. Items 0 to 22 have a text, while item 23, or -1 without
  // rubies or chips, gives an empty one.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    EnterMode(c.mode);
    scenes.shown_scene = 11;
    scenes.shown_page = 2;
    Msg m = c.build();
    EXPECT_EQ(Dispatch(m), 1);
    if (c.banner_kind < 0) {
      EXPECT_TRUE(notices.banners.empty());
    } else {
      ASSERT_EQ(notices.banners.size(), 1u);
      EXPECT_EQ(notices.banners[0].kind, c.banner_kind);
      EXPECT_EQ(notices.banners[0].text, c.banner_text);
    }
    EXPECT_EQ(scenes.calls, c.scene_calls);
    EXPECT_EQ(screen.attention, c.attention);
  }
  // Counters and list flags.
  Restart();
  // Each notice bumps its counter and resets its list time to 0, and an accepted friend goes
  // straight into list 0.
  data->m_gift_list_time = data->m_request_list_time = 99;
  auto g = gift(1, 0, -1, 0);
  Msg gm = std::move(Msg(180).I32(1).Bytes(g.data(), g.size()));
  Dispatch(gm);
  Msg fr = std::move(Msg(180).I32(2).I32(0).Text("acc", 30).Text("Nick", 50));
  Dispatch(fr);
  Msg fa = std::move(Msg(180).I32(2).I32(1).Text("acc2", 30).Text("Nick2", 50));
  Dispatch(fa);
  EXPECT_EQ(data->m_unread_gifts, 1);
  EXPECT_EQ(data->m_friend_requests, 1);
  EXPECT_EQ(data->m_gift_list_time, 0u);
  EXPECT_EQ(data->m_request_list_time, 0u);
  EXPECT_NE(data->FindFriend(0, "acc2"), nullptr);
  // Counts the server set to the largest int32 stay there with one more notice.
  data->m_unread_mail = data->m_unread_gifts = data->m_friend_requests = INT32_MAX;
  Msg mail = std::move(Msg(180).I32(0).I32(0).I32(0).Text("sender", 50));
  Dispatch(mail);
  Dispatch(gm);
  Dispatch(fr);
  EXPECT_EQ(data->m_unread_mail, INT32_MAX);
  EXPECT_EQ(data->m_unread_gifts, INT32_MAX);
  EXPECT_EQ(data->m_friend_requests, INT32_MAX);
}

// Replies that scenes read have no global handler: a scene listening for the id gets
// them (after any global handler), and without a listener they reach the current mode.
TEST_F(GlobalMessagesTest, ScenesListenForTheirRepliesAndTheModeGetsTheRest) {
  // Records the id and the first int32 it reads, which shows where the read position was when the
  // packet arrived.
  struct Listener : RecordingMode {
    using RecordingMode::RecordingMode;
    int OnPacket(Packet* p) override {
      int32_t v = 0;
      p->ReadInt32(&v);
      heard.push_back({p->id, v});
      return 1;
    }
    std::vector<std::pair<int, int32_t>> heard;
  } listener{GameMode::kModeLobby, "listener"};
  // These ids have no global handler, so without a listener each one reaches the lobby.
  for (uint16_t id : {157, 184, 169, 200, 201, 204}) {
    SCOPED_TRACE(id);
    Msg m(id);
    m.I32(7);
    Dispatch(m);
    EXPECT_EQ(lobby.Count("OnPacket(" + std::to_string(id) + ")"), 1);
  }
  logic->AddPacketListener(204, &listener);
  logic->AddPacketListener(204, &listener);  // once only
  Msg entered(204);
  entered.I32(9);
  Dispatch(entered);
  EXPECT_EQ(listener.heard, (std::vector<std::pair<int, int32_t>>{{204, 9}}));
  EXPECT_EQ(lobby.Count("OnPacket(204)"), 1);  // not the mode's any more
  // A message with a global handler reaches its listener after the handler ran,
  // read from its start.
  auto account = Block(kUserInfoSize, {{kUserChips, 4242}}, {});
  // 152 updates the shared data first and is then handed to the listener, not the mode.
  logic->AddPacketListener(152, &listener);
  Msg update = std::move(Msg(152).Bytes(account.data(), account.size()));
  Dispatch(update);
  EXPECT_EQ(data->Chips(), 4242);
  ASSERT_EQ(listener.heard.size(), 2u);
  EXPECT_EQ(listener.heard[1].first, 152);
  // Removing the listener frees 204 again, so the next one reaches the lobby for the second time.
  logic->RemovePacketListeners(&listener);
  EXPECT_FALSE(logic->HasPacketListener(204));
  Dispatch(entered);
  EXPECT_EQ(listener.heard.size(), 2u);
  EXPECT_EQ(lobby.Count("OnPacket(204)"), 2);
}

// 152 and 194 are handled and then passed to the mode, rewound to the start. 203's 28-byte head
// holds the kind at 0, a value at 16 and an int64 amount at 20. Kind 6 is a level-up celebration
// that is kept from the mode. Kinds 10 and 23 show bonus banners. These three each play one
// reward; any other kind is only passed on.
TEST_F(GlobalMessagesTest, ForwardedMessages) {
  auto account = Block(kUserInfoSize, {{kUserChips, 4242}}, {{kUserLevel, 9}});
  auto head = [](int32_t kind, int32_t value, int64_t amount) { return Block(28, {{20, amount}}, {{0, kind}, {16, value}}); };
  struct Case {
    const char* name;
    std::function<Msg()> build;
    bool forwarded;
    std::string banner;
    int rewards;
  } cases[] = {
      {"152 account update", [&] { return std::move(Msg(152).Bytes(account.data(), account.size())); }, true, "", 0},
      {"194 list refresh", [] { return std::move(Msg(194).I32(-1).I32(0).I32(0).I32(2).Zeros(344)); }, true, "", 0},
      {"194 other first value", [] { return std::move(Msg(194).I32(5).I32(0).I32(0).I32(2).Zeros(344)); }, true, "", 0},
      {"203 level-up", [&] { auto h = head(6, 3, 0); return std::move(Msg(203).Bytes(h.data(), 28).Bytes(account.data(), account.size())); }, false, "", 1},
      {"203 mission bonus", [&] { auto h = head(10, 0, 25000); return std::move(Msg(203).Bytes(h.data(), 28).Bytes(account.data(), account.size())); }, true,
       FormatString(LangMessage(206), "25,000"), 1},
      {"203 double knock bonus", [&] { auto h = head(23, 0, 1000); return std::move(Msg(203).Bytes(h.data(), 28).Bytes(account.data(), account.size())); }, true,
       FormatString(LangMessage(205), "1,000"), 1},
      {"203 other kind", [&] { auto h = head(2, 0, 1000); return std::move(Msg(203).Bytes(h.data(), 28).Bytes(account.data(), account.size())); }, true, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    EnterMode(&play);
    Msg m = c.build();
    Dispatch(m);
    EXPECT_EQ(play.Count("OnPacket(" + std::to_string(m.p.id) + ")"), c.forwarded ? 1 : 0);
    // The mode reads the packet from its start.
    if (c.forwarded) {
      EXPECT_EQ(m.p.read_pos, 0u);
    }
    // Every forwarded id except 194 refreshes the local player once; the level-up, which is not
    // forwarded, does not.
    EXPECT_EQ(services.syncs, (c.forwarded && m.p.id != 194) ? 1 : 0);
    EXPECT_EQ(notices.banners.empty() ? std::string() : notices.banners[0].text, c.banner);
    EXPECT_EQ(Rewards(), c.rewards);
    // 194 carries no account block, so the chip balance is only checked for the others.
    if (m.p.id != 194) {
      EXPECT_EQ(data->Chips(), 4242);
    }
  }
  // 194 with first value -1 fills the buffered list; any other value leaves it alone.
  Msg other = std::move(Msg(194).I32(5).I32(0).I32(0).I32(2).Zeros(344));
  Dispatch(other);
  EXPECT_TRUE(data->m_list_a.Current().empty());
  Msg filled = std::move(Msg(194).I32(-1).I32(0).I32(0).I32(2).Zeros(344));
  Dispatch(filled);
  // The fourth value, 2, becomes the number of entries kept, stamped with the current time.
  EXPECT_EQ(data->m_list_a.Current().size(), 2u);
  EXPECT_EQ(data->m_list_a.refresh_time, g_fake_now);
  // The level-up celebration shows the level from the new account block.
  ASSERT_TRUE(notices.celebrations.empty());
  auto h = head(6, 3, 0);
  Msg level = std::move(Msg(203).Bytes(h.data(), 28).Bytes(account.data(), account.size()));
  Dispatch(level);
  // 9 is kUserLevel from the new account block, and 3 is the head's value.
  EXPECT_EQ(notices.celebrations, (std::vector<std::pair<int, int>>{{9, 3}}));
}

// 174 plays one reward per amount, shows chips before rubies, and takes the chip balance from the
// account head.
TEST_F(GlobalMessagesTest, RewardAndGiftReplies) {
  auto head = Block(kAccountHeadSize, {{kUserChips, 999}});
  Msg reward = std::move(Msg(174).I32(1).I32(2).I64(3000).Bytes(head.data(), head.size()));
  Dispatch(reward);
  EXPECT_EQ(Rewards(), 2);
  ASSERT_EQ(notices.banners.size(), 2u);
  EXPECT_EQ(notices.banners[0].text, FormatString(LangMessage(97), "3,000"));
  EXPECT_EQ(notices.banners[1].text, FormatString(LangMessage(96), "2"));
  EXPECT_EQ(data->Chips(), 999);

  notices = NoticeRecorder();
  scenes.shown_scene = 11;
  scenes.shown_page = 3;
  data->m_gift_list_time = 5;
  // 158 with 0 is refused: only a banner, with neither the gift list time nor any scene touched.
  Msg refused = std::move(Msg(158).I32(0));
  Dispatch(refused);
  ASSERT_EQ(notices.banners.size(), 1u);
  EXPECT_EQ(notices.banners[0].text, LangMessage(142));
  EXPECT_EQ(data->m_gift_list_time, 5u);
  EXPECT_TRUE(scenes.calls.empty());

  notices = NoticeRecorder();
  auto new_head = Block(kAccountHeadSize, {{kUserChips, 111}});
  // 158 with 1 skips the 463-byte gift record after the second value and reads the account head
  // behind it. It then hides scene 13 and invalidates scene 11 with 2, in that order.
  Msg sent = std::move(Msg(158).I32(1).I32(0).Zeros(463).Bytes(new_head.data(), new_head.size()));
  Dispatch(sent);
  ASSERT_EQ(notices.banners.size(), 1u);
  EXPECT_EQ(notices.banners[0].text, LangMessage(128));
  EXPECT_EQ(data->Chips(), 111);
  EXPECT_EQ(data->m_gift_list_time, 0u);
  EXPECT_EQ(scenes.calls, (std::vector<std::string>{"Hide(13)", "Invalidate(11,2)"}));
}

// Registrations 3, 10, 12 and 20 are saved first. A 120-byte record holds the tournament id at 0
// and a state at 16, and an int32 follows it.
TEST_F(GlobalMessagesTest, TournamentNoticesAndResults) {
  for (int id : {3, 10, 12, 20}) data->AddRegistration({id, 0, 0, 0, 0, 0});
  data->SaveRegistrations();
  scenes.shown_scene = 19;
  auto record = [](int32_t id, int32_t state) { return Block(120, {}, {{0, id}, {16, state}}); };
  auto r = record(12, 1);
  Msg cancelled = std::move(Msg(168).Bytes(r.data(), r.size()).I32(11));
  Dispatch(cancelled);
  EXPECT_EQ(data->m_registrations.size(), 2u);  // 3 and 10 dropped
  ASSERT_EQ(notices.banners.size(), 1u);
  EXPECT_EQ(notices.banners[0].text, LangMessage(143));
  EXPECT_EQ(scenes.calls, std::vector<std::string>{"Invalidate(19,3)"});
  EXPECT_EQ(data->m_tournament_update.TournamentId(), 12);
  // The dropped registrations were saved.
  auto reread = std::make_unique<GameSharedData>();
  reread->SetAccount(2, "me_account");
  reread->LoadRegistrations();
  EXPECT_EQ(reread->m_registrations.size(), 2u);

  scenes = SceneRecorder();
  auto starting = record(20, 5);
  Msg start = std::move(Msg(168).Bytes(starting.data(), starting.size()).I32(0));
  Dispatch(start);
  EXPECT_EQ(scenes.calls, std::vector<std::string>{"Invalidate(20,3)"});
  EXPECT_EQ(data->m_tournament_update.TournamentId(), 20);

  // Registrations reply replaces the list; an inflated count reads only what arrived.
  Msg regs = std::move(Msg(172).I32(1000000).I32(77).Zeros(20).I32(78).Zeros(20));
  // 1000000 promises far more than the two records that arrived (each an id and 20 bytes), so only
  // those two are read, and they replace the list.
  Dispatch(regs);
  ASSERT_EQ(data->m_registrations.size(), 2u);
  EXPECT_EQ(data->m_registrations[1].tournament_id, 78);
  // and the account's file holds the server's list.
  auto from_file = std::make_unique<GameSharedData>();
  from_file->SetAccount(2, "me_account");
  from_file->LoadRegistrations();
  ASSERT_EQ(from_file->m_registrations.size(), 2u);
  EXPECT_EQ(from_file->m_registrations[0].tournament_id, 77);

  // Out of a tournament with no prize: a box with the rank, then the lobby.
  auto head = Block(120, {}, {{0, 78}, {12, 4}});
  auto account = Block(kUserInfoSize, {{kUserChips, 5}});
  auto none = Block(128, {}, {{104, 17}});
  EnterMode(&play);
  // 202 carries a 120-byte head (id 78 at 0, value 4 at 12), a 128-byte result (rank at 104, int64
  // chips at 116) and the account block. With no chips, the rank goes into a type 7 box,
  // registration 78 is dropped, and the lobby is requested.
  Msg out = std::move(Msg(202).Bytes(head.data(), 120).Bytes(none.data(), 128).Bytes(account.data(), account.size()));
  Dispatch(out);
  ASSERT_EQ(notices.boxes.size(), 1u);
  EXPECT_EQ(notices.boxes[0].type, 7);
  EXPECT_EQ(notices.boxes[0].text, FormatString(LangMessage(138), 17));
  // Placed: no longer registered for it.
  ASSERT_EQ(data->m_registrations.size(), 1u);
  EXPECT_EQ(data->m_registrations[0].tournament_id, 77);
  EXPECT_EQ(logic->NextMode(), &lobby);
  EXPECT_EQ(data->Chips(), 5);
  // With 800000 chips a prize is shown instead, holding the head's value 4, rank 2 and the chips.
  auto prize = Block(128, {{116, 800000}}, {{104, 2}, {124, 0}});
  Msg won = std::move(Msg(202).Bytes(head.data(), 120).Bytes(prize.data(), 128).Bytes(account.data(), account.size()));
  Dispatch(won);
  ASSERT_EQ(notices.prizes.size(), 1u);
  EXPECT_EQ(notices.prizes[0].value, 4);
  EXPECT_EQ(notices.prizes[0].rank, 2);
  EXPECT_EQ(notices.prizes[0].chips, 800000);
}

// 188 carries a count, a kind and two more values, then 108-byte records. Kind 1 replaces list 1
// whole, stamps the request list time and invalidates scene 11 with 0.
TEST_F(GlobalMessagesTest, FriendListReplyReplacesTheListOfItsKind) {
  FriendRecord a, b;
  a.SetAccountId("a1");
  b.SetAccountId("b2");
  Msg m = std::move(Msg(188).I32(2).I32(1).I32(0).I32(0).Bytes(a.raw, 108).Bytes(b.raw, 108));
  Dispatch(m);
  ASSERT_EQ(data->FriendList(1).size(), 2u);
  EXPECT_EQ(data->FriendList(1)[1].AccountId(), "b2");
  EXPECT_EQ(data->m_request_list_time, g_fake_now);
  EXPECT_EQ(scenes.calls, std::vector<std::string>{"Invalidate(11,0)"});
  // A count larger than the payload, and a kind outside 0 to 2, read nothing past it.
  Msg big = std::move(Msg(188).I32(0x7FFFFFFF).I32(0).I32(0).I32(0).Bytes(a.raw, 108));
  Dispatch(big);
  // 0x7FFFFFFF promises more records than the single one sent, so list 0 holds just that one.
  EXPECT_EQ(data->FriendList(0).size(), 1u);
  Msg odd = std::move(Msg(188).I32(1).I32(9).I32(0).I32(0).Bytes(a.raw, 108));
  Dispatch(odd);
  // Kind 9 is outside 0 to 2, so list 1 keeps its two entries.
  EXPECT_EQ(data->FriendList(1).size(), 2u);
}

// The friend scene's own list request: the reply is stored for everyone who reads the
// list, and the scene, which fills its page in its request's handler, is not told again.
TEST_F(GlobalMessagesTest, AnAskedFriendListIsStoredWithoutTellingTheScene) {
  FriendRecord a;
  a.SetAccountId("a1");
  Msg m = std::move(Msg(188).I32(1).I32(0).I32(0).I32(0).Bytes(a.raw, 108));
  // Rewound so ApplyToModel, called here without going through ProcessPacket, reads from the first
  // field.
  m.p.read_pos = 0;
  logic->ApplyToModel(&m.p);
  ASSERT_EQ(data->FriendList(0).size(), 1u);
  EXPECT_EQ(data->FriendList(0)[0].AccountId(), "a1");
  EXPECT_EQ(data->m_friend_list_time, g_fake_now);
  EXPECT_TRUE(scenes.calls.empty());
}

// 149 clears auto-login in both the data and the registry, shows a dimmed box with message 23 that
// does not close by itself, closes every session, and requests the login mode.
TEST_F(GlobalMessagesTest, DuplicateLoginDisconnectsAndReturnsToLogin) {
  for (auto* s : sessions) s->connected = true;
  data->SetAutoLogin(1);
  Msg m(149);
  Dispatch(m);
  // Not back in by itself: the other device would be pushed out, and so on for ever.
  EXPECT_EQ(data->m_auto_login, 0);
  // Starts at 1, so a read that changes nothing fails the check.
  int32_t stored = 1;
  CRegistry::ReadInt("auto_login", &stored);
  EXPECT_EQ(stored, 0);
  ASSERT_EQ(notices.boxes.size(), 1u);
  EXPECT_EQ(notices.boxes[0].text, LangMessage(23));
  EXPECT_EQ(notices.boxes[0].type, 0);
  EXPECT_NE(notices.boxes[0].dim, 0);
  EXPECT_EQ(notices.boxes[0].auto_close, 0);
  for (auto* s : sessions) EXPECT_FALSE(s->connected);
  EXPECT_EQ(logic->NextMode(), &login);
}

// ---- the login reply ----

struct LoginReply {
  // Builds a 145 reply with status 0, a 492-byte server info of the given kind, and an account
  // block with 1000 chips, marker 0, pending login 1 and id me_account. Account appends that
  // block, which a test may edit first.
  explicit LoginReply(int kind) : m(145) {
    m.I32(0);
    ServerInfo info;
    info.SetHost("127.0.0.1");
    info.SetKind(kind);
    m.Bytes(info.raw, 492);
    account = Block(kUserInfoSize, {{kUserChips, 1000}}, {{kUserMarker, 0}, {kUserPendingLogin, 1}});
    std::memcpy(account.data(), "me_account", 10);
  }
  LoginReply& Account() {
    m.Bytes(account.data(), account.size());
    return *this;
  }
  // The master's part after the account block (status 0).
  LoginReply& MasterPart(int32_t returning, int32_t local_registrations) {
    // The 28-byte day bonus: day, login days, item kind and count, rubies, int64 chips.
    auto day_bonus = Block(28, {{20, 5000}}, {{0, 3}, {4, 11}, {8, -1}, {12, 0}, {16, 2}});
    // Status 0, the returning flag and the local-registrations flag come first, then the day
    // bonus.
    m.I32(0).I32(returning).I32(local_registrations).Bytes(day_bonus.data(), day_bonus.size());
    ServerInfo service;
    service.SetHost("127.0.0.9");
    m.Bytes(service.raw, 492).Zeros(452).I32(6).I32(7);  // unread 6, 7 bonus records: 5 follow
    for (int i = 0; i < 5; ++i) m.Zeros(244);
    m.I32(14);  // 14 item slots, 12 kept
    // Each slot is an int32 index followed by 16 zero bytes, 20 bytes in all.
    for (int i = 0; i < 14; ++i) m.I32(i).Zeros(16);
    // The 556-byte block starts with 5556, so a test can tell whether the reader landed on it.
    auto tail = Block(556, {}, {{0, 5556}});
    m.Bytes(tail.data(), tail.size()).Zeros(52);
    return *this;
  }
  Msg m;
  std::vector<uint8_t> account;
};

// The catalogue: the card lists in the bonus records, the item table in the 556-byte
// block, and the chip packs that end the reply (absent from an older server's reply).
TEST_F(GlobalMessagesTest, MasterLoginReadsTheShopCatalogue) {
  // The chip packs are a count followed by ten ruby prices, ten int64 chip amounts and ten int64
  // bonuses; the announced 12 is cut to 10. Pack 9: price 10 x 10 = 100, chips 5000000000 + 9,
  // bonus 9 x 1000.
  EnterMode(&login);
  LoginReply r(0);
  r.Account().MasterPart(1, 1);
  r.m.I32(12);  // 12 packs announced: 10 kept
  for (int i = 0; i < 10; ++i) r.m.I32(10 * (i + 1));
  for (int i = 0; i < 10; ++i) r.m.I64(5000000000LL + i);
  for (int i = 0; i < 10; ++i) r.m.I64(i * 1000);
  Dispatch(r.m);
  const VXShopCatalogue& c = data->m_catalogue;
  EXPECT_EQ(c.chip_pack_count, 10);
  EXPECT_EQ(c.chip_packs[9].ruby_price, 100);
  EXPECT_EQ(c.chip_packs[9].chips, 5000000009LL);
  EXPECT_EQ(c.chip_packs[9].bonus, 9000);
  EXPECT_EQ(c.item_count, 23);  // the block's count 5556, clamped
  EXPECT_EQ(c.cards[0].count, 0);

  // Without the chip-pack part the count is 0, and the account still counts as loaded.
  LoginReply older(0);
  older.Account().MasterPart(1, 1);
  Dispatch(older.m);
  EXPECT_EQ(data->m_catalogue.chip_pack_count, 0);
  EXPECT_EQ(data->m_account_loaded, 1);
}

// Returns an enter callback that appends each session it completes to out.
EnterServerCallback RecordCallback(std::vector<IGameSession*>* out) {
  return [out](IGameSession* s) { out->push_back(s); };
}

// A kind 1 reply on session 1 logs that session in, stamps its enter time and takes the account
// block. It then requests the lobby with param2 -1, calls the enter callback once with that
// session, and clears the callback.
TEST_F(GlobalMessagesTest, LoginOnAGameServerCompletesTheEnterRequest) {
  std::vector<IGameSession*> completed;
  logic->m_enter_callback = RecordCallback(&completed);
  logic->m_session_index = 1;
  EnterMode(&login);
  LoginReply r(1);
  r.Account();
  Dispatch(r.m);
  EXPECT_TRUE(sessions[1]->logged_in);
  EXPECT_EQ(sessions[1]->Info().Kind(), 1);
  EXPECT_EQ(sessions[1]->enter_time, g_fake_now);
  EXPECT_EQ(data->Chips(), 1000);
  EXPECT_EQ(data->GetUser32(kUserMarker), 126);
  EXPECT_EQ(data->GetUser32(kUserPendingLogin), 0);
  EXPECT_EQ(logic->NextMode(), &lobby);
  EXPECT_EQ(logic->m_mode_next_param2, -1);
  EXPECT_EQ(completed, std::vector<IGameSession*>{sessions[1]});
  EXPECT_FALSE(logic->m_enter_callback);
  EXPECT_EQ(exchanges.posted, std::vector<int>{194});  // lists never refreshed yet
}

// A set whose emoticon pack the new account block holds is kept through a master login
// (both login checks judge by the pack of item 5 + set, and nothing else).
TEST_F(GlobalMessagesTest, AnOwnedEmotionSetSurvivesAMasterLogin) {
  struct Case {
    int32_t selection;
    int pack;  // item index held in the reply's block, -1 none
    int32_t after;
  } cases[] = {{2, 7, 2}, {5, 10, 5}, {2, 2, 0}, {3, 7, 0}};
  // Worked: set 2 needs item 7 (5 + 2), so holding 7 keeps 2 while holding only item 2 resets to
  // 0. Set 3 needs item 8, so holding 7 resets it too.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selection);
    data->SetEmotionIndex(c.selection);
    EnterMode(&login);
    LoginReply r(0);
    if (c.pack >= 0) {
      const int32_t one = 1;
      // Marks the pack as held in the account block's inventory, 4 bytes per item.
      std::memcpy(r.account.data() + kUserInventory + 4 * static_cast<size_t>(c.pack), &one, 4);
    }
    r.Account().MasterPart(1, 1);
    Dispatch(r.m);
    EXPECT_EQ(data->m_emotion_index, c.after);
  }
}

// Before login a report is added and emotion set 2 chosen; the reply's block does not hold that
// set's pack, so the index falls to 0.
TEST_F(GlobalMessagesTest, LoginOnTheMasterReadsItsBlocksAndLoadsTheAccountFiles) {
  data->AddReport("reported", 0, true);
  data->SetUser32(248 + 8, 0);
  data->SetEmotionIndex(2);  // pack 2, not owned in the new account block
  std::vector<IGameSession*> completed;
  logic->m_enter_callback = RecordCallback(&completed);
  EnterMode(&login);
  LoginReply r(0);
  r.Account().MasterPart(1, 1);
  Dispatch(r.m);
  EXPECT_STREQ(data->m_service_server.Host(), "127.0.0.9");
  EXPECT_EQ(data->m_unread_mail, 6);
  EXPECT_EQ(data->m_bonus_count, 5);
  int32_t last_slot;
  // Slot 11 is the last of the 12 kept, and it holds its own index.
  std::memcpy(&last_slot, data->m_item_slots + 11 * 20, 4);
  EXPECT_EQ(last_slot, 11);
  int32_t tail;
  std::memcpy(&tail, data->m_block_556, 4);
  EXPECT_EQ(tail, 5556);  // the extra item slots were skipped, not read as this block
  EXPECT_EQ(data->m_account_loaded, 1);
  EXPECT_EQ(data->m_emotion_index, 0);
  EXPECT_EQ(play_hooks.mini_game_resets, 1);
  ASSERT_EQ(data->m_reports.size(), 1u);  // loaded from the account file
  // A returning master login posts 181, 188 and 194, in that order.
  EXPECT_EQ(exchanges.posted, (std::vector<int>{181, 188, 194}));
  EXPECT_TRUE(scenes.Has("Invalidate(1,6)"));
  EXPECT_EQ(data->m_day_bonus.Day(), 3);
  EXPECT_EQ(data->m_day_bonus.LoginDays(), 11);
  EXPECT_EQ(data->m_day_bonus.ItemKind(), -1);
  EXPECT_EQ(data->m_day_bonus.Rubies(), 2);
  EXPECT_EQ(data->m_day_bonus.Chips(), 5000);
  EXPECT_EQ(completed.size(), 1u);
  EXPECT_EQ(logic->NextMode(), &lobby);
}

// A seated account (1 or 2) is sent to the lobby with session 0's enter time stamped, and its
// scene is invalidated instead of the enter callback completing.
TEST_F(GlobalMessagesTest, MasterLoginVariants) {
  struct Case {
    const char* name;
    int32_t returning, local_registrations, account_type, seated;
    std::vector<int> posted;
    std::vector<std::pair<int, std::string>> platform;
    const char* scene_call;
    bool completes;
  } cases[] = {
      {"registrations from the server", 1, 0, 2, 0, {172, 181, 188, 194}, {}, nullptr, true},
      {"new quick-start account", 0, 1, 1, 0, {}, {}, "Show(0,0)", false},
      {"new social account", 0, 1, 2, 0, {194}, {{14, ""}}, nullptr, true},
      {"still in a tournament", 1, 1, 2, 2, {181, 188}, {}, "Invalidate(20,4)", false},
      {"still in a room", 1, 1, 2, 1, {181, 188}, {}, "Invalidate(16,5)", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    std::vector<IGameSession*> completed;
    logic->m_enter_callback = RecordCallback(&completed);
    EnterMode(&login);
    LoginReply r(0);
    std::memcpy(r.account.data() + kUserAccountType, &c.account_type, 4);
    std::memcpy(r.account.data() + kUserSeatedKind, &c.seated, 4);
    // The tournament id and room selectors are written into the account so the seated cases can be
    // checked against them.
    const int32_t tid = 31, sel1 = 4, sel2 = 6;
    std::memcpy(r.account.data() + kUserTournamentId, &tid, 4);
    std::memcpy(r.account.data() + kUserRoomSelector1, &sel1, 4);
    std::memcpy(r.account.data() + kUserRoomSelector2, &sel2, 4);
    r.Account().MasterPart(c.returning, c.local_registrations);
    Dispatch(r.m);
    EXPECT_EQ(exchanges.posted, c.posted);
    EXPECT_EQ(platform.commands, c.platform);
    if (c.scene_call) {
      EXPECT_TRUE(scenes.Has(c.scene_call));
    }
    // Every master login hands its day-bonus record over, also one that registers first
    // (the server credited the bonus with this login; its box opens in the lobby).
    EXPECT_TRUE(scenes.Has("Invalidate(1,6)"));
    EXPECT_EQ(completed.size(), c.completes ? 1u : 0u);
    if (c.seated) {
      EXPECT_EQ(logic->NextMode(), &lobby);
      EXPECT_EQ(sessions[0]->enter_time, g_fake_now);
    }
    if (c.seated == 1) {
      // The rejoin record holds the two selectors at offsets 4 and 8 and the value 4 at 28, with
      // zeros elsewhere.
      auto expected = Block(56, {}, {{4, sel1}, {8, sel2}, {28, 4}});
      EXPECT_EQ(std::vector<uint8_t>(data->m_rejoin_room.raw, data->m_rejoin_room.raw + 56), expected);
    }
  }
}

// The phone book, the reports and the tournament registrations belong to the account:
// an account logging in after another one in the same run starts with none of the
// other's invitations and reports, and a new one with none of its registrations.
TEST_F(GlobalMessagesTest, AnAccountStartsWithNoneOfTheLastAccountsLists) {
  // Runs for a new account (0) and a returning one (1); registrations are checked empty only for
  // the new one.
  for (const int32_t returning : {0, 1}) {
    SCOPED_TRACE(returning);
    Restart();
    // What the account before invited, reported and registered for.
    data->AddPhone("0811111111", 0, false);
    data->AddReport("somebody", static_cast<int32_t>(std::time(nullptr)), false);
    RegistrationRecord reg;
    reg.tournament_id = 77;
    data->m_registrations.push_back(reg);
    EnterMode(&login);
    LoginReply r(0);
    const int32_t social = 2;
    std::memcpy(r.account.data() + kUserAccountType, &social, 4);
    r.Account().MasterPart(returning, 1);
    Dispatch(r.m);
    EXPECT_FALSE(data->PhoneCounts("0811111111"));
    EXPECT_FALSE(data->ReportCounts("somebody"));
    if (!returning) EXPECT_TRUE(data->m_registrations.empty());
  }
}

// The block list is fetched in pages on the session the master's login came on; the
// answers to a block and an unblock change it whoever asked, and the scenes that show it
// are told.
TEST_F(GlobalMessagesTest, TheBlockListIsFetchedAfterTheMastersLoginAndFollowsTheAnswers) {
  // Collects the first index of every block-list request sent on session 0, rewinding each copy
  // before reading it.
  auto asked = [&] {
    std::vector<int32_t> firsts;
    for (Packet& p : sessions[0]->sent) {
      VXMsg_block_list_request r;
      p.read_pos = 0;
      if (p.id == VX_PROTOCOL_BLOCK_LIST && r.Read(p)) firsts.push_back(r.first);
    }
    return firsts;
  };
  // A page of the block list: total, first index, and n entries named acc_ plus their index.
  auto page = [](int32_t total, int32_t first, int32_t n) {
    VXMsg_block_list l;
    l.total = total;
    l.first = first;
    for (int32_t i = 0; i < n; ++i) {
      VXType_blocked_player e;
      e.SetAccountId("acc_" + std::to_string(first + i));
      l.entries.push_back(e);
    }
    Msg m(VX_PROTOCOL_BLOCK_LIST);
    l.Write(m.p);
    return m;
  };
  sessions[0]->connected = true;
  data->m_blocks.ApplyBlock([] {
    VXMsg_block_reply r;
    r.result = VX_BLOCK_DONE;
    r.player.SetAccountId("kept_until_fetched");
    return r;
  }());
  EnterMode(&login);
  LoginReply r(0);
  r.Account().MasterPart(1, 1);
  Dispatch(r.m);
  // The master login asks for index 0. The first page, 200 of 201 entries, leads to a request from
  // 200, and the one-entry last page ends the fetch.
  EXPECT_EQ(asked(), std::vector<int32_t>{0});

  Msg first = page(201, 0, 200);
  Dispatch(first);
  EXPECT_EQ(asked(), (std::vector<int32_t>{0, 200}));
  EXPECT_TRUE(data->m_blocks.Contains("kept_until_fetched")) << "the list in use stays until the fetch ends";
  scenes.calls.clear();
  Msg last = page(201, 200, 1);
  Dispatch(last);
  EXPECT_EQ(asked().size(), 2u);
  EXPECT_EQ(data->m_blocks.Entries().size(), 201u);
  // Only the finished fetch replaces the list, which drops the entry added before it, and scenes
  // 11 and 5 are told.
  EXPECT_FALSE(data->m_blocks.Contains("kept_until_fetched"));
  EXPECT_TRUE(scenes.Has("Invalidate(11,0)"));
  EXPECT_TRUE(scenes.Has("Invalidate(5,0)"));

  // A page nobody waits for changes nothing and asks for nothing.
  Msg stray = page(5, 0, 5);
  Dispatch(stray);
  EXPECT_EQ(asked().size(), 2u);
  EXPECT_EQ(data->m_blocks.Entries().size(), 201u);

  struct Change {
    uint16_t id;
    int32_t result;
    const char* account;
    size_t size_after;
  } changes[] = {
      {VX_PROTOCOL_BLOCK, VX_BLOCK_DONE, "boon", 202},
      {VX_PROTOCOL_BLOCK, VX_BLOCK_REFUSED, "chai", 202},
      {VX_PROTOCOL_BLOCK, VX_BLOCK_LIST_FULL, "dao", 202},
      {VX_PROTOCOL_UNBLOCK, VX_BLOCK_REFUSED, "boon", 202},
      {VX_PROTOCOL_UNBLOCK, VX_BLOCK_DONE, "acc_7", 201},
      {VX_PROTOCOL_UNBLOCK, VX_BLOCK_DONE, "boon", 200},
  };
  // Only a done block adds and only a done unblock removes: 201 + boon = 202, minus acc_7 = 201,
  // minus boon = 200. Refusals and a full list change nothing.
  for (const Change& c : changes) {
    SCOPED_TRACE(std::to_string(c.id) + " " + c.account);
    Msg m(c.id);
    m.I32(c.result).Text(c.account, 30).Text("Name", 50);
    Dispatch(m);
    EXPECT_EQ(data->m_blocks.Entries().size(), c.size_after);
  }
  EXPECT_FALSE(data->m_blocks.Contains("acc_7"));
  EXPECT_FALSE(data->m_blocks.Contains("chai"));

  // A logout forgets the list.
  logic->Logout();
  EXPECT_TRUE(data->m_blocks.Entries().empty());
}

// Result 7 opens a page through platform command 1. Result 4 shows box 23 and logs out after the
// frame, sending 146 and closing the session. Results 8 and 3 show their error code. Results 4 and
// 8 clear hello_ok, and every result clears auto-login in both the data and the registry.
TEST_F(GlobalMessagesTest, LoginFailures) {
  struct Case {
    int32_t result;
    int error_code;  // -1: no error notice
    bool box, logged_out, hello_cleared;
    int platform_command;
  } cases[] = {
      {7, -1, false, false, false, 1},
      {4, -1, true, true, true, 0},
      {8, 8, false, false, true, 0},
      {3, 3, false, false, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    Restart();
    data->SetAutoLogin(1);
    EnterMode(&lobby);
    sessions[0]->connected = true;
    sessions[0]->logged_in = true;
    Msg m = std::move(Msg(145).I32(c.result));
    Dispatch(m);
    // The logout closes the session the reply came on: never inside its dispatch.
    EXPECT_TRUE(sessions[0]->connected);
    // Only result 4 leaves a deferred logout pending.
    EXPECT_EQ(GameAfterFrame::Pending(), c.logged_out ? 1u : 0u);
    // Runs the deferred logout, after which the session may close.
    GameAfterFrame::Run();
    EXPECT_EQ(data->m_auto_login, 0);
    int32_t stored = 1;
    CRegistry::ReadInt("auto_login", &stored);
    EXPECT_EQ(stored, 0);
    EXPECT_EQ(notices.error_codes, c.error_code < 0 ? std::vector<int>{} : std::vector<int>{c.error_code});
    EXPECT_EQ(notices.boxes.size(), c.box ? 1u : 0u);
    if (c.box) {
      EXPECT_EQ(notices.boxes[0].text, LangMessage(23));
    }
    EXPECT_EQ(logic->NextMode() == &login, c.logged_out);
    if (c.logged_out) {
      ASSERT_FALSE(sessions[0]->sent.empty());
      EXPECT_EQ(sessions[0]->sent[0].id, 146);
      EXPECT_FALSE(sessions[0]->connected);
    }
    EXPECT_EQ(sessions[0]->hello_ok, !c.hello_cleared);
    if (c.platform_command) {
      ASSERT_EQ(platform.commands.size(), 1u);
      EXPECT_EQ(platform.commands[0].first, 1);
      EXPECT_EQ(platform.commands[0].second, std::string(kDefaultWebBase) + "/web_content/maintance.htm");
    } else {
      EXPECT_TRUE(platform.commands.empty());
    }
  }
}

TEST_F(GlobalMessagesTest, LoginReplyForAnUnknownSessionKindTouchesNothing) {
  std::vector<IGameSession*> completed;
  logic->m_enter_callback = RecordCallback(&completed);
  Msg shortened = std::move(Msg(145).I32(0).Zeros(100));  // server block cut off: kind -1
  Dispatch(shortened);
  // No session logs in and the enter callback is never called.
  for (auto* s : sessions) EXPECT_FALSE(s->logged_in);
  EXPECT_TRUE(completed.empty());
  EXPECT_EQ(data->GetUser32(kUserMarker), 126);
}

// Whatever arrives, no handler reads or writes past a buffer (the sanitizer build
// checks this) and every message gets an answer.
TEST_F(GlobalMessagesTest, ArbitraryPayloadsAreSurvived) {
  // A fixed seed makes any failing id and round repeatable. Each payload mixes edge int32 values
  // with up to 1199 random bytes, and the rounds alternate session 0's connection and switch
  // between the table and the lobby.
  std::mt19937 rng(20240607);
  const int32_t interesting[] = {0, 1, -1, 2, 6, 10, 23, 0x7FFFFFFF, INT32_MIN, 765, 254};
  for (uint16_t id = 139; id <= 204; ++id) {
    for (int round = 0; round < 40; ++round) {
      SCOPED_TRACE(testing::Message() << id << "/" << round);
      Msg m(id);
      const size_t words = rng() % 12;
      for (size_t w = 0; w < words; ++w) m.I32(interesting[rng() % std::size(interesting)]);
      const size_t tail = rng() % 1200;
      for (size_t i = 0; i < tail; ++i) {
        const uint8_t b = static_cast<uint8_t>(rng());
        m.Bytes(&b, 1);
      }
      sessions[0]->connected = (round & 1) != 0;
      EnterMode(round % 3 == 0 ? &play : &lobby);
      logic->ProcessPacket(&m.p);
    }
  }
  // Passing only means every dispatch returned without a failure or sanitizer report.
  SUCCEED();
}

}  // namespace
