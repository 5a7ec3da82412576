// The scene kit, through a scene written the way every scene is: a layout, a request
// with its handler and its time-out, a listener. Shown and clicked like a player would,
// answered through a fake game session and a fake service exchange.
#include "net/messages/VXProtocolTable.h"
#include "unit/scenes/SceneTestSupport.h"

namespace scene_test {
namespace {

enum { kAsk = 1, kLookUp, kRows };
constexpr SceneWidget kAskLayout[] = {
    Title(90, 640, 180),
    List(kRows, 300, 200, 900, 400),
    Button(kAsk, "btn_b_y.png", 522, 480, 2),
    Button(kLookUp, "btn_n_y.png", 700, 480, 3),
    Close("btn_close_b.png", 940, 140),
};

struct Row : GLScrollBoxItem {
  explicit Row(int v) : GLScrollBoxItem(50), value(v) {}
  int value;
};

// The whole scene: a layout, two requests with their handlers, one listener.
class AskScene : public GameScene {
 public:
  AskScene() : GameScene(kSceneCoupon, kAskLayout) {}
  std::vector<int32_t> answers, pushes, service_answers;
  int timeouts = 0, service_failures = 0, row_taps = -1;
  int confirmed = 0;
  std::vector<bool> every_answer;
  // Asks the two kinds of question the kit offers.
  void AskYesOnly() { Confirm(90, &AskScene::OnYes); }
  void AskEveryAnswer() { Confirm(std::string("sure?"), &AskScene::OnAnswered); }

 protected:
  int BuildWidgets() override {
    Listen(VX_PROTOCOL_TOURNAMENT_TABLE, &AskScene::OnPush);
    return 1;
  }
  void OnClick(int id) override {
    Packet p(id == kAsk ? VX_PROTOCOL_SERVICE : VX_PROTOCOL_MAIL_READ);
    p.WriteInt32(14);
    if (id == kAsk)
      Send(Route::kAsync, p, &AskScene::OnAnswer, &AskScene::OnNoAnswer);
    else
      Send(Route::kService, p, &AskScene::OnServiceAnswer, &AskScene::OnServiceFailed);
  }
  void OnRowClick(int list, int index) override { row_taps = list == kRows ? index : -100; }
  void OnAnswer(Packet& r) { answers.push_back(Read(r)); }
  void OnNoAnswer() { ++timeouts; }
  void OnServiceAnswer(Packet& r) { service_answers.push_back(Read(r)); }
  void OnServiceFailed() { ++service_failures; }
  void OnPush(Packet& r) { pushes.push_back(Read(r)); }
  void OnYes() { ++confirmed; }
  void OnAnswered(bool yes) { every_answer.push_back(yes); }
  static int32_t Read(Packet& r) {
    int32_t v = -1;
    r.ReadInt32(&v);
    return v;
  }
};

class SceneKitTest : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    GoOnline();
    ASSERT_EQ(scene.Create(kSceneCoupon, 0), 1);
    scene.Show(1, 0);
    Advance(250);
    scene.Update();
  }
  void Click(int id) {
    GLButtonImage* b = scene.ButtonOf(id);
    ASSERT_NE(b, nullptr);
    scene.OnTouchDown(0, b->m_left + 1, b->m_top + 1);
    scene.OnTouchUp(0, b->m_left + 1, b->m_top + 1);
    Advance(600);  // past the button's click interval
  }
  Packet Reply(uint16_t id, int32_t value) {
    Packet p(id);
    p.WriteInt32(value);
    return p;
  }

  AskScene scene;
};

TEST_F(SceneKitTest, TheLayoutBuildsItsWidgetsAndTheirIdsReachTheScene) {
  EXPECT_EQ(scene.WidgetCount(), 4);  // the list, two buttons, the close button
  ASSERT_NE(scene.ListOf(kRows), nullptr);
  EXPECT_EQ(scene.ButtonOf(kRows), nullptr) << "an id names a widget of its own kind";
  scene.ListOf(kRows)->Fill<Row>(std::span<const int>(std::vector<int>{7, 8, 9}));
  EXPECT_EQ(scene.ListOf(kRows)->RowCount(), 3);
  // A tap on the second row (rows are 50 high from the list's top).
  scene.OnTouchDown(0, 400, 275);
  scene.OnTouchUp(0, 400, 275);
  EXPECT_EQ(scene.row_taps, 1);
  scene.OnTouchDown(0, scene.CloseButton()->m_left + 1, scene.CloseButton()->m_top + 1);
  scene.OnTouchUp(0, scene.CloseButton()->m_left + 1, scene.CloseButton()->m_top + 1);
  EXPECT_EQ(scene.view_state, GameScene::kFadingOut);
}

TEST_F(SceneKitTest, AClickSendsTheRequestAndTheReplyReachesItsHandlerOnce) {
  Click(kAsk);
  ASSERT_EQ(sessions[0]->sent.size(), 1u);
  EXPECT_EQ(sessions[0]->sent[0].id, VX_PROTOCOL_SERVICE);
  // A second click while it is pending sends nothing.
  Click(kAsk);
  EXPECT_EQ(sessions[0]->sent.size(), 1u);
  Packet reply = Reply(VX_PROTOCOL_SERVICE, 42);
  sessions[0]->Answer(reply);
  EXPECT_EQ(scene.answers, std::vector<int32_t>{42});
  Advance(20000);
  scene.Update();
  EXPECT_EQ(scene.timeouts, 0) << "an answered request has no time-out";
  // Answered: the next click sends again.
  Click(kAsk);
  EXPECT_EQ(sessions[0]->sent.size(), 2u);
}

TEST_F(SceneKitTest, WithoutAReplyTheTimeOutHandlerRunsAndALateReplyGoesToTheGlobalDispatch) {
  Click(kAsk);
  Advance(15001);
  scene.Update();
  EXPECT_EQ(scene.timeouts, 1);
  scene.Update();
  EXPECT_EQ(scene.timeouts, 1);
  // The late reply updates the shared data through its global handler (175/1 carries
  // the balances) and reaches no handler of the scene.
  Packet late(VX_PROTOCOL_SERVICE);
  for (int32_t v : {1, 1, 0}) late.WriteInt32(v);  // chip pack bought, then the balances
  late.WriteInt64(10);
  late.WriteInt32(77);
  late.WriteInt64(123456);
  sessions[0]->Answer(late);
  EXPECT_TRUE(scene.answers.empty());
  EXPECT_EQ(scene.timeouts, 1);
  EXPECT_EQ(data->Rubies(), 77);
  EXPECT_EQ(data->Chips(), 123456);
}

// A frame reads the clock, then a scene's update sends its opening request: the clock
// has moved on by then, and the request is younger than the frame's time, not expired.
TEST_F(SceneKitTest, ARequestSentAfterTheFrameReadTheClockDoesNotExpireInThatFrame) {
  const uint32_t frame = GetTickMs();
  Advance(3);
  Click(kAsk);
  ASSERT_EQ(RequestRegistry::Count(&scene), 1);
  RequestRegistry::Expire(&scene, frame);
  EXPECT_EQ(scene.timeouts, 0);
  EXPECT_EQ(RequestRegistry::Count(&scene), 1);
  Advance(15001);
  scene.Update();
  EXPECT_EQ(scene.timeouts, 1) << "its own time limit still holds";
}

TEST_F(SceneKitTest, WithoutTheGameConnectionNothingIsSent) {
  sessions[0]->logged_in = false;
  Click(kAsk);
  sessions[0]->connected = false;
  Click(kAsk);
  logic->m_session_index = -1;
  Click(kAsk);
  EXPECT_TRUE(sessions[0]->sent.empty());
}

TEST_F(SceneKitTest, AReplyAfterTheSceneFadedOutUpdatesTheModelAndReachesNoHandler) {
  Click(kAsk);
  scene.Close();
  Advance(250);
  scene.Update();
  ASSERT_EQ(scene.view_state, GameScene::kHidden);
  // The account update arrives as the late reply: its global handler stores it.
  Packet reply(VX_PROTOCOL_SERVICE);
  for (int32_t v : {1, 1, 0}) reply.WriteInt32(v);
  reply.WriteInt64(0);
  reply.WriteInt32(55);
  reply.WriteInt64(98765);
  sessions[0]->Answer(reply);
  EXPECT_TRUE(scene.answers.empty());
  EXPECT_EQ(scene.timeouts, 0);
  EXPECT_EQ(data->Rubies(), 55);
  EXPECT_EQ(data->Chips(), 98765);
  Advance(20000);
  scene.Update();
  EXPECT_EQ(scene.timeouts, 0) << "a forgotten request has no time-out either";
}

TEST_F(SceneKitTest, AServiceExchangeAnswersItsHandlerOrItsFailureHandler) {
  Click(kLookUp);
  Click(kLookUp);  // pending: not posted twice
  ASSERT_EQ(exchanges.posted, std::vector<int>{VX_PROTOCOL_MAIL_READ});
  Packet reply = Reply(VX_PROTOCOL_MAIL_READ, 5);
  exchanges.Complete(&reply);
  EXPECT_EQ(scene.service_answers, std::vector<int32_t>{5});
  Click(kLookUp);
  exchanges.Complete(nullptr);
  EXPECT_EQ(scene.service_failures, 1);
  EXPECT_EQ(scene.service_answers.size(), 1u);
  EXPECT_TRUE(sessions[0]->sent.empty()) << "a service exchange needs no game session";
}

TEST_F(SceneKitTest, AListenerGetsPushesAfterTheGlobalHandlerAndStopsWithTheScene) {
  Packet push = Reply(VX_PROTOCOL_TOURNAMENT_TABLE, 31);
  logic->ProcessPacket(&push);
  EXPECT_EQ(scene.pushes, std::vector<int32_t>{31});
  scene.Close();
  Advance(250);
  scene.Update();
  logic->ProcessPacket(&push);
  EXPECT_EQ(scene.pushes.size(), 2u) << "a hidden scene still hears what it listens for";
  scene.Cleanup();
  logic->ProcessPacket(&push);
  EXPECT_EQ(scene.pushes.size(), 2u);
  EXPECT_FALSE(logic->HasPacketListener(VX_PROTOCOL_TOURNAMENT_TABLE));
}

TEST_F(SceneKitTest, ADestroyedSceneLeavesNoRequestOrListenerBehind) {
  auto other = std::make_unique<AskScene>();
  ASSERT_EQ(other->Create(kSceneCoupon, 0), 1);
  other->Show(1, 0);
  Advance(250);
  other->Update();
  GLButtonImage* b = other->ButtonOf(kAsk);
  other->OnTouchDown(0, b->m_left + 1, b->m_top + 1);
  other->OnTouchUp(0, b->m_left + 1, b->m_top + 1);
  ASSERT_EQ(RequestRegistry::Count(other.get()), 1);
  other.reset();
  // Its reply and its pushes find nobody, and nothing crashes.
  Packet reply = Reply(VX_PROTOCOL_SERVICE, 1);
  sessions[0]->Answer(reply);
  Packet push = Reply(VX_PROTOCOL_TOURNAMENT_TABLE, 1);
  logic->ProcessPacket(&push);
  EXPECT_EQ(scene.pushes.size(), 1u);  // the fixture's own scene still listens
}

TEST_F(SceneKitTest, AQuestionReachesItsTypedHandlerAndNothingOfADestroyedScene) {
  scene.AskYesOnly();
  ASSERT_TRUE(notices.AnswerLast(false));
  EXPECT_EQ(scene.confirmed, 0) << "a declined question runs no yes-handler";
  scene.AskYesOnly();
  ASSERT_TRUE(notices.AnswerLast(true));
  EXPECT_EQ(scene.confirmed, 1);
  scene.AskEveryAnswer();
  notices.AnswerLast(false);
  scene.AskEveryAnswer();
  notices.AnswerLast(true);
  EXPECT_EQ(scene.every_answer, (std::vector<bool>{false, true}));
  EXPECT_EQ(notices.confirms.size(), 4u);
  // The box outlives the scene that asked: its answer reaches nobody.
  auto other = std::make_unique<AskScene>();
  other->AskYesOnly();
  other.reset();
  EXPECT_TRUE(notices.AnswerLast(true));
}

// A grid: three columns of two rows, the last row one cell short.
enum { kCells = 1 };
// Inside the popup area of the row it borrows, so a tap the grid leaves closes nothing.
constexpr GridShape kFive{300, 200, 3, 2, 50, 40, 60, 50, 5};
constexpr SceneWidget kGridLayout[] = {Grid(kCells, kFive), Close("btn_close_b.png", 940, 140)};

class GridScene : public GameScene {
 public:
  GridScene() : GameScene(kSceneCoupon, kGridLayout) {}
  std::vector<int> taps;

 protected:
  void OnCellClick(int grid, int cell) override { taps.push_back(grid == kCells ? cell : -100); }
};

TEST(GridShapeTest, ACellCoversItsLeftAndTopEdgesButNotItsRightAndBottom) {
  struct Case {
    int x, y, cell;
  } cases[] = {{300, 200, 0}, {349, 239, 0}, {350, 200, -1}, {300, 240, -1}, {360, 200, 1}, {420, 239, 2},
               {360, 250, 4}, {420, 250, -1} /* the missing sixth */, {299, 200, -1}, {300, 199, -1}};
  for (const Case& c : cases) EXPECT_EQ(kFive.CellAt(c.x, c.y), c.cell) << c.x << "," << c.y;
  EXPECT_EQ(kFive.Right(), 470);
  EXPECT_EQ(kFive.Bottom(), 290);
}

TEST_F(SceneKitTest, AGridTakesTapsOnItsCellsOnceTheSceneHasOpened) {
  GridScene grid;
  ASSERT_EQ(grid.Create(kSceneCoupon, 0), 1);
  ASSERT_NE(grid.GridOf(kCells), nullptr);
  grid.Show(1, 0);
  EXPECT_EQ(grid.OnTouchUp(0, 310, 210), 0) << "during the fade-in a tap is not the grid's";
  Advance(250);
  grid.Update();
  const int sounds = ClickSounds();
  EXPECT_EQ(grid.OnTouchUp(0, 370, 260), 1);
  EXPECT_EQ(grid.OnTouchUp(0, 355, 210), 0) << "between two cells";
  EXPECT_EQ(grid.taps, std::vector<int>{4});
  EXPECT_EQ(ClickSounds(), sounds) << "the scene decides whether a tap sounds";
  grid.Close();
  EXPECT_EQ(grid.OnTouchUp(0, 310, 210), 0) << "a fading scene's grid takes nothing";
  EXPECT_EQ(grid.taps.size(), 1u);
}

TEST_F(SceneKitTest, ATextRowHoldsWhatTheSceneSetsAndMakesNoControl) {
  static constexpr float kInk[4] = {1, 1, 1, 1};
  static constexpr SceneWidget kTexts[] = {Text(7, 640, 300, 24, 0, kInk), Close("btn_close_b.png", 940, 140)};
  GameScene texts(kSceneCoupon, kTexts);
  ASSERT_EQ(texts.Create(kSceneCoupon, 0), 1);
  EXPECT_EQ(texts.WidgetCount(), 1) << "the close button alone";
  EXPECT_EQ(texts.TextOf(7), "");
  texts.SetText(7, "2,000");
  texts.SetText(8, "no such row");
  EXPECT_EQ(texts.TextOf(7), "2,000");
  EXPECT_EQ(texts.TextOf(8), "");
  int visited = 0;
  texts.VisitControls([&](const SceneWidget& row, ZBEventCtrl&) {
    ++visited;
    EXPECT_EQ(row.kind, SceneWidgetKind::kClose);
  });
  EXPECT_EQ(visited, 1);
}

}  // namespace
}  // namespace scene_test
