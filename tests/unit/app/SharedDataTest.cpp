#include <dirent.h>
#include <gtest/gtest.h>
#include <json/json.h>

#include <ctime>
#include <fstream>
#include <memory>
#include <set>

#include "TempFolders.h"
#include "app/CPageData.h"
#include "app/CRegistry.h"
#include "app/GameHooks.h"
#include "app/GameSharedData.h"
#include "net/messages/VXItemRules.h"
#include "framework/Clock.h"
#include "framework/Log.h"
#include "framework/Paths.h"

using testing_support::TempFolders;

namespace {

struct RecordingExchanges : IExchangeHooks {
  int PostToServiceServer(const Packet& p) override {
    posted.push_back(p);
    return 1;
  }
  std::vector<Packet> posted;
};

uint32_t g_now = 100000;
uint32_t Now() { return g_now; }

class SharedDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data = std::make_unique<GameSharedData>();
    data->SetAccount(2, "player_th");
  }
  std::unique_ptr<GameSharedData> Fresh(const char* account = "player_th") {
    auto d = std::make_unique<GameSharedData>();
    d->SetAccount(2, account);
    return d;
  }
  static std::set<std::string> FilesIn(const std::string& dir) {
    std::set<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
      while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") names.insert(n);
      }
      closedir(d);
    }
    return names;
  }
  static void WriteRaw(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  }
  static int32_t HoursAgo(int h) { return static_cast<int32_t>(time(nullptr) - h * 3600); }

  TempFolders folders;
  std::unique_ptr<GameSharedData> data;
};

TEST_F(SharedDataTest, ResetAtLogoutRestoresTheDefaultsButKeepsTheMasterServer) {
  data->SetUser64(kUserChips, 123456789);
  data->SetUser32(kUserMarker, 0);
  data->SetUser32(kUserLanguage, 1);
  data->m_master_server.SetPort(5555);
  data->m_auto_open = 0;
  data->AddFriend(0, "friend", "nick", 1);
  data->ResetDefaults();
  EXPECT_EQ(data->Chips(), 0);
  EXPECT_EQ(data->GetUser32(kUserMarker), 126);
  EXPECT_EQ(data->GetUser32(kUserLanguage), 0);
  EXPECT_EQ(data->m_master_server.Port(), 5555);  // configuration, not account data
  EXPECT_STREQ(data->m_master_server.Host(), "127.0.0.1");
  EXPECT_STREQ(data->m_web_base, kDefaultWebBase);
  EXPECT_EQ(data->m_auto_open, 1);
  EXPECT_EQ(data->m_sound_on, 0);
  // Lists keep their records until replies or file loads replace them.
  EXPECT_EQ(data->FriendList(0).size(), 1u);
}

TEST_F(SharedDataTest, AccountFilesRoundTripThaiText) {
  data->AddPhone("๐๘๑-๒๓๔-๕๖๗๘", 0, true);
  data->AddReport("ผู้เล่นไทย", 0, true);
  data->AddRegistration({901, 2, 0, 1, 3, 1700000000});
  data->AddRegistration({902, 5, 0, 2, 1, 1700000500});
  ASSERT_TRUE(data->SaveRegistrations());

  auto d = Fresh();
  ASSERT_TRUE(d->LoadPhoneBook());
  ASSERT_TRUE(d->LoadReports());
  ASSERT_TRUE(d->LoadRegistrations());
  ASSERT_EQ(d->m_phone_book.size(), 1u);
  EXPECT_STREQ(d->m_phone_book[0].phone, "๐๘๑-๒๓๔-๕๖๗๘");
  ASSERT_EQ(d->m_reports.size(), 1u);
  EXPECT_STREQ(d->m_reports[0].user, "ผู้เล่นไทย");
  EXPECT_TRUE(d->ReportCounts("ผู้เล่นไทย"));
  EXPECT_TRUE(d->PhoneCounts("๐๘๑-๒๓๔-๕๖๗๘"));
  ASSERT_EQ(d->m_registrations.size(), 2u);
  EXPECT_EQ(d->m_registrations[1].tournament_id, 902);
  EXPECT_EQ(d->m_registrations[1].state, 5);
  EXPECT_EQ(d->m_registrations[1].type, 2);
  EXPECT_EQ(d->m_registrations[1].tournament_state, 1);
  EXPECT_EQ(d->m_registrations[1].tournament_time, 1700000500);

  // The documents carry the names and keys of the file format.
  Json::Value doc;
  ASSERT_TRUE(LoadJsonDocument(folders.data + "/player_th_tm.json", &doc));
  EXPECT_EQ(doc["count"].asInt(), 2);
  EXPECT_EQ(doc["tournament"][0]["idx_tm"].asInt(), 901);
  ASSERT_TRUE(LoadJsonDocument(folders.data + "/player_th_phone_book.json", &doc));
  EXPECT_EQ(doc["phone_book"][0]["phone"].asString(), "๐๘๑-๒๓๔-๕๖๗๘");
}

// A write cut off part way (the program killed, the disk full) never costs the last good
// registrations: the file is replaced whole, and a main copy found cut off is read from
// its backup; with no good copy left the list reads as empty.
TEST_F(SharedDataTest, RegistrationsSurviveACutWrite) {
  const std::string path = folders.data + "/player_th_tm.json";
  data->AddRegistration({901, 0, 0, 2, 4, 0});
  data->AddRegistration({902, 0, 0, 1, 4, 1700000500});
  ASSERT_TRUE(data->SaveRegistrations());
  std::ifstream in(path);
  const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(whole.size(), 20u);
  // No temporary file is left beside it.
  DIR* dir = opendir(folders.data.c_str());
  ASSERT_NE(dir, nullptr);
  for (dirent* e = readdir(dir); e; e = readdir(dir)) EXPECT_EQ(std::string(e->d_name).find(".tmp"), std::string::npos);
  closedir(dir);

  struct Case {
    size_t main_bytes;    // the main file cut to this many bytes
    bool garble_backup;   // the backup damaged too
    size_t expected;
  } cases[] = {{whole.size() / 2, false, 2}, {0, false, 2}, {whole.size() / 3, true, 0}, {1, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.main_bytes);
    WriteRaw(path, whole.substr(0, c.main_bytes));
    WriteRaw(path + ".bak", c.garble_backup ? whole.substr(0, whole.size() / 2) : whole);
    auto d = Fresh();
    d->AddRegistration({77, 0, 0, 0, 0, 0});
    d->LoadRegistrations();
    ASSERT_EQ(d->m_registrations.size(), c.expected);
    if (c.expected) EXPECT_EQ(d->m_registrations[1].tournament_id, 902);
  }
}

TEST_F(SharedDataTest, LoadingKeepsOnlyFreshEntries) {
  data->AddReport("late", HoursAgo(25), false);
  data->AddReport("recent", HoursAgo(23), false);
  data->AddPhone("0811111111", HoursAgo(8 * 24), false);
  data->AddPhone("0822222222", HoursAgo(6 * 24), false);
  ASSERT_TRUE(data->SaveReports());
  ASSERT_TRUE(data->SavePhoneBook());
  auto d = Fresh();
  d->LoadReports();
  d->LoadPhoneBook();
  ASSERT_EQ(d->m_reports.size(), 1u);
  EXPECT_STREQ(d->m_reports[0].user, "recent");
  EXPECT_TRUE(d->ReportCounts("recent"));
  EXPECT_FALSE(d->ReportCounts("late"));
  ASSERT_EQ(d->m_phone_book.size(), 1u);
  EXPECT_TRUE(d->PhoneCounts("0822222222"));
  EXPECT_FALSE(d->PhoneCounts("0811111111"));
}

TEST_F(SharedDataTest, LongTextsAreCutToTheirFields) {
  const std::string long_text(300, 'x');
  data->AddPhone(long_text.c_str(), 0, false);
  data->AddReport(long_text.c_str(), 0, false);
  EXPECT_EQ(std::string(data->m_phone_book[0].phone).size(), 119u);
  EXPECT_EQ(std::string(data->m_reports[0].user).size(), 31u);
}

TEST_F(SharedDataTest, DamagedOrMissingFilesGiveEmptyListsAndALogLine) {
  std::vector<std::string> lines;
  LogConfig quiet;
  quiet.sinks = 0;
  LogConfigure(quiet);
  LogSetObserver([](uint32_t, const char* t, void* u) { static_cast<std::vector<std::string>*>(u)->push_back(t); },
                 &lines);
  EnsureDir(folders.data);
  // Nested past the reader's stack limit (which made the reader throw).
  const std::string deep = "{\"report\": " + std::string(3000, '[') + std::string(3000, ']') + "}";
  struct Case {
    const char* content;  // null: no file at all
    bool logged;
  } cases[] = {
      {nullptr, false},
      {"{\"report\": [{\"user\": \"a\", \"ti", true},  // cut off, no backup
      {"not json at all", true},
      {"{\"report\": 5}", true},                         // wrong shape
      {"[]", true},
      {deep.c_str(), true},
  };
  const std::string path = folders.data + "/player_th_report.json";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content ? c.content : "(missing)");
    lines.clear();
    remove(path.c_str());
    if (c.content) WriteRaw(path, c.content);
    data->AddReport("stale", 0, false);
    EXPECT_FALSE(data->LoadReports());
    EXPECT_TRUE(data->m_reports.empty());
    EXPECT_EQ(!lines.empty(), c.logged);
  }
  LogSetObserver(nullptr, nullptr);
}

TEST_F(SharedDataTest, ATruncatedAccountFileLeavesTheLastGoodContent) {
  data->AddReport("first", 0, true);
  data->AddReport("second", 0, true);
  const std::string path = folders.data + "/player_th_report.json";
  std::string whole;
  ASSERT_TRUE(ReadWholeFile(path, &whole));
  WriteRaw(path, whole.substr(0, whole.size() - 12));
  WriteRaw(path + ".tmp.999", "{\"report\": [");  // a write that never got renamed
  auto d = Fresh();
  ASSERT_TRUE(d->LoadReports());
  ASSERT_EQ(d->m_reports.size(), 2u);
  EXPECT_STREQ(d->m_reports[1].user, "second");
}

TEST_F(SharedDataTest, AccountIdsNeverWriteOutsideTheDataFolder) {
  const char* ids[] = {"../x", "..", "a/../../b", "/etc/passwd", "..\\x", ".hidden", "a\nb"};
  for (const char* id : ids) {
    SCOPED_TRACE(id);
    auto d = Fresh(id);
    d->AddReport("someone", 0, true);
    const std::string path = d->AccountFilePath("_report.json");
    ASSERT_FALSE(path.empty());
    const std::string name = path.substr(folders.data.size() + 1);
    EXPECT_EQ(path.compare(0, folders.data.size() + 1, folders.data + "/"), 0);
    EXPECT_EQ(name.find('/'), std::string::npos);
    EXPECT_EQ(name.find(".."), std::string::npos);
    EXPECT_NE(name[0], '.');
    auto again = Fresh(id);
    EXPECT_TRUE(again->LoadReports());
  }
  // Nothing appeared beside the data folder.
  EXPECT_EQ(FilesIn(folders.root), (std::set<std::string>{"config", "data"}));
  // Without an account id there is no file at all.
  auto anonymous = Fresh("");
  EXPECT_EQ(anonymous->AccountFilePath("_report.json"), "");
  EXPECT_FALSE(anonymous->SaveReports());
}

TEST_F(SharedDataTest, FriendListIsRequestedAtMostOncePerMinutePerKind) {
  SetTickSource(&Now);
  RecordingExchanges x;
  g_now = 100000;
  EXPECT_EQ(data->RequestFriendList(0, &x), 1);
  g_now += 30000;
  EXPECT_EQ(data->RequestFriendList(0, &x), 0);
  EXPECT_EQ(data->RequestFriendList(1, &x), 1);
  g_now += 30001;
  EXPECT_EQ(data->RequestFriendList(0, &x), 1);
  EXPECT_EQ(data->RequestFriendList(2, &x), 0);
  SetTickSource(nullptr);
  ASSERT_EQ(x.posted.size(), 3u);
  // 188: account id (30), user number, 1 for the request list, 0.
  Packet& p = x.posted[1];
  EXPECT_EQ(p.id, 188);
  EXPECT_EQ(p.PayloadLength(), 42u);
  EXPECT_STREQ(reinterpret_cast<const char*>(p.payload), "player_th");
  int32_t kind = -1;
  std::memcpy(&kind, p.payload + 34, 4);
  EXPECT_EQ(kind, 1);
}

TEST_F(SharedDataTest, FriendAndRegistrationListsMatchExactly) {
  data->AddFriend(0, "alice", "Alice", 1);
  data->AddFriend(0, "alice2", "Alice 2", 1);
  EXPECT_EQ(data->FindFriend(0, "alic"), nullptr);
  ASSERT_NE(data->FindFriend(0, "alice2"), nullptr);
  EXPECT_EQ(data->FindFriend(0, "alice2")->Nickname(), "Alice 2");
  EXPECT_TRUE(data->RemoveFriend(0, "alice"));
  EXPECT_FALSE(data->RemoveFriend(0, "alice"));
  EXPECT_EQ(data->FriendList(0).size(), 1u);

  for (int id : {5, 10, 15, 20}) data->AddRegistration({id, 0, 0, 0, 0, 0});
  EXPECT_EQ(data->RemoveRegistrationsBelow(15), 2);
  EXPECT_EQ(data->FindRegistration(10), nullptr);
  EXPECT_NE(data->FindRegistration(20), nullptr);
  EXPECT_TRUE(data->RemoveRegistration(20));
  EXPECT_EQ(data->m_registrations.size(), 1u);
}

// A sent friend request is answered once the player is a friend, whether the acceptance
// comes as one friend or in a received list; a friendship that then ends leaves the
// player free to be asked again. A request still unanswered stays.
TEST_F(SharedDataTest, AFriendHasNoSentRequestOutstanding) {
  data->AddFriend(2, "bob", "Bob", 0);
  data->AddFriend(2, "bob", "Bob", 0);  // the profile and the server's answer both record it
  data->AddFriend(2, "carol", "Carol", 0);
  data->AddFriend(0, "bob", "Bob", 1);
  EXPECT_EQ(data->FindFriend(2, "bob"), nullptr);
  ASSERT_NE(data->FindFriend(2, "carol"), nullptr);

  data->AddFriend(2, "dave", "Dave", 0);
  FriendRecord dave;
  dave.SetAccountId("dave");
  data->ReplaceFriendList(0, {dave});
  EXPECT_EQ(data->FindFriend(2, "dave"), nullptr);
  EXPECT_NE(data->FindFriend(2, "carol"), nullptr);

  data->ReplaceFriendList(0, {});  // the friendship with dave ended
  EXPECT_EQ(data->FindFriend(0, "dave"), nullptr);
  EXPECT_EQ(data->FindFriend(2, "dave"), nullptr);
}

// Both login checks judge an emotion set by the one rule of the shared item header: set
// s (1 to 5) is owned when the inventory holds emoticon pack 5 + s. An owned set
// survives a login; one whose pack is missing (or only an unrelated slot is held, as the
// old offsets read) falls back to set 0.
TEST_F(SharedDataTest, EmotionChecksFollowTheOneOwnershipRule) {
  constexpr size_t kPackSlot = 224;  // inventory block: one int32 per item index
  struct Case {
    int32_t selection;
    int owned_item;  // inventory item index given one count (-1: none)
    int32_t after_first;
    int32_t after_second;
  } cases[] = {
      {0, -1, 0, 0},
      {2, -1, 0, 0},    // set 2 without its pack
      {2, 7, 2, 2},     // pack 7 opens set 2: kept through both checks
      {1, 6, 1, 1},     // the first pack opens set 1
      {5, 10, 5, 5},    // the last pack opens set 5
      {2, 2, 0, 0},     // item 2 (the slot the old login check read) is not a pack
      {3, 3 + 5, 3, 3}, // pack 8 for set 3
      {3, 9, 0, 0},     // another set's pack does not open set 3
      {-3, -1, -3, 0},  // negative: kept by the first, reset by the second
      {7, 7, 7, 0},     // outside 0 to 5: no set, reset at the second check
      {99, -1, 99, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.selection);
    auto d = Fresh();
    if (c.owned_item >= 0) d->SetUser32(kPackSlot + 4 * static_cast<size_t>(c.owned_item), 1);
    d->SetEmotionIndex(c.selection);
    d->CheckEmotionIndex();
    EXPECT_EQ(d->m_emotion_index, c.after_first);
    int32_t stored = -100;
    CRegistry::ReadInt("emotion_index", &stored);
    EXPECT_EQ(stored, c.after_first);
    d->CheckEmotionSelection();
    EXPECT_EQ(d->m_emotion_index, c.after_second);
    for (int set = 0; set < 6; ++set)
      if (set == c.after_second) {
        EXPECT_TRUE(EmotionSetOwned(d->m_user_info, set));
      }
  }
}

struct CountedItem : ZBObject {
  explicit CountedItem(int* alive) : m_alive(alive) { ++*m_alive; }
  ~CountedItem() override { --*m_alive; }
  int* m_alive;
};

TEST(PageDataTest, ReleasesItsItemsWhenClearedOrDestroyed) {
  int alive = 0;
  auto* page = new CPageData();
  page->m_count = 2;
  page->AddItem(new CountedItem(&alive));
  page->AddItem(new CountedItem(&alive));
  auto* shared = new CountedItem(&alive);
  shared->Retain();
  page->AddItem(shared);
  EXPECT_EQ(alive, 3);
  page->Clear();
  EXPECT_EQ(alive, 1);  // the extra reference keeps one alive
  EXPECT_EQ(page->m_count, 0);
  EXPECT_EQ(page->ItemCount(), 0u);
  page->AddItem(new CountedItem(&alive));
  page->Release();
  EXPECT_EQ(alive, 1);
  shared->Release();
  EXPECT_EQ(alive, 0);
}

}  // namespace

// The missions block: the six 20-byte records of the login reply with the progress and
// start time the account block keeps per type; progress counts only while the mission
// is valid and never shows above its goal.
namespace {

void PutMission(GameSharedData& d, int type, int32_t period, int32_t goal, int32_t progress, int64_t start) {
  const int32_t record[5] = {period, 0, goal, 5000, 2};
  std::memcpy(d.m_item_slots + 20 * type, record, sizeof record);
  d.SetUser32(468 + 8 * static_cast<size_t>(type), progress);
  d.SetUser32(468 + 8 * static_cast<size_t>(type) + 4, static_cast<int32_t>(start));
}

// Noon of a fixed local day, so that a few hours either side stay on that day.
int64_t LocalNoon() {
  struct tm t {};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 5;
  t.tm_mday = 15;
  t.tm_hour = 12;
  t.tm_isdst = -1;
  return static_cast<int64_t>(mktime(&t));
}

}  // namespace

TEST_F(SharedDataTest, MissionProgressCountsOnlyWhileTheMissionIsValid) {
  const int64_t now = LocalNoon();
  struct Case {
    const char* name;
    int32_t period, goal, progress;
    int64_t start;
    int32_t shown;
  } cases[] = {
      {"never expires", 0, 10, 4, 0, 4},
      {"daily, started this morning", 86400, 10, 4, now - 11 * 3600, 4},
      {"daily, started late yesterday", 86400, 10, 4, now - 13 * 3600, 0},
      {"daily, started a day ago to the second", 86400, 10, 4, now - 86400, 0},
      {"an hour, started 3600 s ago", 3600, 10, 4, now - 3600, 4},
      {"an hour, started 3601 s ago", 3600, 10, 4, now - 3601, 0},
      {"an hour, starting later", 3600, 10, 4, now + 100, 4},
      {"progress above the goal shows the goal", 0, 3, 7, 0, 3},
      {"negative progress shows 0", 0, 3, -2, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int type = 0; type < GameSharedData::kMissionCount; ++type) {
      PutMission(*data, type, c.period, c.goal, c.progress, c.start);
      const GameSharedData::MissionState m = data->Mission(type, now);
      EXPECT_EQ(m.progress, c.shown) << "type " << type;
      EXPECT_EQ(m.goal, c.goal);
      EXPECT_EQ(m.period, c.period);
      EXPECT_EQ(m.rewards[0], 5000);
      EXPECT_EQ(m.rewards[1], 2);
      EXPECT_EQ(m.Complete(), c.shown >= c.goal);
    }
  }
}

TEST_F(SharedDataTest, MissionsOfOneTypeDoNotReadAnother) {
  const int64_t now = LocalNoon();
  for (int type = 0; type < GameSharedData::kMissionCount; ++type) PutMission(*data, type, 0, 10, type + 1, 0);
  for (int type = 0; type < GameSharedData::kMissionCount; ++type) EXPECT_EQ(data->Mission(type, now).progress, type + 1);
  // Outside the six types: nothing.
  EXPECT_EQ(data->Mission(-1, now).goal, 0);
  EXPECT_EQ(data->Mission(6, now).goal, 0);
}

TEST_F(SharedDataTest, ShownBalancesLeaveOutAPendingDayBonusAndALogoutDropsIt) {
  data->SetUser64(kUserChips, 11000);
  data->SetUser32(kUserRuby, 7);
  data->m_day_bonus_pending.chips = 1000;
  data->m_day_bonus_pending.rubies = 5;
  EXPECT_EQ(data->ShownChips(), 10000);
  EXPECT_EQ(data->ShownRubies(), 2);
  EXPECT_EQ(data->Chips(), 11000) << "the balances themselves are never changed";
  data->m_day_bonus_pending.chips = 20000;  // more than the balance (spent meanwhile)
  EXPECT_EQ(data->ShownChips(), 0);
  data->ResetDefaults();
  EXPECT_FALSE(data->m_day_bonus_pending.Any());
}
