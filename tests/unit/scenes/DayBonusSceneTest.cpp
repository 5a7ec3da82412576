// The day-bonus popup: which records open it and when (after a login in the lobby, after
// the registration of a new quick-start account), and its reward, which the server has
// already credited: kept apart from the balances while the box is open, never added to
// them, and shown flying in when the box has closed.
#include "net/messages/VXProtocolTable.h"
#include "net/messages/VXType_user_info.h"
#include "scenes/VXScene_day_bonus.h"
#include "unit/scenes/SceneTestSupport.h"

namespace scene_test {
namespace {

VXType_day_bonus Record(int32_t day, int32_t rubies, int64_t chips, int32_t item_kind = -1, int32_t item_count = 0) {
  VXType_day_bonus r;
  r.SetDay(day);
  r.SetLoginDays(day + 1);
  r.SetItemKind(item_kind);
  r.SetItemCount(item_count);
  r.SetRubies(rubies);
  r.SetChips(chips);
  return r;
}

class DayBonusSceneTest : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    sessions[0]->connected = true;
    sessions[0]->logged_in = true;
    ASSERT_EQ(scene.Create(kSceneDayBonus, 0), 1);
  }
  // The login reply's global handler stored the record and told the scene.
  void LoginRecord(const VXType_day_bonus& r) {
    data->m_day_bonus = r;
    scene.OnInvalidate(kChangeDayBonus);
  }
  void EnterLobby() {
    logic->ChangeMode(&lobby, 0, 0);
    logic->m_mode_next = nullptr;
  }
  // A frame of the lobby: its scene layer steps the scene.
  void Frame(uint32_t ms = 16) {
    Advance(ms);
    scene.Update();
  }
  void CloseBox() {
    GLButtonImage* b = scene.CloseButton();
    ASSERT_NE(b, nullptr);
    scene.OnTouchDown(0, b->m_left + 1, b->m_top + 1);
    scene.OnTouchUp(0, b->m_left + 1, b->m_top + 1);
    Frame(300);
  }
  // The server's account update (152): a whole account block with these balances.
  void AccountUpdate(int64_t chips, int32_t rubies) {
    Packet p(VX_PROTOCOL_ACCOUNT_UPDATE);
    uint8_t block[kUserInfoSize];
    std::memcpy(block, data->m_user_info, sizeof block);
    std::memcpy(block + kUserChips, &chips, 8);
    std::memcpy(block + kUserRuby, &rubies, 4);
    p.WriteBytes(block, sizeof block);
    p.read_pos = 0;
    logic->ProcessPacket(&p);
  }
  void Balances(int64_t chips, int32_t rubies) {
    data->SetUser64(kUserChips, chips);
    data->SetUser32(kUserRuby, rubies);
  }

  VXScene_day_bonus scene;
};

TEST_F(DayBonusSceneTest, OnlyARecordThatGrantsSomethingOpensTheBoxWithItsFlights) {
  struct Case {
    const char* name;
    VXType_day_bonus record;
    bool opens;
    std::vector<int> flights;  // icon frames, in order
  } cases[] = {
      {"nothing (a second login the same day)", Record(2, 0, 0), false, {}},
      {"an item kind with no count", Record(2, 0, 0, 4, 0), false, {}},
      {"negative amounts", Record(2, -5, -1000), false, {}},
      {"chips", Record(0, 0, 1000), true, {0}},
      {"chips and rubies", Record(6, 5, 20000), true, {0, 1}},
      {"only an item of kind 4", Record(3, 0, 0, 4, 1), true, {5}},
  };
  EnterLobby();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    notices.flights.clear();
    LoginRecord(c.record);
    EXPECT_EQ(scene.Waiting(), c.opens);
    Frame();
    EXPECT_EQ(scene.view_state, c.opens ? GameScene::kShown : GameScene::kHidden);
    if (!c.opens) continue;
    Frame(300);
    CloseBox();
    EXPECT_EQ(scene.view_state, GameScene::kHidden);
    ASSERT_EQ(notices.flights.size(), c.flights.size());
    for (size_t i = 0; i < c.flights.size(); ++i) {
      EXPECT_EQ(notices.flights[i].first, c.flights[i]);
      if (i) {
        EXPECT_GT(notices.flights[i].second, notices.flights[i - 1].second) << "one after the other";
      }
    }
    EXPECT_FALSE(data->m_day_bonus_pending.Any());
  }
}

TEST_F(DayBonusSceneTest, TheRewardIsNeverCountedTwiceWhenAnAccountUpdateArrivesWhileTheBoxIsOpen) {
  // The login reply's account block holds the bonus already: 10,000 before, 1,000 of bonus.
  Balances(11000, 7);
  EnterLobby();
  LoginRecord(Record(0, 0, 1000));
  Frame();
  ASSERT_EQ(scene.view_state, GameScene::kShown);
  EXPECT_EQ(data->ShownChips(), 10000) << "the lobby shows the balance before the bonus while the box is open";
  EXPECT_EQ(data->Chips(), 11000) << "the balance itself is left alone";

  // A round's result meanwhile: the server's balance (with the bonus) plus 500.
  AccountUpdate(11500, 7);
  EXPECT_EQ(data->Chips(), 11500);
  EXPECT_EQ(data->ShownChips(), 10500);

  Frame(300);
  CloseBox();
  EXPECT_EQ(data->Chips(), 11500) << "nothing added back on closing: the server credited the bonus once";
  EXPECT_EQ(data->ShownChips(), 11500);
  EXPECT_EQ(data->Rubies(), 7);
  ASSERT_EQ(notices.flights.size(), 1u);

  // A later update (and a second close) changes nothing more.
  AccountUpdate(11500, 7);
  scene.Show(1, 0);
  Frame(300);
  CloseBox();
  EXPECT_EQ(data->ShownChips(), 11500);
  EXPECT_EQ(notices.flights.size(), 1u) << "a box opened again with nothing pending flies nothing";
}

TEST_F(DayBonusSceneTest, ANewQuickStartAccountSeesItsBoxOnceTheLobbyIsReachedAfterRegistering) {
  Balances(11000, 0);
  // The login reply arrives while the login screen (with its registration) is current.
  LoginRecord(Record(0, 0, 1000));
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(scene.view_state, GameScene::kHidden) << "not over the registration";
  EXPECT_TRUE(scene.Waiting());
  // Logins that grant nothing (the game server's) keep the reward waiting.
  LoginRecord(Record(0, 0, 0));
  EXPECT_TRUE(scene.Waiting());
  EXPECT_EQ(data->m_day_bonus_pending.chips, 1000);
  EnterLobby();
  Frame();
  EXPECT_EQ(scene.view_state, GameScene::kShown);
  EXPECT_FALSE(scene.Waiting());
  EXPECT_EQ(data->ShownChips(), 10000);
  Frame(300);
  CloseBox();
  EXPECT_EQ(data->ShownChips(), 11000);
  ASSERT_EQ(notices.flights.size(), 1u);
  EXPECT_EQ(notices.flights[0].first, 0);
}

TEST_F(DayBonusSceneTest, ALogoutDropsAPendingReward) {
  Balances(11000, 0);
  LoginRecord(Record(0, 0, 1000));
  data->ResetDefaults();
  EXPECT_EQ(data->ShownChips(), data->Chips());
  EnterLobby();
  Frame();
  EXPECT_EQ(scene.view_state, GameScene::kHidden) << "no box for a reward of the account that logged out";
}

TEST(DayBonusCalendar, SevenBoxesInsideThePopupWithoutOverlapping) {
  int xs[7], ys[7];
  for (int d = 0; d < VXScene_day_bonus::kDays; ++d) {
    VXScene_day_bonus::DayBox(d, &xs[d], &ys[d]);
    EXPECT_GE(xs[d], 184 + 20);
    EXPECT_LE(xs[d] + 130, 184 + 912 - 20);
    EXPECT_GE(ys[d], 31 + 100);
    EXPECT_LE(ys[d] + 150, 31 + 658 - 120);
  }
  for (int a = 0; a < 7; ++a)
    for (int b = a + 1; b < 7; ++b)
      EXPECT_TRUE(xs[a] + 130 <= xs[b] || xs[b] + 130 <= xs[a] || ys[a] + 150 <= ys[b] || ys[b] + 150 <= ys[a])
          << a << " and " << b;
}

}  // namespace
}  // namespace scene_test
