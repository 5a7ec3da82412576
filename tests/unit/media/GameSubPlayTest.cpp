// The penalty-shoot mini-game's panel against a scripted session: its six phases and
// their timings, the requests each button sends and what their replies do, the one
// automatic shot after 11 seconds, the start without coupons, and the taps outside the
// panel's own area.
#include "media/GameSubPlay.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/AppChanges.h"
#include "app/GameLogic.h"
#include "app/GameSharedData.h"
#include "app/LanguageMessages.h"
#include "app/VXSceneIds.h"
#include "framework/Clock.h"
#include "media/GameSharedImage.h"
#include "media/GameSubPlayHooks.h"
#include "net/messages/VXProtocolTable.h"
#include "net/messages/VXType_user_info.h"
#include "unit/app/GameLogicFixture.h"
#include "unit/app/GlobalFakes.h"

namespace {

using testing_support::FakeSession;
using testing_support::RecordingSound;
using testing_support::ServiceRecorder;

uint32_t g_now = 0;
uint32_t Now() { return g_now; }

// A session that keeps the completion of each asynchronous request.
class ReplySession : public FakeSession {
 public:
  using FakeSession::FakeSession;
  int SendAsync(Packet& p, void* user_data, SessionReplyCallback callback) override {
    data = user_data;
    callback_ = callback;
    return FakeSession::SendAsync(p, user_data, callback);
  }
  // Answers the outstanding request with `reply`.
  void Answer(Packet& reply) {
    ASSERT_NE(callback_, nullptr) << "no request waits for an answer";
    SessionReplyCallback cb = callback_;
    callback_ = nullptr;
    reply.read_pos = 0;
    cb(data, &reply);
  }
  void* data = nullptr;
  SessionReplyCallback callback_ = nullptr;
};

struct Scenes : ISceneHooks {
  void ShowScene(int id, int param) override { shown.push_back({id, param}); }
  std::vector<std::pair<int, int>> shown;
};

void MarkLoaded(GLTexture* t, float w, float h) {
  t->m_texture_id = 7;
  t->m_frame_width = w;
  t->m_frame_height = h;
}

void MarkShared(const char* name, float w, float h) {
  GameSharedImage* images = GameSharedImage::Instance();
  for (int i = 0; i < GameSharedImage::kSlotCount; ++i)
    if (std::strcmp(GameSharedImage::SlotName(i), name) == 0) MarkLoaded(images->Image(i), w, h);
}

class GameSubPlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_now = 100000;
    SetTickSource(&Now);
    InitLanguageMessages(kLanguageEditionThai);
    logic = GameLogic::Instance();
    GameHooks h;
    h.sound = &sound;
    h.scenes = &scenes;
    h.services = &services;
    logic->SetHooks(h);
    for (int i = 0; i < 4; ++i) logic->m_sessions[i] = sessions[i] = new ReplySession(i);
    logic->m_session_index = 1;
    sessions[1]->connected = true;
    data = GameSharedData::Instance();
    data->m_sound_on = 1;
    SetTickets(3);
    MarkShared("btn_left.png", 180, 60);
    MarkShared("btn_b_g.png", 235, 81);
    MarkShared("btn_b_y.png", 235, 81);
    game = GameSubPlay::Instance();
    for (int i = 0; i < GameSubPlay::kTextureCount; ++i) MarkLoaded(&game->m_textures[i], 100, 100);
    MarkLoaded(&game->m_textures[GameSubPlay::kTexButton], 59, 143);
    game->BuildControls();
  }
  void TearDown() override {
    GameSubPlay::DestroyInstance();
    GameSharedImage::DestroyInstance();
    GameLogic::DestroyInstance();
    SetTickSource(nullptr);
  }

  void SetTickets(int32_t n) { data->SetUser32(kUserInventory + 4 * GameSubPlay::kCouponSlot, n); }
  void Step(uint32_t ms) {
    g_now += ms;
    game->Update();
  }
  // Steps in frames of 16 ms for `ms`.
  void Run(uint32_t ms) {
    for (uint32_t t = 0; t < ms; t += 16) Step(16);
  }
  void Tap(int x, int y) {
    game->OnTouchDown(0, x, y);
    game->OnTouchUp(0, x, y);
  }
  void Click(GLButton& b) {
    const GLButton::Rect r = b.GetHitRect();
    g_now += 600;  // past the button's click interval
    Tap((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  void OpenPanel() {
    Click(game->m_entry_button);
    ASSERT_TRUE(game->IsShown());
    Run(300);
    ASSERT_EQ(game->Phase(), GameSubPlay::kPhaseEntry);
  }
  std::vector<Packet>& Sent() { return sessions[1]->sent; }
  // The round state of the last request sent.
  VXType_shoot_round LastState() {
    VXType_shoot_round s;
    EXPECT_FALSE(Sent().empty());
    if (!Sent().empty()) std::memcpy(s.raw, Sent().back().payload, s.kSize);
    return s;
  }
  // A 161 reply: result, the state, the account block (with `tickets` coupons, or the
  // block cut off when -1).
  void AnswerRound(int32_t result, VXType_shoot_round state, int32_t tickets = 2, bool whole = true) {
    Packet r(VX_PROTOCOL_MINI_GAME_ROUND);
    r.WriteInt32(result);
    r.WriteBytes(state.raw, state.kSize);
    if (whole) {
      uint8_t block[kUserInfoSize];
      std::memcpy(block, data->m_user_info, sizeof block);
      std::memcpy(block + kUserInventory + 4 * GameSubPlay::kCouponSlot, &tickets, 4);
      r.WriteBytes(block, sizeof block);
    }
    sessions[1]->Answer(r);
  }
  void AnswerShot(int32_t result, bool goal, int round) {
    VXType_shoot_round s = LastState();
    s.SetGoal(goal ? 1 : 0);
    s.SetRound(round);
    s.SetGoals(goal ? round : round - 1);
    Packet r(VX_PROTOCOL_MINI_GAME_SHOT);
    r.WriteInt32(result);
    r.WriteBytes(s.raw, s.kSize);
    sessions[1]->Answer(r);
  }
  static VXType_shoot_round State(int step, int round) {
    VXType_shoot_round s;
    s.SetStep(step);
    s.SetRound(round);
    return s;
  }
  // From the entry screen to the aim phase of round 1.
  void StartAttempt() {
    Click(game->m_start_button);
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent().back().id, VX_PROTOCOL_MINI_GAME_ROUND);
    EXPECT_EQ(LastState().Step(), kShootStepStart);
    AnswerRound(1, State(kShootStepStart, 1));
    UntilPhase(GameSubPlay::kPhaseIntro, 300);
    Run(1980);
    EXPECT_EQ(game->Phase(), GameSubPlay::kPhaseIntro) << "the intro lasts 2 s";
    UntilPhase(GameSubPlay::kPhaseAim, 300);
  }
  // Frames until the phase starts (at most `ms`); the phase has just begun then.
  void UntilPhase(int phase, uint32_t ms) {
    for (uint32_t t = 0; t < ms && game->Phase() != phase; t += 16) Step(16);
    ASSERT_EQ(game->Phase(), phase);
  }
  int CountSent(uint16_t id) {
    int n = 0;
    for (const Packet& p : Sent()) n += p.id == id;
    return n;
  }

  GameLogic* logic = nullptr;
  GameSharedData* data = nullptr;
  GameSubPlay* game = nullptr;
  ReplySession* sessions[4] = {};
  RecordingSound sound;
  Scenes scenes;
  ServiceRecorder services;
};

// Five goals: each phase in its order and time, the requests in theirs, and after the
// fifth result the finish request instead of the between-rounds phase.
TEST_F(GameSubPlayTest, FiveGoalsRunThePhasesInOrderAndTheFifthEndsWithTheFinish) {
  OpenPanel();
  StartAttempt();
  EXPECT_EQ(data->GetUser32(kUserInventory + 16), 2) << "the reply's account block is the shared one now";
  for (int round = 1; round <= 5; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(game->Phase(), GameSubPlay::kPhaseAim);
    EXPECT_EQ(sound.effects.back(), GameSubPlay::kSoundWhistle) << "the whistle of the aim phase";
    const size_t before = Sent().size();
    Click(round % 2 ? game->m_left_button : game->m_right_button);
    ASSERT_EQ(Sent().size(), before + 1);
    EXPECT_EQ(Sent().back().id, VX_PROTOCOL_MINI_GAME_SHOT);
    EXPECT_EQ(LastState().Direction(), round % 2 ? -1 : 1);
    Click(game->m_right_button);
    EXPECT_EQ(Sent().size(), before + 1) << "one shot per phase";
    AnswerShot(1, true, round);
    EXPECT_EQ(game->m_left_button.State(), GLButton::kDisabled);
    Run(260);
    ASSERT_EQ(game->Phase(), GameSubPlay::kPhaseResult);
    Run(1800);  // the result animation ends by itself
    if (round < 5) {
      Run(260);
      ASSERT_EQ(game->Phase(), GameSubPlay::kPhaseBetween);
      Click(game->m_continue_button);
      EXPECT_EQ(LastState().Step(), kShootStepContinue);
      AnswerRound(1, State(kShootStepContinue, round + 1));
      EXPECT_EQ(game->m_continue_button.State(), GLButton::kDisabled);
      UntilPhase(GameSubPlay::kPhaseIntro, 300);
      UntilPhase(GameSubPlay::kPhaseAim, 2300);
    }
  }
  EXPECT_NE(game->Phase(), GameSubPlay::kPhaseBetween) << "no sixth round";
  ASSERT_EQ(Sent().back().id, VX_PROTOCOL_MINI_GAME_ROUND);
  EXPECT_EQ(LastState().Step(), kShootStepFinish);
  VXType_shoot_round done = State(kShootStepFinish, 5);
  done.SetGoal(1);
  done.SetGoals(5);
  done.SetReward(100000);
  AnswerRound(1, done);
  Run(260);
  ASSERT_EQ(game->Phase(), GameSubPlay::kPhaseFinal);
  EXPECT_EQ(game->Round().Reward(), 100000);
  Click(game->m_ok_button);
  Run(260);
  EXPECT_EQ(game->Phase(), GameSubPlay::kPhaseEntry);
  EXPECT_EQ(game->Round().Round(), 0) << "the entry screen clears the round";
}

// A save ends the attempt: the finish request, then the final phase.
TEST_F(GameSubPlayTest, ASaveEndsTheAttemptWithTheFinishRequest) {
  OpenPanel();
  StartAttempt();
  Click(game->m_right_button);
  AnswerShot(1, false, 1);
  Run(260 + 1800);
  EXPECT_EQ(LastState().Step(), kShootStepFinish);
  AnswerRound(1, State(kShootStepFinish, 1));
  Run(260);
  EXPECT_EQ(game->Phase(), GameSubPlay::kPhaseFinal);
}

// No choice in the aim phase for 11 seconds: one shot at random, never two, whether its
// answer is slow or never comes.
TEST_F(GameSubPlayTest, ElevenSecondsWithoutAChoiceSendOneRandomShot) {
  OpenPanel();
  StartAttempt();
  Run(10900);
  EXPECT_EQ(CountSent(VX_PROTOCOL_MINI_GAME_SHOT), 0) << "not before 11 s";
  Run(200);
  ASSERT_EQ(CountSent(VX_PROTOCOL_MINI_GAME_SHOT), 1);
  const int d = LastState().Direction();
  EXPECT_TRUE(d == -1 || d == 1) << d;
  Run(15000);
  EXPECT_EQ(CountSent(VX_PROTOCOL_MINI_GAME_SHOT), 1) << "a second shot while the first is unanswered";
  Click(game->m_left_button);
  EXPECT_EQ(CountSent(VX_PROTOCOL_MINI_GAME_SHOT), 1) << "a click after the automatic shot";
  AnswerShot(1, true, 1);
  Run(300);
  EXPECT_EQ(game->Phase(), GameSubPlay::kPhaseResult);
  EXPECT_EQ(CountSent(VX_PROTOCOL_MINI_GAME_SHOT), 1);
}

// A refused shot leaves the aim phase, and its clock starts again: no shot every frame.
TEST_F(GameSubPlayTest, ARefusedAutomaticShotWaitsAnotherElevenSeconds) {
  OpenPanel();
  StartAttempt();
  Run(11100);
  ASSERT_EQ(CountSent(VX_PROTOCOL_MINI_GAME_SHOT), 1);
  AnswerShot(0, false, 1);
  Run(5000);
  EXPECT_EQ(game->Phase(), GameSubPlay::kPhaseAim);
  EXPECT_EQ(CountSent(VX_PROTOCOL_MINI_GAME_SHOT), 1);
  Run(6200);
  EXPECT_EQ(CountSent(VX_PROTOCOL_MINI_GAME_SHOT), 2);
}

// Start, continue and stop answered by the server, refused or accepted.
TEST_F(GameSubPlayTest, RefusalsKeepThePhaseExceptAStopWhichGoesBackToTheEntry) {
  OpenPanel();
  Click(game->m_start_button);
  AnswerRound(0, State(kShootStepStart, 0));
  Run(500);
  EXPECT_EQ(game->Phase(), GameSubPlay::kPhaseEntry) << "a refused start";
  EXPECT_NE(game->m_start_button.State(), GLButton::kDisabled);
  Sent().clear();
  StartAttempt();
  Click(game->m_left_button);
  AnswerShot(1, true, 1);
  Run(260 + 1800 + 260);
  ASSERT_EQ(game->Phase(), GameSubPlay::kPhaseBetween);
  Click(game->m_continue_button);
  AnswerRound(0, State(kShootStepContinue, 1));
  Run(500);
  EXPECT_EQ(game->Phase(), GameSubPlay::kPhaseBetween) << "a refused continue";
  Click(game->m_stop_button);
  EXPECT_EQ(LastState().Step(), kShootStepStop);
  AnswerRound(0, State(kShootStepStop, 1));
  Run(300);
  EXPECT_EQ(game->Phase(), GameSubPlay::kPhaseEntry) << "a refused stop";

  // Accepted, a stop shows the reward.
  Sent().clear();
  StartAttempt();
  Click(game->m_left_button);
  AnswerShot(1, true, 1);
  Run(260 + 1800 + 260);
  Click(game->m_stop_button);
  VXType_shoot_round paid = State(kShootStepStop, 1);
  paid.SetReward(15000);
  AnswerRound(1, paid);
  Run(260);
  EXPECT_EQ(game->Phase(), GameSubPlay::kPhaseFinal);
  EXPECT_EQ(game->Round().Reward(), 15000);
}

// Without coupons the start button opens the shop's items and sends nothing; without a
// connection a click does nothing; a reply that comes after a reset is dropped.
TEST_F(GameSubPlayTest, StartWithoutCouponsOpensTheShopAndOfflineClicksSendNothing) {
  SetTickets(0);
  OpenPanel();
  const std::wstring buy_label = game->m_start_button.Label();
  Click(game->m_start_button);
  EXPECT_TRUE(Sent().empty());
  EXPECT_FALSE(game->IsShown());
  ASSERT_EQ(scenes.shown.size(), 1u);
  EXPECT_EQ(scenes.shown[0], std::make_pair(static_cast<int>(kSceneShop), static_cast<int>(kShopPageItems)));
  EXPECT_EQ(scenes.shown[0], std::make_pair(14, 2)) << "the shop's items tab, where the coupons are sold";

  SetTickets(2);
  Run(300);
  OpenPanel();
  EXPECT_NE(std::wstring(game->m_start_button.Label()), buy_label) << "the label says whether coupons are held";
  sessions[1]->connected = false;
  Click(game->m_start_button);
  EXPECT_TRUE(Sent().empty()) << "no request without a connection";
  EXPECT_EQ(game->Phase(), GameSubPlay::kPhaseEntry);

  sessions[1]->connected = true;
  Click(game->m_start_button);
  ASSERT_EQ(Sent().size(), 1u);
  {
    // A new login meanwhile: the mini-game's hooks, as the program installs them, follow
    // the login notice and put the game back to its start.
    GameSubPlayHooks hooks;
    AppChanges::Post({AppChangeKind::kLoggedIn});
  }
  AnswerRound(1, State(kShootStepStart, 1));
  Run(500);
  EXPECT_EQ(game->Phase(), GameSubPlay::kPhaseEntry) << "the old request's reply is dropped";
}

// A reply shorter than its layout: what is there is taken, the rest stays.
TEST_F(GameSubPlayTest, AShortReplyLeavesTheAccountBlockAlone) {
  OpenPanel();
  Click(game->m_start_button);
  AnswerRound(1, State(kShootStepStart, 1), 0, false);
  EXPECT_EQ(data->GetUser32(kUserInventory + 16), 3) << "no block: the coupons the login gave";
  Run(300);
  EXPECT_EQ(game->Phase(), GameSubPlay::kPhaseIntro);
}

// The panel's own area (625, 15)-(1271, 720) takes taps; a tap anywhere else more than
// 250 ms after opening closes it. Every event is taken while it is open and for 250 ms
// after it closed.
TEST_F(GameSubPlayTest, ATapOutsideThePanelsOwnAreaClosesIt) {
  struct Case {
    int x, y;
    bool closes;
  } cases[] = {
      {640, 300, false},  {1270, 400, false}, {900, 15, false},  {900, 719, false}, {625, 700, false},
      {624, 400, true},   {300, 300, true},   {1271, 400, true}, {1279, 100, true}, {900, 14, true},
      {700, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    OpenPanel();
    Tap(c.x, c.y);
    EXPECT_EQ(!game->IsShown(), c.closes);
    if (game->IsShown()) game->Close();
    Run(300);
  }
  // Not in the first 250 ms after opening (the slide).
  Click(game->m_entry_button);
  Step(100);
  Tap(300, 300);
  EXPECT_TRUE(game->IsShown());
  // Taken while open and just after closing; after that the screen behind gets them.
  Run(300);
  EXPECT_EQ(game->OnTouchDown(0, 300, 300), 1);
  EXPECT_EQ(game->OnTouchUp(0, 300, 300), 1);
  EXPECT_FALSE(game->IsShown());
  Step(100);
  EXPECT_EQ(game->OnTouchDown(0, 300, 300), 1) << "100 ms after closing";
  Step(200);
  EXPECT_EQ(game->OnTouchDown(0, 300, 300), 0);
  EXPECT_EQ(game->OnTouchUp(0, 300, 300), 0);
}

}  // namespace
