/*
 * Drives the notification layer's boxes, banners and effects with a fake tick source, so every
 * timing can be stepped to the millisecond. The fixture puts recording sound, scene and platform
 * hooks into the game logic singleton and uses one GameNotifyHooks object as both the notify and
 * the notices hook. Each test queues records, then calls Step to advance the clock and run Update,
 * and presses buttons through OnTouchDown and OnTouchUp at their hit-rect centres. Callbacks
 * report through their context pointer, so each test checks how often and with what value a box
 * answered. The last tests check a reward flight's keys and life and each box type's layout
 * rectangles.
 */
#include "media/GameNotify.h"
#include "media/RewardFlight.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/GameLogic.h"
#include "app/GameSharedData.h"
#include "app/VXSceneIds.h"
#include "app/LanguageMessages.h"
#include "framework/Clock.h"
#include "framework/StringUtil.h"
#include "media/GameNotifyHooks.h"
#include "unit/app/GameLogicFixture.h"

namespace {

using testing_support::RecordingMode;
using testing_support::RecordingSound;

// The clock starts a little before the 32-bit wrap, so every interval below crosses it.
constexpr uint32_t kStart = 0xFFFFFF00u;
// Only 256 ms of ticks remain between kStart and the unsigned wrap to zero. SetUp rewinds the tick
// here, so every test meets the wrap at the same point.
std::atomic<uint32_t> g_now{kStart};
// The tick source handed to SetTickSource; it reads the atomic, so any thread sees the value the
// main thread last stepped to.
uint32_t Now() { return g_now.load(); }

// IsSceneShown is true only for the id stored in shown (-1 matches none). Show and Hide calls are
// kept as text such as "Show(11,3)", so tests compare whole call sequences.
struct Scenes : ISceneHooks {
  bool IsSceneShown(int id) override { return id == shown; }
  void ShowScene(int id, int param) override { calls.push_back("Show(" + std::to_string(id) + "," + std::to_string(param) + ")"); }
  void HideScene(int id) override { calls.push_back("Hide(" + std::to_string(id) + ")"); }
  int shown = -1;
  std::vector<std::string> calls;
};

// Keeps only the command and its first option from each call, and reports 1 for every call.
struct Platform : IPlatformHooks {
  int Execute(int command, int option1, int, const char*, const char*, int) override {
    commands.push_back({command, option1});
    return 1;
  }
  std::vector<std::pair<int, int>> commands;
};

// Results handed to a box's callback.
struct Results {
  // One entry per callback run, so a test can check both the result and that the callback ran
  // exactly once.
  std::vector<int> got;
  // The context must point at a live Results until the box has fully closed, since the callback
  // runs only at the end of the closing transition.
  static void Record(void* context, int result) { static_cast<Results*>(context)->got.push_back(result); }
};

class GameNotifyTest : public ::testing::Test {
 protected:
  // The fake clock is set before anything reads time, and the language messages are loaded before
  // boxes format their text. m_sound_on starts at 1 so sound tests begin with effects enabled.
  void SetUp() override {
    g_now = kStart;
    SetTickSource(&Now);
    InitLanguageMessages(kLanguageEditionThai);
    logic = GameLogic::Instance();
    GameHooks h;
    h.sound = &sound;
    h.scenes = &scenes;
    h.platform = &platform;
    h.notify = &layer;
    h.notices = &layer;
    logic->SetHooks(h);
    GameSharedData::Instance()->m_sound_on = 1;
    notify = GameNotify::Instance();
    notify->Initialize();
  }
  // Destroys the layer before the logic it hooks into, then detaches the fake clock.
  void TearDown() override {
    GameNotify::DestroyInstance();
    GameLogic::DestroyInstance();
    SetTickSource(nullptr);
  }

  // Advances the fake clock and runs one frame step.
  void Step(uint32_t ms) {
    // Step(0) still runs Update, which is how tests move queued records into their slots without
    // time passing.
    g_now += ms;
    notify->Update();
  }
  // Integer centre of the hit rect, so a click lands inside even a small button.
  static void Centre(const GLButton& b, int* x, int* y) {
    const GLButton::Rect r = b.GetHitRect();
    *x = (r.left + r.right) / 2;
    *y = (r.top + r.bottom) / 2;
  }
  void Click(const GLButton& b) {
    int x, y;
    Centre(b, &x, &y);
    Tap(x, y);
  }
  // Always finger 0, pressed and released at the same point.
  void Tap(int x, int y) {
    notify->OnTouchDown(0, x, y);
    notify->OnTouchUp(0, x, y);
  }
  // Queues a box with a recording callback and opens it.
  void OpenBox(int type, Results* results, int two_buttons = 0, int auto_close = 0) {
    // QueueBox takes the record; the refusal test shows that records it refuses are freed as well.
    NotifyRecord* r = new NotifyRecord();
    r->type = type;
    r->two_buttons = two_buttons;
    r->auto_close = auto_close;
    CopyFixedText(r->title, sizeof(r->title), "title");
    CopyFixedText(r->message, sizeof(r->message), "message");
    r->callback = &Results::Record;
    r->context = results;
    // An ASSERT in a void helper returns from OpenBox only, and the calling test goes on.
    ASSERT_EQ(notify->QueueBox(r), 1);
    Step(0);
    ASSERT_EQ(notify->BoxState(), GameNotify::kOpen);
  }

  GameLogic* logic = nullptr;
  GameNotify* notify = nullptr;
  RecordingSound sound;
  Scenes scenes;
  Platform platform;
  GameNotifyHooks layer;
};

// Trace: the click at kStart+40 starts a 250 ms close. At +249 ms the state is still closing and
// no callback has run. At +250 the box is gone and the left button's result 1 has arrived once;
// this interval crosses the wrap.
TEST_F(GameNotifyTest, ButtonClosesTheBoxOver250msThenTheCallbackRunsOnce) {
  Results results;
  OpenBox(2, &results);
  Step(40);
  Click(notify->m_left_button);
  EXPECT_EQ(notify->BoxState(), GameNotify::kClosing);
  Step(249);
  EXPECT_EQ(notify->BoxState(), GameNotify::kClosing);
  EXPECT_TRUE(results.got.empty());
  Step(1);
  EXPECT_EQ(notify->BoxState(), GameNotify::kNone);
  EXPECT_EQ(results.got, std::vector<int>{1});
}

// Progress rises linearly over 250 ms (125 ms gives 0.5) and stays at 1.0 afterwards, even at
// g_now + 5000, which has wrapped past zero.
TEST_F(GameNotifyTest, TransitionProgressRunsOver250msAcrossTheClockWrap) {
  Results results;
  OpenBox(0, &results);
  EXPECT_FLOAT_EQ(notify->BoxProgress(g_now), 0.0f);
  EXPECT_FLOAT_EQ(notify->BoxProgress(g_now + 125), 0.5f);
  EXPECT_FLOAT_EQ(notify->BoxProgress(g_now + 250), 1.0f);
  EXPECT_FLOAT_EQ(notify->BoxProgress(g_now + 5000), 1.0f);
}

// The second record waits in the queue through 500 ms of an open box and 249 ms of closing. On the
// 250th ms, one Update both delivers the first box's 0 and opens the second.
TEST_F(GameNotifyTest, SecondQueuedBoxOpensOnlyOnceTheFirstHasFullyClosed) {
  Results first, second;
  OpenBox(6, &first);
  NotifyRecord* r = new NotifyRecord();
  r->type = 0;
  CopyFixedText(r->title, sizeof(r->title), "second");
  r->callback = &Results::Record;
  r->context = &second;
  ASSERT_EQ(notify->QueueBox(r), 1);
  Step(500);
  EXPECT_EQ(notify->QueuedBoxes(), 1);
  ASSERT_EQ(notify->CloseCurrent(), 1);
  Step(249);
  EXPECT_EQ(notify->QueuedBoxes(), 1);
  EXPECT_STREQ(notify->CurrentBox().title, "title");
  Step(1);
  EXPECT_EQ(first.got, std::vector<int>{0});
  EXPECT_EQ(notify->BoxState(), GameNotify::kOpen);
  EXPECT_STREQ(notify->CurrentBox().title, "second");
  EXPECT_EQ(notify->QueuedBoxes(), 0);
}

// With auto_close 3000 the box is still open 3250 ms after opening and starts closing at 3251, so
// the wait counts from the opening plus its 250 ms transition. The callback gets 0.
TEST_F(GameNotifyTest, AutoCloseStartsAutoClosePlus250msAfterOpening) {
  Results results;
  OpenBox(1, &results, 0, 3000);
  Step(3250);
  EXPECT_EQ(notify->BoxState(), GameNotify::kOpen);
  Step(1);
  EXPECT_EQ(notify->BoxState(), GameNotify::kClosing);
  Step(250);
  EXPECT_EQ(notify->BoxState(), GameNotify::kNone);
  EXPECT_EQ(results.got, std::vector<int>{0});
}

// Taps at 0 and at 250 ms after opening are ignored; the one at 251 closes the box. The last five
// cases tap at 1000 ms and differ only in whether the point lies inside that box type's frame.
TEST_F(GameNotifyTest, TapOutsideTheFrameClosesOnlyAfter250ms) {
  struct Case {
    int type;
    uint32_t after;
    int x, y;
    bool closes;
  };
  const Case cases[] = {
      {0, 0, 50, 50, false},    {0, 250, 50, 50, false},  {0, 251, 50, 50, true},
      {0, 1000, 640, 360, false},  // inside the large frame
      {1, 1000, 300, 360, true},   // left of the small frame
      {1, 1000, 600, 400, false},  {3, 1000, 1000, 300, true}, {3, 1000, 330, 70, false},
  };
  // Every case ends with the box fully gone, so the next OpenBox finds an empty slot. The callback
  // gets 0 whether a tap or CloseCurrent started the close.
  for (const Case& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type) + " after " + std::to_string(c.after) + " at " +
                 std::to_string(c.x) + "," + std::to_string(c.y));
    Results results;
    OpenBox(c.type, &results);
    Step(c.after);
    Tap(c.x, c.y);
    EXPECT_EQ(notify->BoxState(), c.closes ? GameNotify::kClosing : GameNotify::kOpen);
    notify->CloseCurrent();
    Step(250);
    ASSERT_EQ(notify->BoxState(), GameNotify::kNone);
    EXPECT_EQ(results.got, std::vector<int>{0});
  }
}

TEST_F(GameNotifyTest, EachButtonGivesItsResult) {
  struct Case {
    const char* name;
    int type, two_buttons;
    // A pointer to a member, so one table can name any of the layer's buttons.
    GLButtonImage GameNotify::*button;
    int result;
  };
  const Case cases[] = {
      {"left of a confirmation", 0, 1, &GameNotify::m_left_button, 1},
      {"right of a confirmation", 0, 1, &GameNotify::m_right_button, 0},
      {"close of a confirmation", 0, 1, &GameNotify::m_close_button, 0},
      {"close of a message", 0, 0, &GameNotify::m_close_button, 0},
      {"OK of an error", 6, 0, &GameNotify::m_left_button, 1},
      {"OK of a reward", 5, 0, &GameNotify::m_left_button, 1},
      {"scene button", 8, 0, &GameNotify::m_scene_button, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Results results;
    OpenBox(c.type, &results, c.two_buttons);
    Step(600);  // past the buttons' click interval
    // Applies that member pointer to the current layer instance.
    GLButtonImage& b = notify->*c.button;
    ASSERT_FALSE(b.m_hidden);
    Click(b);
    Step(250);
    EXPECT_EQ(results.got, std::vector<int>{c.result});
  }
  // The scene button says "buy chips": the shop on its chips page (the mini-game opens
  // the same shop on its items page).
  EXPECT_EQ(scenes.calls, std::vector<std::string>{"Show(" + std::to_string(kSceneShop) + "," +
                                                   std::to_string(kShopPageChips) + ")"});
  // Also pins the numeric values of kSceneShop and kShopPageChips, so renumbering either one fails
  // this line.
  EXPECT_EQ(scenes.calls[0], "Show(14,1)");
}

// Types 4 and 5 prepare a hidden confirm button whose event still closes the box with result 2.
// Each event sends platform command 17, whose first option is 0 for type 4 and 1 for type 5, in
// that order.
TEST_F(GameNotifyTest, ConfirmGivesTwoAndSharesTheRewardBoxes) {
  for (int type : {4, 5}) {
    Results results;
    OpenBox(type, &results);
    EXPECT_TRUE(notify->m_confirm_button.m_hidden);  // prepared, not shown
    // The confirm label starts 50 pixels right of its frame's left edge.
    EXPECT_EQ(notify->m_confirm_button.GetLabelRect().left, notify->m_confirm_button.GetFrameRect().left + 50);
    notify->OnEvent(&notify->m_confirm_button);
    Step(250);
    EXPECT_EQ(results.got, std::vector<int>{2});
  }
  const std::vector<std::pair<int, int>> shares = {{17, 0}, {17, 1}};
  EXPECT_EQ(platform.commands, shares);
}

// The first click at 600 ms starts closing with result 1. The double click, the right button,
// CloseCurrent, the outside tap and the close button all come during that close. 10 + 100 + 140 ms
// make the full 250 ms, and the extra 1000 ms would catch a late second callback.
TEST_F(GameNotifyTest, CallbackRunsExactlyOnceWhateverElseTriesToCloseTheBox) {
  Results results;
  OpenBox(0, &results, 1);
  Step(600);
  Click(notify->m_left_button);
  Step(10);
  Click(notify->m_left_button);          // a double click
  notify->OnEvent(&notify->m_right_button);  // a second button reaching the receiver
  notify->CloseCurrent();
  Tap(20, 20);  // outside the frame
  Step(100);
  Click(notify->m_close_button);
  Step(140);
  EXPECT_EQ(notify->BoxState(), GameNotify::kNone);
  Step(1000);
  EXPECT_EQ(results.got, std::vector<int>{1});  // the first click's result, once
}

// A callback that queues the next box: it runs once and the new box opens at once.
struct Chain {
  // The layer the callback queues its box on.
  GameNotify* notify;
  int runs = 0;
  // Runs from inside the layer's Update, and the test expects the box it pushes to be open once
  // that same Step returns.
  static void Next(void* context, int) {
    Chain* c = static_cast<Chain*>(context);
    ++c->runs;
    c->notify->PushBox("next", 6, "queued by the callback", 0, 0);
  }
};

TEST_F(GameNotifyTest, CallbackMayQueueTheNextBox) {
  Chain chain{notify};
  notify->PushBox("first", 0, "text", 1, 0, &Chain::Next, &chain);
  Step(0);
  notify->CloseCurrent();
  Step(250);
  // The chained box was pushed without a callback, so closing it leaves runs at 1.
  EXPECT_EQ(chain.runs, 1);
  EXPECT_EQ(notify->BoxState(), GameNotify::kOpen);
  EXPECT_STREQ(notify->CurrentBox().title, "next");
  notify->CloseCurrent();
  Step(250);
  EXPECT_EQ(chain.runs, 1);
}

// Box types 9 and -1, banner kind 5, PushBox type 12 and banner kind -3 are all refused, and
// LiveCount shows each refused record freed.
TEST_F(GameNotifyTest, RefusedRecordsAreFreedAndQueuedOnesGoWithTheLayer) {
  const int before = NotifyRecord::LiveCount();
  auto record = [](int type) {
    NotifyRecord* r = new NotifyRecord();
    r->type = type;
    return r;
  };
  EXPECT_EQ(notify->QueueBox(record(9)), 0);
  EXPECT_EQ(notify->QueueBox(record(-1)), 0);
  EXPECT_EQ(notify->QueueBanner(record(5)), 0);
  EXPECT_EQ(notify->PushBox("t", 12, "m", 0, 0), 0);
  EXPECT_EQ(notify->PushBanner(-3, "t", "", 3000), 0);
  EXPECT_EQ(NotifyRecord::LiveCount(), before);
  EXPECT_EQ(notify->QueuedBoxes(), 0);
  EXPECT_EQ(notify->QueuedBanners(), 0);

  EXPECT_EQ(notify->QueueBox(record(8)), 1);
  EXPECT_EQ(notify->QueueBox(record(0)), 1);
  EXPECT_EQ(notify->QueueBanner(record(4)), 1);
  EXPECT_EQ(NotifyRecord::LiveCount(), before + 3);
  // Two queued records are freed as their contents enter the slots, which leaves before + 3 - 2 =
  // before + 1.
  Step(0);  // one box and the banner move into their slots
  EXPECT_EQ(NotifyRecord::LiveCount(), before + 1);
  // The baseline already held the layer's two slot records. Destroying it frees those and the one
  // still queued: before + 1 - 3 = before - 2.
  GameNotify::DestroyInstance();
  // Everything queued went with the layer, and so did its own two current slots.
  EXPECT_EQ(NotifyRecord::LiveCount(), before - 2);
  // A fresh instance for the notify pointer and for TearDown's DestroyInstance.
  notify = GameNotify::Instance();
}

// Four threads each push 150 boxes of types 0 to 8 and 150 banners of kinds 0 to 4, 600 of each in
// all. The main thread shows and closes one item per 250 ms step. Every box callback must run
// exactly once, and every uniquely titled banner must reach the banner slot.
TEST_F(GameNotifyTest, WorkersFillTheQueuesWhileTheMainThreadShowsThem) {
  constexpr int kThreads = 4, kEach = 150;
  std::vector<std::atomic<int>> runs(kThreads * kEach);
  struct Ctx {
    std::atomic<int>* counter;
  };
  std::vector<Ctx> contexts(runs.size());
  for (size_t i = 0; i < runs.size(); ++i) contexts[i].counter = &runs[i];
  // Captures nothing, so it converts to the plain function pointer that PushBox expects.
  auto callback = [](void* c, int) { static_cast<Ctx*>(c)->counter->fetch_add(1); };
  std::atomic<int> done{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    // Captures t by value because the loop variable changes; everything else is shared by
    // reference.
    workers.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        notify->PushBox("worker", i % 9, "box", 0, 0, callback, &contexts[t * kEach + i]);
        notify->PushBanner(i % 5, ("banner " + std::to_string(t * kEach + i)).c_str(), "", 10);
        if (i % 50 == 0) notify->ShowCelebration(i, 1);  // its burst is made on the main thread
      }
      done.fetch_add(1);
    });
  }
  std::set<std::string> banners;
  // Show and close everything on this thread until the workers are done and the
  // queues are empty. The bound on the steps counts only steps taken after the workers
  // are done: on a loaded machine they may start late, and this thread must not give up
  // while they are still pushing.
  for (int guard = 0; guard < 100000;) {
    // Titles are unique, so the set's size counts the distinct banners that reached the slot.
    if (notify->BannerState() != GameNotify::kNone) banners.insert(notify->CurrentBanner().title);
    notify->CloseCurrent();  // the box first, else the banner
    Step(250);
    if (done.load() < kThreads) {
      std::this_thread::yield();
      continue;
    }
    ++guard;
    if (notify->QueuedBoxes() == 0 && notify->QueuedBanners() == 0 && notify->BoxState() == GameNotify::kNone &&
        notify->BannerState() == GameNotify::kNone)
      break;
  }
  // The workers have all finished pushing by this point; join only reclaims the threads.
  for (std::thread& w : workers) w.join();
  for (size_t i = 0; i < runs.size(); ++i) ASSERT_EQ(runs[i].load(), 1) << "box " << i;
  EXPECT_EQ(banners.size(), static_cast<size_t>(kThreads * kEach));
}

// While m_sound_on is 0, neither the banner nor the type-0 box records a sound. With it on, types
// 6 and 8 record effect 4 when they open, type 2 records 25, and a banner records 4.
TEST_F(GameNotifyTest, NoticeSoundsFollowTheEffectsSetting) {
  GameSharedData::Instance()->m_sound_on = 0;
  notify->PushBanner(0, "banner", "", 3000);
  notify->PushBox("box", 0, "text", 0, 0);
  Step(0);
  EXPECT_TRUE(sound.effects.empty());

  GameSharedData::Instance()->m_sound_on = 1;
  notify->CloseCurrent();
  notify->PushBox("box", 6, "text", 0, 0);
  notify->PushBox("box", 8, "text", 0, 0);
  notify->PushBox("box", 2, "text", 0, 0);
  // After 3300 ms: the silent box closed at 250 and type 6 opened. The silent banner, timed at
  // 3000 ms, passed its 3250 ms opening-plus-duration and began closing.
  Step(3300);  // the silent box has closed (type 6 opens), the silent banner starts closing
  EXPECT_EQ(sound.effects, std::vector<int>{4});
  Step(250);
  notify->CloseCurrent();
  Step(250);  // type 8 opens
  notify->CloseCurrent();
  Step(250);  // type 2 opens
  EXPECT_EQ(sound.effects, (std::vector<int>{4, 4, 25}));
  notify->PushBanner(1, "banner", "", 3000);
  Step(0);
  EXPECT_EQ(sound.effects, (std::vector<int>{4, 4, 25, 4}));
}

// Kind 5 is refused. Accepted banners open in the order they were pushed. Each stays open for 3250
// ms (its 3000 ms plus the 250 ms opening), closes at 3251, and lets the next one open 250 ms
// later.
TEST_F(GameNotifyTest, BannerKindsQueueTimesOutAndNamesTheSender) {
  EXPECT_EQ(notify->PushBanner(5, "refused", "", 3000), 0);
  ASSERT_EQ(notify->PushBanner(2, "mail", "", 3000), 1);
  ASSERT_EQ(notify->PushBanner(3, "friend", "Somchai", 3000), 1);
  Step(0);
  EXPECT_EQ(notify->BannerState(), GameNotify::kOpen);
  EXPECT_STREQ(notify->CurrentBanner().sender, "Tolvan");
  // An exact comparison: 125 of 250 ms must give 0.5 with no rounding.
  EXPECT_EQ(notify->BannerProgress(g_now + 125), 0.5f);
  Step(3250);
  EXPECT_EQ(notify->BannerState(), GameNotify::kOpen);
  Step(1);
  EXPECT_EQ(notify->BannerState(), GameNotify::kClosing);
  Step(250);
  EXPECT_EQ(notify->BannerState(), GameNotify::kOpen);
  EXPECT_STREQ(notify->CurrentBanner().title, "friend");
  EXPECT_STREQ(notify->CurrentBanner().sender, "Somchai");
}

// The own turn at the table clears the banner off the top seat; an open box stays.
TEST_F(GameNotifyTest, OwnTurnClosesTheBannerButNotTheBox) {
  // OnOwnTurn closes only the banner, and the queued mail banner takes its place after 250 ms. Two
  // more calls in a row close that banner once. The box stays open throughout, and its callback
  // never runs.
  Results results;
  OpenBox(2, &results);
  ASSERT_EQ(notify->PushBanner(1, "invite", "", 3000), 1);
  ASSERT_EQ(notify->PushBanner(2, "mail", "", 3000), 1);
  Step(0);
  ASSERT_EQ(notify->BannerState(), GameNotify::kOpen);
  layer.OnOwnTurn();
  EXPECT_EQ(notify->BoxState(), GameNotify::kOpen);
  EXPECT_EQ(notify->BannerState(), GameNotify::kClosing);
  Step(250);
  EXPECT_EQ(notify->BannerState(), GameNotify::kOpen) << "the queued banner follows";
  EXPECT_STREQ(notify->CurrentBanner().title, "mail");
  EXPECT_TRUE(results.got.empty());
  Step(10);
  layer.OnOwnTurn();
  layer.OnOwnTurn();
  Step(250);
  EXPECT_EQ(notify->BannerState(), GameNotify::kNone);
  EXPECT_EQ(notify->BoxState(), GameNotify::kOpen);
}

TEST_F(GameNotifyTest, BannerTapClosesItAndInTheLobbyOpensTheFriendPage) {
  // The same banner tap is tried in play mode and in lobby mode.
  RecordingMode lobby(GameMode::kModeLobby, "lobby"), play(GameMode::kModePlay, "play");
  struct Case {
    GameMode* mode;
    int kind;
    int result;
    std::vector<std::string> scene_calls;
  };
  const Case cases[] = {
      {&play, 1, 1, {}},
      {&lobby, 0, 0, {}},
      {&lobby, 1, 0, {"Hide(19)", "Show(11,3)"}},
      {&lobby, 2, 0, {"Hide(19)", "Show(11,2)"}},
      {&lobby, 3, 0, {"Hide(19)", "Show(11,0)"}},
      {&lobby, 4, 0, {"Hide(19)", "Show(11,0)"}},
  };
  // Scene 19 is reported as shown for every case.
  scenes.shown = 19;
  for (const Case& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind) + " in mode " + std::to_string(c.mode->mode_id));
    logic->m_mode_current = c.mode;
    scenes.calls.clear();
    sound.effects.clear();
    notify->PushBanner(c.kind, "banner", "", 3000);
    Step(0);
    // y 150 lies below the banner, so the tap is not taken and the banner stays. y 40 is on it.
    // Every case records sound 4 on opening and 2 on the tap. Only lobby taps on kinds 1 to 4 hide
    // scene 19 and show scene 11 with a page that depends on the kind.
    EXPECT_EQ(notify->OnTouchUp(0, 640, 150), 0);  // below the banner: not taken
    EXPECT_EQ(notify->BannerState(), GameNotify::kOpen);
    EXPECT_EQ(notify->OnTouchUp(0, 640, 40), c.result);
    EXPECT_EQ(notify->BannerState(), GameNotify::kClosing);
    EXPECT_EQ(sound.effects, (std::vector<int>{4, 2}));
    EXPECT_EQ(scenes.calls, c.scene_calls);
    Step(250);
    EXPECT_EQ(notify->BannerState(), GameNotify::kNone);
  }
  // Cleared before the local modes go out of scope.
  logic->m_mode_current = nullptr;
}

TEST_F(GameNotifyTest, OpenBoxKeepsEveryPointerEventFromTheMode) {
  RecordingMode mode(GameMode::kModeLobby, "lobby");
  // Set so that, with nothing open, the logic passes presses to the mode, as the first check
  // confirms.
  mode.created = mode.init_processed = 1;
  mode.view_state = 1;
  logic->m_mode_started = 1;
  logic->m_mode_current = &mode;

  logic->OnPointerDown(0, 100, 100);
  EXPECT_EQ(mode.Count("Down(0,100,100)"), 1);  // nothing open: the mode gets it

  notify->PushBox("box", 0, "text", 1, 0);
  Step(0);
  mode.calls.clear();
  logic->OnPointerDown(0, 100, 100);
  logic->OnPointerMove(110, 110);
  logic->OnPointerWheel(40, 110, 110);
  // Down, move, wheel and an up inside the frame all stay with the open box.
  logic->OnPointerUp(0, 640, 360);
  // 300 ms puts the next tap past the 250 ms guard, so the outside tap closes the box.
  Step(300);
  logic->OnPointerDown(0, 20, 20);
  logic->OnPointerUp(0, 20, 20);  // closes it (outside), still not the mode's
  EXPECT_EQ(notify->BoxState(), GameNotify::kClosing);
  logic->OnPointerDown(0, 100, 100);  // while it fades out
  EXPECT_TRUE(mode.calls.empty());
  // After the fade has ended, the mode gets presses again.
  Step(250);
  logic->OnPointerDown(0, 100, 100);
  EXPECT_EQ(mode.Count("Down(0,100,100)"), 1);
  logic->m_mode_current = nullptr;
}

TEST_F(GameNotifyTest, BackKeyClosesAnOpenBoxButLeavesBannersToTheMode) {
  Results results;
  OpenBox(2, &results);
  // Closes the box with result 0 and reports the key taken. With only a banner open it reports 0
  // and leaves the banner.
  EXPECT_EQ(layer.OnBackKey(), 1);
  Step(250);
  EXPECT_EQ(results.got, std::vector<int>{0});
  notify->PushBanner(0, "banner", "", 3000);
  Step(0);
  EXPECT_EQ(layer.OnBackKey(), 0);
  EXPECT_EQ(notify->BannerState(), GameNotify::kOpen);
}

TEST_F(GameNotifyTest, QuitConfirmationAsksThePlatformOnlyForTheFirstButton) {
  for (bool accept : {false, true}) {
    // A two-button, dimmed box with language message 5. Rejecting sends nothing; accepting sends
    // platform command 3 once, so the list holds a single pair.
    notify->PushConfirm();
    Step(0);
    ASSERT_EQ(notify->BoxState(), GameNotify::kOpen);
    EXPECT_EQ(notify->CurrentBox().two_buttons, 1);
    EXPECT_NE(notify->CurrentBox().dim, 0);
    EXPECT_STREQ(notify->CurrentBox().message, LangMessage(5));
    Step(600);
    Click(accept ? notify->m_left_button : notify->m_right_button);
    Step(250);
  }
  EXPECT_EQ(platform.commands, (std::vector<std::pair<int, int>>{{3, 0}}));
}

TEST_F(GameNotifyTest, ConfirmationFromAModeAnswersOneForOkAndZeroOtherwise) {
  struct Case {
    const char* name;
    GLButtonImage GameNotify::*button;  // null: the back key
    int result;
  };
  const Case cases[] = {
      {"OK", &GameNotify::m_left_button, 1},
      {"cancel", &GameNotify::m_right_button, 0},
      {"close", &GameNotify::m_close_button, 0},
      {"back key", nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Results results;
    // Every way of closing except OK answers 0, the back key included.
    layer.PushConfirmBox("Tolvan", "leave?", &Results::Record, &results);
    Step(600);
    ASSERT_EQ(notify->BoxState(), GameNotify::kOpen);
    EXPECT_STREQ(notify->CurrentBox().message, "leave?");
    if (c.button) {
      Click(notify->*c.button);
    } else {
      EXPECT_EQ(layer.OnBackKey(), 1);
    }
    Step(250);
    EXPECT_EQ(results.got, std::vector<int>{c.result});
  }
}

TEST_F(GameNotifyTest, GlobalNoticesBecomeBoxesAndACelebration) {
  // The error code becomes a type-1 box whose message formats language message 49 with 12.
  layer.ShowErrorCode(12);
  Step(0);
  EXPECT_EQ(notify->BoxType(), 1);
  EXPECT_STREQ(notify->CurrentBox().message, FormatString(LangMessage(49), 12).c_str());
  notify->CloseCurrent();
  Step(250);

  layer.ShowPrize(5, 0, 2, 1500000);
  // ShowPrize makes no burst until its type-4 box opens in the next Update. The amount 1500000 is
  // printed with thousands separators.
  EXPECT_EQ(notify->EffectCount(), 0);  // the burst waits for its box
  Step(0);
  EXPECT_EQ(notify->BoxType(), 4);
  EXPECT_EQ(notify->CurrentBox().number, 2);
  EXPECT_STREQ(notify->CurrentBox().message, FormatString(LangMessage(44), 2, "1,500,000", 5).c_str());
  EXPECT_EQ(notify->EffectCount(), 1);
  notify->CloseCurrent();
  Step(250);

  layer.ShowCelebration(9, 3);
  Step(0);
  EXPECT_EQ(notify->BoxType(), 7);
  // Celebration 9 is shown as 10 (the first argument plus one) in a type-7 box. The prize burst is
  // still alive, so two effects are counted until both have run out within 2000 ms.
  EXPECT_STREQ(notify->CurrentBox().message, FormatString(LangMessage(42), 10, 3).c_str());
  EXPECT_EQ(notify->EffectCount(), 2);
  Step(2000);  // the bursts have run their course and are purged
  EXPECT_EQ(notify->EffectCount(), 0);
}

}  // namespace

// A reward's flight: the path of its keys, and flights queued one after the other each
// living out its own time (a later one is not taken for finished before it starts).
TEST(RewardFlightPath, GrowsAtTheCentreThenFliesOffTurningAndVanishes) {
  // Key 0 sits at the centre, (640, 360), at scale 0.1. Key 2 is at 50 units and scale 1.5 with no
  // turn. Key 3 is at 100 units and has moved right and down, at half scale, taking the turn and
  // frame from the call. Key 4, at kEndUnits, is hidden.
  const AnimationKey start = RewardFlight::Key(0, 0, 180.0f);
  EXPECT_EQ(start.time, 0u);
  EXPECT_FLOAT_EQ(start.x, 640.0f);
  EXPECT_FLOAT_EQ(start.y, 360.0f);
  EXPECT_FLOAT_EQ(start.scale_x, 0.1f);
  EXPECT_EQ(start.visible, 1);
  const AnimationKey held = RewardFlight::Key(2, 0, 180.0f);
  EXPECT_EQ(held.time, 50u);
  EXPECT_FLOAT_EQ(held.scale_x, 1.5f);
  EXPECT_FLOAT_EQ(held.rotation, 0.0f);
  const AnimationKey away = RewardFlight::Key(3, 3, -180.0f);
  EXPECT_EQ(away.time, 100u);
  EXPECT_FLOAT_EQ(away.x, 1257.93f);
  EXPECT_FLOAT_EQ(away.y, 493.89f);
  EXPECT_FLOAT_EQ(away.scale_x, 0.5f);
  EXPECT_FLOAT_EQ(away.rotation, -180.0f);
  EXPECT_EQ(away.frame, 3);
  const AnimationKey end = RewardFlight::Key(4, 0, 180.0f);
  EXPECT_EQ(end.time, RewardFlight::kEndUnits);
  EXPECT_EQ(end.visible, 0);
  // 110 units of 1/60 s come to 1833.3 ms, rounded up to 1834.
  EXPECT_EQ(RewardFlight::kLifeMs, 1834u);  // 110 units of 1/60 s
}

TEST_F(GameNotifyTest, RewardFlightsQueuedOneAfterTheOtherEachLiveTheirOwnTime) {
  // The second argument delays the second flight by 600 ms. The first vanishes at kLifeMs and the
  // second 600 ms later, both after the tick has wrapped.
  layer.ShowRewardFlight(0, 0);
  layer.ShowRewardFlight(1, 600);
  EXPECT_EQ(notify->EffectCount(), 2);
  Step(RewardFlight::kLifeMs - 1);
  EXPECT_EQ(notify->EffectCount(), 2);
  Step(1);
  EXPECT_EQ(notify->EffectCount(), 1) << "the first has flown";
  Step(599);
  EXPECT_EQ(notify->EffectCount(), 1);
  Step(1);
  EXPECT_EQ(notify->EffectCount(), 0);
}

TEST(RewardFlightLife, AFlightStartingLaterIsNotFinishedBeforeItStarts) {
  // Starts at tick 10000. At 9000, before its start, it is not finished, and it finishes on the
  // tick its life runs out.
  RewardFlight later(nullptr, 0, 10000);
  EXPECT_FALSE(later.Finished(9000));
  EXPECT_FALSE(later.Finished(10000 + RewardFlight::kLifeMs - 1));
  EXPECT_TRUE(later.Finished(10000 + RewardFlight::kLifeMs));
}

// Each box's message lies inside its frame and clear of the picture beside it (the
// error box's mascot, the level-up badge, the reward pictures); the opened box lays its
// text out in that area.
TEST(BoxLayout, MessageAreaIsInsideTheFrameAndClearOfThePicture) {
  // Runs over every box type, with one and two buttons. The text area must be non-empty and inside
  // the frame. Only types 1 to 5 and 7 have a picture, and the text must not overlap it.
  for (int type = 0; type < GameNotify::kBoxTypes; ++type) {
    for (bool two : {false, true}) {
      SCOPED_TRACE("type " + std::to_string(type) + (two ? " two buttons" : ""));
      const auto frame = GameNotify::BoxFrame(type);
      const auto text = GameNotify::BoxTextRect(type, two);
      const auto pic = GameNotify::BoxPictureRect(type);
      EXPECT_LT(text.left, text.right);
      EXPECT_LT(text.top, text.bottom);
      EXPECT_GE(text.left, frame.left);
      EXPECT_LE(text.right, frame.right);
      EXPECT_GE(text.top, frame.top);
      EXPECT_LE(text.bottom, frame.bottom);
      const bool has_picture = pic.right > pic.left;
      EXPECT_EQ(has_picture, type >= 1 && type <= 5 || type == 7);
      if (!has_picture) continue;
      // Strict comparisons, so rectangles that only share an edge do not count as overlapping.
      const bool overlap =
          text.left < pic.right && pic.left < text.right && text.top < pic.bottom && pic.top < text.bottom;
      EXPECT_FALSE(overlap) << "text (" << text.left << "," << text.top << ")-(" << text.right << "," << text.bottom
                            << ") picture (" << pic.left << "," << pic.top << ")-(" << pic.right << "," << pic.bottom
                            << ")";
    }
  }
}

TEST_F(GameNotifyTest, TheErrorBoxLaysItsTextOutRightOfTheMascot) {
  // An empty title and Thai text. A single Update with no time passing moves the box into its
  // slot.
  notify->PushBox("", 1, "มีข้อผิดพลาดเกิดขึ้น", 0, 0);
  notify->Update();
  ASSERT_EQ(notify->BoxType(), 1);
  const auto area = GameNotify::BoxTextRect(1, false);
  // The laid-out text starts at the type-1 area's left edge, right of the mascot, and ends at the
  // area's right edge.
  EXPECT_GE(notify->m_text.m_box.left, GameNotify::BoxPictureRect(1).right);
  EXPECT_EQ(notify->m_text.m_box.left, area.left);
  EXPECT_EQ(notify->m_text.m_box.right, area.right);
}
