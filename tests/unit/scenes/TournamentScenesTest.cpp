// The tournament scenes: the lists (sorting, a push that takes a card out and closes the
// gap, scrolling from the fourth card, the mission bars shared with the room list), the
// details popup's buttons and its register / cancel jobs (the fee check, one request at a
// time, the answer applied only when the main thread runs its after-frame work, the table
// entry a sit-and-go registration prepares), the details text, the prize table, the
// finished-tournament ranking's five-minute rule and the table popup's exit rule and
// advance text.
#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/GameAfterFrame.h"
#include "app/LanguageMessages.h"
#include "framework/StringUtil.h"
#include "modes/GameSceneLayer.h"
#include "net/messages/VXProtocolTable.h"
#include "net/messages/VXTableMessages.h"
#include "net/messages/VXTournamentMessages.h"
#include "net/messages/VXType_user_info.h"
#include "scenes/VXButton_tm.h"
#include "scenes/VXSItem_mission.h"
#include "scenes/VXSItem_prize.h"
#include "scenes/VXScene_game.h"
#include "scenes/VXScene_play_tournament.h"
#include "scenes/VXScene_prize_info.h"
#include "scenes/VXScene_tournament.h"
#include "scenes/VXScene_tournament_info.h"
#include "scenes/VXScene_tournament_ranking.h"
#include "unit/scenes/SceneTestSupport.h"

namespace scene_test {
namespace {

// Builds a tournament record with capacity 4 and the details flag set, so tests that leave both
// alone get entrants texts like "n / 4" and a details button that asks for text. In the cases
// below, kinds 0 and 1 are scheduled events and kinds 2 and 3 are sit-and-gos.
VXType_tournament_info Tour(int32_t id, int32_t kind, int32_t status, int64_t fee = 1000, int32_t start = 0) {
  VXType_tournament_info r;
  r.SetTournamentId(id);
  r.SetKind(kind);
  r.SetStatus(status);
  r.SetEntryFee(fee);
  r.SetStartTime(start);
  r.SetCapacity(4);
  r.SetDetailsFlag(1);
  return r;
}

// Lays out a list answer as a count followed by each record's raw bytes. read_pos is reset to 0 so
// the scene reads from the count rather than from the end of what was written.
Packet ListReply(const std::vector<VXType_tournament_info>& records) {
  Packet p(VX_PROTOCOL_TOURNAMENT_LIST);
  p.WriteInt32(static_cast<int32_t>(records.size()));
  for (const auto& r : records) p.WriteBytes(r.raw, VXType_tournament_info::kSize);
  p.read_pos = 0;
  return p;
}

// Builds a register or cancel answer through the message's own Write, so its layout matches what
// the scene reads back. Result 1 is an acceptance and 0 a refusal. Outcome 0 on a sit-and-go
// prepares the table entry.
Packet EntryReply(int32_t result, const VXType_tournament_info& record, int64_t chips, int32_t rubies = 3,
                  int32_t outcome = 0) {
  VXMsg_tournament_entry_reply m;
  m.result = result;
  m.outcome = outcome;
  m.chips = chips;
  m.rubies = rubies;
  m.record = record;
  Packet p(VX_PROTOCOL_TOURNAMENT_REGIST);
  m.Write(p);
  p.read_pos = 0;
  return p;
}

// A session whose waited request answers with `answer` and notes the thread and the
// busy flag during the wait.
class WaitSession : public ReplySession {
 public:
  using ReplySession::ReplySession;
  // Notes the calling thread and the busy flag while the wait is in progress, then loads the
  // canned answer into reply before handing over to the base class, which answers with it.
  int SendAndWait(Packet& p, uint32_t timeout, bool indicator) override {
    waited_on = std::this_thread::get_id();
    busy_while_waiting = busy;
    reply = answer;
    return ReplySession::SendAndWait(p, timeout, indicator);
  }
  // Persists across calls; each test sets it again before running the next worker job.
  Packet answer;
  std::thread::id waited_on;
  bool busy_while_waiting = false;
};

// These are globals because the scene source below is a captureless lambda turned into a function
// pointer by the unary plus, so it cannot capture the fixture. SetUp points them at the current
// fixture's scenes.
VXScene_tournament* g_list = nullptr;
VXScene_tournament_info* g_info = nullptr;
VXScene_prize_info* g_prize = nullptr;

class TournamentScenesTest : public SceneFixture {
 protected:
  // Session 0 is swapped for a WaitSession before going online, so every later request of the test
  // passes through it. The same object is reached as logic->m_sessions[0], sessions[0] and
  // session.
  void SetUp() override {
    SceneFixture::SetUp();
    delete logic->m_sessions[0];
    logic->m_sessions[0] = sessions[0] = session = new WaitSession(0);
    GoOnline();
    // The logic's hooks are copied, three of them are replaced and the copy is set back. Worker
    // jobs then stay queued until a test runs them, and overlay shows and hides are recorded.
    GameHooks h = logic->Hooks();
    h.workers = &workers;
    h.splash = &splash;
    h.scenes = &subjects;
    logic->SetHooks(h);
    // The balance of 5000 chips is what the fee check compares against: a fee of 5001 is refused
    // and a fee of 5000 passes. The ranking test looks for this account name among the places.
    data->SetAccount(2, "player_th");
    data->SetUser64(kUserChips, 5000);
    // Emptying the after-frame queue keeps work queued by an earlier test from being applied in
    // this one.
    GameAfterFrame::Clear();
    g_list = &list;
    g_info = &info;
    g_prize = &prize;
    // Only the three fixture scenes can be found by id; any other id yields null, which the
    // Subjects hook skips.
    GameSceneLayer::SetSceneSource(+[](int id) -> GameMode* {
      if (id == kSceneTournament) return g_list;
      if (id == kSceneTournamentInfo) return g_info;
      if (id == kScenePrizeInfo) return g_prize;
      return nullptr;
    });
    // Create returns 1 on success. A scene that fails to create stops the test here.
    ASSERT_EQ(list.Create(kSceneTournament, 0), 1);
    ASSERT_EQ(info.Create(kSceneTournamentInfo, 0), 1);
    ASSERT_EQ(prize.Create(kScenePrizeInfo, 0), 1);
  }
  // The scene source is cleared before the fixture is torn down, because its lambda reaches the
  // globals that point at scenes destroyed with the fixture.
  void TearDown() override {
    GameSceneLayer::SetSceneSource(nullptr);
    GameAfterFrame::Clear();
    SceneFixture::TearDown();
  }
  // Shows the scene, moves the test clock on 260 ms and runs a single Update, so that update runs
  // with time having passed since the show.
  void Open(GameScene& scene, int param = 0) {
    scene.Show(1, param);
    Advance(260);
    scene.Update();
  }
  // Presses and releases one pixel inside the button's top-left corner, so the touch lands within
  // its bounds.
  static void Tap(GLButtonImage* b) {
    ASSERT_NE(b, nullptr);
    b->OnTouchDown(0, b->m_left + 1, b->m_top + 1);
    b->OnTouchUp(0, b->m_left + 1, b->m_top + 1);
  }
  // Touches through the popup's own handlers rather than the button's, so the scene's hit test and
  // dispatch are exercised. It fails at once if the button is hidden. The 600 ms advance follows
  // each tap.
  void TapInfo(int id) {
    GLButtonImage* b = info.ButtonOf(id);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->m_hidden, 0) << "button " << id << " is not shown";
    info.OnTouchDown(0, b->m_left + 1, b->m_top + 1);
    info.OnTouchUp(0, b->m_left + 1, b->m_top + 1);
    Advance(600);
  }
  // Returns the card ids of list slot 0 (scheduled) or slot 1 (sit-and-go) in the order they are
  // shown. A missing list gives an empty vector.
  std::vector<int32_t> Ids(int slot) {
    std::vector<int32_t> ids;
    SceneList* l = list.ListOf(VXScene_tournament::kList0 + slot);
    for (int i = 0; l && i < l->RowCount(); ++i)
      ids.push_back(static_cast<VXButton_tm*>(l->Row(i))->Record().TournamentId());
    return ids;
  }
  // A button counts as shown only when it exists and its hidden flag is 0.
  bool Shown(int id) { return info.ButtonOf(id) && info.ButtonOf(id)->m_hidden == 0; }

  WaitSession* session = nullptr;
  HeldWorkers workers;
  SplashRecorder splash;
  // Subjects reach the fixture's scenes as the scene manager hands them over.
  struct Subjects : ISceneHooks {
    void GiveSubject(int id, const std::any& subject, bool show, int param) override {
      // The scene is looked up through the same scene source, so subjects reach only the three
      // fixture scenes.
      if (auto* s = static_cast<GameScene*>(GameSceneLayer::Scene(id))) s->TakeSubject(subject, show, param);
    }
  } subjects;
  VXScene_tournament list;
  VXScene_tournament_info info;
  VXScene_prize_info prize;
};

// ---------------------------------------------------------------- the lists

TEST_F(TournamentScenesTest, OpeningAsksForTheListAndItsAnswerFillsBothListsSorted) {
  // Tab parameter 1 is checked to open tab 1, and opening sends exactly one list request.
  Open(list, 1);
  ASSERT_EQ(session->sent.size(), 1u);
  EXPECT_EQ(session->sent[0].id, VX_PROTOCOL_TOURNAMENT_LIST);
  EXPECT_EQ(list.Tab(), 1);
  // Worked example of the sort. Slot 0 takes kinds 0 and 1: kind 0 ids 6 (start 50) and 2 (start
  // 900), then kind 1 id 4, giving 6, 2, 4. Slot 1 takes kind 2 by fee, 5 (100), 7 (100) and 3
  // (2000), then kind 3 id 1, giving 5, 7, 3, 1. Ids 5 and 7 tie on fee and keep the order they
  // arrived in.
  Packet reply = ListReply({Tour(1, 3, 4, 500), Tour(2, 0, 4, 0, 900), Tour(3, 2, 4, 2000), Tour(4, 1, 4, 0, 100),
                            Tour(5, 2, 4, 100), Tour(6, 0, 4, 0, 50), Tour(7, 2, 4, 100)});
  session->Answer(reply);
  // By kind, then sit-and-go by fee and scheduled by start; equal keys keep their order.
  EXPECT_EQ(Ids(0), (std::vector<int32_t>{6, 2, 4}));
  EXPECT_EQ(Ids(1), (std::vector<int32_t>{5, 7, 3, 1}));
}

TEST_F(TournamentScenesTest, ThreeCardsDoNotScrollAndTheFourthScrollsByOneCard) {
  Open(list, 1);
  Packet three = ListReply({Tour(1, 2, 4), Tour(2, 2, 4), Tour(3, 2, 4)});
  session->Answer(three);
  SceneList* sng = list.ListOf(VXScene_tournament::kList0 + 1);
  // The range is (cards - 3) * 370: 0 for three cards, 370 for four and 1110 for six.
  EXPECT_EQ(sng->Range(), 0);
  Packet four = ListReply({Tour(1, 2, 4), Tour(2, 2, 4), Tour(3, 2, 4), Tour(4, 2, 4)});
  // Later answers go straight to OnList, because the list request has already been answered.
  list.OnList(four);
  EXPECT_EQ(sng->Range(), 370);
  Packet six = ListReply({Tour(1, 2, 4), Tour(2, 2, 4), Tour(3, 2, 4), Tour(4, 2, 4), Tour(5, 2, 4), Tour(6, 2, 4)});
  list.OnList(six);
  EXPECT_EQ(sng->Range(), 3 * 370);
}

TEST_F(TournamentScenesTest, APushWithAClosedStatusTakesTheCardOutAndClosesTheGap) {
  Open(list, 1);
  Packet reply = ListReply({Tour(1, 2, 4, 100), Tour(2, 2, 4, 200), Tour(3, 2, 4, 300), Tour(4, 2, 4, 400),
                            Tour(5, 2, 4, 500)});
  session->Answer(reply);
  SceneList* sng = list.ListOf(VXScene_tournament::kList0 + 1);
  // Starting one card down checks that the offset is clamped once removals shrink the range.
  sng->m_scroller.m_offset = -370;  // scrolled one card on
  for (int32_t status : {3, 6, 1}) {
    SCOPED_TRACE(status);
    // Status 3 removes id 2 and status 6 removes id 4. Id 99 is not in the list, so its status-1
    // push finds nothing to remove.
    const int32_t id = status == 3 ? 2 : status == 6 ? 4 : 99;
    data->m_tournament_update = Tour(id, 2, status, id * 100);
    list.OnInvalidate(kChangeTournamentRecord);
  }
  EXPECT_EQ(Ids(1), (std::vector<int32_t>{1, 3, 5}));
  // With three cards left the range drops to 0, so the offset of -370 is pulled back to 0.
  EXPECT_EQ(sng->Range(), 0);
  EXPECT_EQ(sng->m_scroller.m_offset, 0) << "held within what is left to scroll";
  // Open or seating: replaced in place, or appended and sorted in.
  data->m_tournament_update = Tour(3, 2, 5, 300);
  list.OnInvalidate(kChangeTournamentRecord);
  data->m_tournament_update = Tour(8, 2, 4, 250);
  list.OnInvalidate(kChangeTournamentRecord);
  EXPECT_EQ(Ids(1), (std::vector<int32_t>{1, 8, 3, 5}));
  EXPECT_EQ(list.Board().Find(3)->record.Status(), 5);
  // Every record in this test is kind 2, so the scheduled list stays empty.
  EXPECT_TRUE(Ids(0).empty());
}

// Label cases: registered and seating gives 161 undimmed. Registered and full while open gives 160
// dimmed, and unregistered and full gives 162 dimmed. Open with room and unregistered gives no
// label (-1). Status 6 gives no label but a dimmed card.
TEST(TournamentCard, StateLabelFollowsRegistrationStatusAndFill) {
  struct Case {
    bool registered;
    int32_t status, entrants;
    int message;
    bool dimmed;
  } cases[] = {
      {true, 5, 2, 161, false}, {true, 4, 4, 160, true},  {false, 4, 4, 162, true},
      {false, 5, 2, 161, false}, {false, 4, 1, -1, false}, {false, 6, 1, -1, true},
  };
  for (const Case& c : cases) {
    VXType_tournament_info r = Tour(12, 2, c.status);
    // Entrants are split over two fields; the card shows their sum, (entrants - 1) + 1.
    r.SetEntrantsFirst(c.entrants - 1);
    r.SetEntrantsSecond(1);
    VXButton_tm card({r, c.registered});
    EXPECT_EQ(card.StateMessage(), c.message) << c.registered << " " << c.status << " " << c.entrants;
    EXPECT_EQ(card.Dimmed(), c.dimmed);
    // The name is a kind prefix (SNG for kind 2, MTT for kind 0) followed by the id padded to
    // seven digits.
    EXPECT_EQ(card.Name(), "SNG0000012");
    EXPECT_EQ(card.EntrantsText(), std::to_string(c.entrants) + " / 4");
  }
  VXButton_tm mtt({Tour(7, 0, 4), false});
  EXPECT_EQ(mtt.Name(), "MTT0000007");
}

// ---------------------------------------------------------------- the details popup

TEST_F(TournamentScenesTest, TheEntryButtonsFollowTheRegistrationAndTheStatus) {
  // Enter is shown only when registered and seating (5), Cancel only when registered and open (4),
  // and Register only when unregistered and open. Every other pairing shows none of the three.
  struct Case {
    bool registered;
    int32_t status;
    bool enter, cancel, reg;
  } cases[] = {
      {true, 5, true, false, false},  {true, 4, false, true, false}, {false, 4, false, false, true},
      {false, 5, false, false, false}, {true, 6, false, false, false}, {false, 1, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.registered) + " status " + std::to_string(c.status));
    data->m_registrations.clear();
    // The registration is rebuilt on each case so the previous case's state cannot leak into the
    // next.
    if (c.registered) data->AddRegistration({40, 0, 0, 2, c.status, 0});
    info.SetRecord(Tour(40, 2, c.status));
    EXPECT_EQ(Shown(VXScene_tournament_info::kEnter), c.enter);
    EXPECT_EQ(Shown(VXScene_tournament_info::kCancel), c.cancel);
    EXPECT_EQ(Shown(VXScene_tournament_info::kRegister), c.reg);
  }
  EXPECT_EQ(VXScene_tournament_info::StatusMessage(1), 148) << "cancelled";
  EXPECT_EQ(VXScene_tournament_info::StatusMessage(4), 147);
  EXPECT_EQ(VXScene_tournament_info::StatusMessage(5), 161);
  EXPECT_EQ(VXScene_tournament_info::StatusMessage(6), 162);
  EXPECT_EQ(VXScene_tournament_info::StatusMessage(2), -1);
}

TEST_F(TournamentScenesTest, AFeeAboveTheChipsIsRefusedBeforeAnythingIsSent) {
  // The popup's record is set before it opens, so the tapped Register button belongs to tournament
  // 41.
  info.SetRecord(Tour(41, 2, 4, 5001));
  Open(info);
  TapInfo(VXScene_tournament_info::kRegister);
  // The refusal happens on the main thread before any job is queued, and it shows message 86.
  EXPECT_TRUE(workers.jobs.empty());
  EXPECT_TRUE(session->sent.empty());
  ASSERT_EQ(notices.boxes.size(), 1u);
  EXPECT_EQ(notices.boxes[0].text, LangMessage(86));
  // Exactly the balance passes.
  info.SetRecord(Tour(41, 2, 4, 5000));
  TapInfo(VXScene_tournament_info::kRegister);
  EXPECT_EQ(workers.jobs.size(), 1u);
}

TEST_F(TournamentScenesTest, RegisteringWaitsOnAWorkerAndTheAnswerIsAppliedOnlyByTheMainThread) {
  Open(list, 1);
  Packet reply = ListReply({Tour(42, 2, 4, 1000)});
  // The list answer goes through logic->ProcessPacket so the list board holds card 42, whose
  // registered flag is checked after each answer.
  logic->ProcessPacket(&reply);
  info.SetRecord(Tour(42, 2, 4, 1000));
  Open(info);
  session->sent.clear();  // the list's own request
  TapInfo(VXScene_tournament_info::kRegister);
  // A second click (and a cancel) while it is pending sends nothing more.
  info.Register();
  info.CancelRegistration();
  ASSERT_EQ(workers.jobs.size(), 1u);
  EXPECT_TRUE(session->sent.empty()) << "nothing is sent on the main thread";
  ASSERT_EQ(splash.shown.size(), 1u);
  // The overlay is shown once, with the value 30000, when the job is queued.
  EXPECT_EQ(splash.shown[0], 30000u);

  VXType_tournament_info answered = Tour(42, 2, 4, 1000);
  answered.SetEntrantsFirst(1);
  session->answer = EntryReply(1, answered, 4000, 9);
  // The request is sent from the worker thread, not the main one. The session is busy during the
  // wait and idle again afterwards.
  workers.RunOnWorker();
  ASSERT_EQ(session->sent.size(), 1u);
  EXPECT_EQ(session->sent[0].id, VX_PROTOCOL_TOURNAMENT_REGIST);
  EXPECT_NE(session->waited_on, std::this_thread::get_id());
  EXPECT_TRUE(session->busy_while_waiting);
  EXPECT_FALSE(session->busy);
  // The worker only handed the answer over: nothing is applied yet.
  EXPECT_EQ(data->Chips(), 5000);
  EXPECT_EQ(data->FindRegistration(42), nullptr);
  EXPECT_TRUE(Shown(VXScene_tournament_info::kRegister));
  EXPECT_EQ(splash.hidden, 0);

  // One queued after-frame job applies the answer. It takes the chips (4000) and rubies (9) from
  // the answer, adds the registration, swaps Register for Cancel, copies the answer's entrants
  // into the popup record and marks card 42 registered.
  EXPECT_EQ(GameAfterFrame::Run(), 1u);
  EXPECT_EQ(splash.hidden, 1);
  EXPECT_EQ(data->Chips(), 4000);
  EXPECT_EQ(data->Rubies(), 9);
  ASSERT_NE(data->FindRegistration(42), nullptr);
  EXPECT_TRUE(Shown(VXScene_tournament_info::kCancel));
  EXPECT_FALSE(Shown(VXScene_tournament_info::kRegister));
  EXPECT_EQ(info.Record().EntrantsFirst(), 1);
  EXPECT_TRUE(list.Board().Find(42)->registered);
  // Kept in the account's registrations file.
  auto fresh = std::make_unique<GameSharedData>();
  fresh->SetAccount(2, "player_th");
  ASSERT_TRUE(fresh->LoadRegistrations());
  ASSERT_EQ(fresh->m_registrations.size(), 1u);
  EXPECT_EQ(fresh->m_registrations[0].tournament_id, 42);

  // Cancelling gives the fee back and forgets the registration.
  TapInfo(VXScene_tournament_info::kCancel);
  session->answer = EntryReply(1, Tour(42, 2, 4, 1000), 5000, 9);
  workers.RunOnWorker();
  // After the worker runs, the registration is still present; it is removed only when the
  // after-frame job runs.
  EXPECT_NE(data->FindRegistration(42), nullptr);
  GameAfterFrame::Run();
  EXPECT_EQ(data->Chips(), 5000);
  EXPECT_EQ(data->FindRegistration(42), nullptr);
  EXPECT_TRUE(Shown(VXScene_tournament_info::kRegister));
  EXPECT_FALSE(list.Board().Find(42)->registered);
}

// A sit-and-go registration answered with outcome 0 prepares the table entry: the seat
// request and the record wait for the seating call; the entry sends that request and
// spends it, a cancel forgets it. Other outcomes and scheduled events prepare nothing.
TEST_F(TournamentScenesTest, ASitAndGoRegistrationWithOutcomeZeroPreparesTheTableEntry) {
  struct Case {
    const char* name;
    int32_t kind, outcome;
    bool prepared;
  };
  const Case cases[] = {
      {"sit-and-go, outcome 0", 2, 0, true},
      {"sit-and-go of another line, outcome 0", 3, 0, true},
      {"sit-and-go, outcome 1", 2, 1, false},
      {"scheduled, outcome 0", 0, 0, false},
      {"scheduled, outcome 0, kind 1", 1, 0, false},
  };
  // Ids run from 61 to 65, one per case. Only the sit-and-go cases with outcome 0 (61 and 62)
  // prepare an entry, so prepared ends at 62. It starts at 0, which is what an entry with nothing
  // prepared is checked to hold.
  int32_t id = 60, prepared = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ++id;
    // Chips are reset on each case so every fee of 1000 passes the balance check.
    data->SetUser64(kUserChips, 5000);
    info.SetRecord(Tour(id, c.kind, 4, 1000));
    Open(info);
    TapInfo(VXScene_tournament_info::kRegister);
    VXType_tournament_info answered = Tour(id, c.kind, 4, 1000);
    answered.SetEntrantsFirst(2);
    answered.SetPrizePool(2000);
    session->answer = EntryReply(1, answered, 4000, 9, c.outcome);
    workers.RunOnWorker();
    EXPECT_EQ(data->m_tournament_entry.TournamentId(), prepared) << "nothing before the main thread applies the answer";
    GameAfterFrame::Run();
    ASSERT_NE(data->FindRegistration(id), nullptr);
    if (!c.prepared) {
      EXPECT_EQ(data->m_tournament_entry.TournamentId(), prepared) << "the one prepared before stays";
      continue;
    }
    prepared = id;
    const GameSharedData::TournamentEntry& e = data->m_tournament_entry;
    ASSERT_EQ(e.TournamentId(), id);
    EXPECT_EQ(e.record.PrizePool(), 2000) << "the answer's record, for table play";
    EXPECT_EQ(e.record.EntrantsFirst(), 2);
    // The prepared request equals TournamentSeatRequest byte for byte. Its fields 0, 20 and 28
    // read -1, the tournament id and 4.
    EXPECT_EQ(std::memcmp(e.request.raw, TournamentSeatRequest(id).raw, VXType_room_info::kSize), 0);
    EXPECT_EQ(e.request.Get(0), -1);
    EXPECT_EQ(e.request.Get(20), id);
    EXPECT_EQ(e.request.Get(28), 4);
  }

  // The seating call of the prepared tournament while the popup shows another one: the
  // entry sends the prepared request.
  ASSERT_EQ(prepared, 62);
  ASSERT_EQ(data->m_tournament_entry.TournamentId(), prepared);
  // The session is made to report kind 2 before entering, and the popup shows tournament 99. This
  // checks that Enter(prepared) uses the prepared request rather than the popup's record.
  session->Info().SetKind(2);
  info.SetRecord(Tour(99, 0, 4));
  session->sent.clear();
  info.Enter(prepared);
  ASSERT_EQ(workers.jobs.size(), 1u);
  VXMsg_room_enter_reply seated;
  seated.result = 1;
  seated.room = TournamentSeatRequest(prepared);
  // The answer's room differs from the request only in field 0.
  seated.room.Put(0, 7);
  Packet seat(VX_PROTOCOL_ROOM_ENTER);
  seated.Write(seat);
  seat.read_pos = 0;
  session->answer = seat;
  workers.RunOnWorker();
  ASSERT_EQ(session->sent.size(), 1u);
  ASSERT_EQ(session->sent[0].PayloadLength(), VXType_room_info::kSize);
  // The single request sent carries exactly the prepared bytes, as a payload of one room-info
  // size.
  EXPECT_EQ(std::memcmp(session->sent[0].payload, data->m_tournament_entry.request.raw, VXType_room_info::kSize), 0);
  GameAfterFrame::Run();
  // An accepted seat answer shows no message box, and applying it clears the prepared entry.
  EXPECT_TRUE(notices.boxes.empty());
  EXPECT_EQ(data->m_tournament_entry.TournamentId(), 0) << "the entry spends the prepared one";

  // A cancel of the prepared tournament forgets it; a cancel of another one does not.
  data->m_tournament_entry.request = TournamentSeatRequest(61);
  data->m_tournament_entry.record = Tour(61, 2, 4);
  Open(info);
  for (int32_t cancelled : {64, 61}) {
    info.SetRecord(Tour(cancelled, 2, 4));
    TapInfo(VXScene_tournament_info::kCancel);
    session->answer = EntryReply(1, Tour(cancelled, 2, 4), 5000, 9);
    workers.RunOnWorker();
    GameAfterFrame::Run();
    EXPECT_EQ(data->FindRegistration(cancelled), nullptr);
    // Cancelling 64 leaves the entry for 61 in place, while cancelling 61 clears it.
    EXPECT_EQ(data->m_tournament_entry.TournamentId(), cancelled == 61 ? 0 : 61);
  }
}

TEST_F(TournamentScenesTest, ARefusalOrNoAnswerChangesNothing) {
  info.SetRecord(Tour(43, 2, 4, 1000));
  Open(info);
  TapInfo(VXScene_tournament_info::kRegister);
  // Result 0 shows message 142 and leaves chips and registrations untouched.
  session->answer = EntryReply(0, Tour(43, 2, 4), 0);
  workers.RunOnWorker();
  GameAfterFrame::Run();
  ASSERT_EQ(notices.boxes.size(), 1u);
  EXPECT_EQ(notices.boxes[0].text, LangMessage(142));
  EXPECT_EQ(data->Chips(), 5000);
  EXPECT_EQ(data->FindRegistration(43), nullptr);
  // No answer at all: the overlay goes, nothing else changes, and the next click sends.
  TapInfo(VXScene_tournament_info::kRegister);
  // With wait_ok false the wait yields no answer. The overlay is still hidden, making two hides in
  // all, and the pending flag is cleared, so the next tap queues a job again.
  session->wait_ok = false;
  workers.RunOnWorker();
  GameAfterFrame::Run();
  EXPECT_EQ(splash.hidden, 2);
  EXPECT_EQ(data->Chips(), 5000);
  EXPECT_EQ(data->FindRegistration(43), nullptr);
  TapInfo(VXScene_tournament_info::kRegister);
  EXPECT_EQ(workers.jobs.size(), 1u);
}

TEST_F(TournamentScenesTest, TheDetailsTextIsShownOnceAndStaysWithinItsBuffer) {
  info.SetRecord(Tour(44, 0, 4));
  Open(info);
  TapInfo(VXScene_tournament_info::kDetails);
  // The details request goes out as a posted exchange, not as a worker job.
  ASSERT_EQ(exchanges.posted.size(), 1u);
  EXPECT_EQ(exchanges.posted[0], VX_PROTOCOL_TOURNAMENT_DETAILS);
  Packet p(VX_PROTOCOL_TOURNAMENT_DETAILS);
  // The answer starts with four int32 fields, 1, 0, 0 and 9000, followed by 9000 bytes of text,
  // which is longer than the details buffer.
  for (int32_t v : {1, 0, 0, 9000}) p.WriteInt32(v);
  const std::string text(9000, 'd');
  p.WriteBytes(text.data(), text.size());
  p.read_pos = 0;
  TapInfo(VXScene_tournament_info::kDetails);
  // A second tap while the first request is out posts nothing.
  EXPECT_EQ(exchanges.posted.size(), 1u) << "one request of the details is out at a time";
  exchanges.Complete(&p);
  // The stored text is cut to kDetailsSize - 1 characters, which leaves room for the terminator.
  EXPECT_EQ(strnlen(info.DetailsText(), VXTournamentMessages::kDetailsSize), VXTournamentMessages::kDetailsSize - 1);
  info.Update();
  // The box appears on the first Update after the answer, and only once.
  ASSERT_EQ(notices.boxes.size(), 1u) << "the text is shown once, when it comes";
  EXPECT_EQ(notices.boxes[0].text.size(), VXTournamentMessages::kDetailsSize - 1);
  // A record without details asks for nothing.
  info.SetRecord(Tour(45, 0, 4));
  VXType_tournament_info plain = Tour(45, 0, 4);
  plain.SetDetailsFlag(0);
  // With the details flag cleared, tapping Details posts nothing; the count stays at 1.
  info.SetRecord(plain);
  TapInfo(VXScene_tournament_info::kDetails);
  EXPECT_EQ(exchanges.posted.size(), 1u);
}

TEST_F(TournamentScenesTest, TheSeatingCallAsksToEnterOutsideTablePlay) {
  // Player registered in 46 while it is open. A push moving it to seating (5) updates the popup
  // record, shows Enter and asks for confirmation once.
  data->AddRegistration({46, 0, 0, 2, 4, 0});
  info.SetRecord(Tour(46, 2, 4));
  data->m_tournament_update = Tour(46, 2, 5);
  info.OnInvalidate(kChangeTournamentRecord);
  EXPECT_EQ(info.Record().Status(), 5);
  EXPECT_TRUE(Shown(VXScene_tournament_info::kEnter));
  EXPECT_EQ(notices.confirms.size(), 1u);
  // A login that finds the player in a tournament in play asks the same.
  data->SetUser32(kUserTournamentId, 77);
  info.OnInvalidate(kChangeOpenTournament);
  EXPECT_EQ(info.Record().TournamentId(), 77);
  EXPECT_EQ(notices.confirms.size(), 2u);
  data->SetUser32(kUserTournamentId, 0);
  info.OnInvalidate(kChangeOpenTournament);
  EXPECT_EQ(notices.confirms.size(), 2u);
}

TEST_F(TournamentScenesTest, EnterAsksForTheOwnSeatOnTheTournamentServer) {
  // The session reports kind 2; the request is checked to be a ROOM_ENTER whose room-info payload
  // carries -1 at field 0, 48 at field 20 and 4 at field 28.
  session->Info().SetKind(2);
  data->AddRegistration({48, 0, 0, 2, 5, 0});
  info.SetRecord(Tour(48, 2, 5));
  Open(info);
  session->sent.clear();
  TapInfo(VXScene_tournament_info::kEnter);
  ASSERT_EQ(workers.jobs.size(), 1u);
  Packet refused(VX_PROTOCOL_ROOM_ENTER);
  // A lone result of 0 is a refusal, which ends in message 142, shown only after the after-frame
  // queue runs.
  refused.WriteInt32(0);
  refused.read_pos = 0;
  session->answer = refused;
  workers.RunOnWorker();
  ASSERT_EQ(session->sent.size(), 1u);
  const Packet& p = session->sent[0];
  EXPECT_EQ(p.id, VX_PROTOCOL_ROOM_ENTER);
  ASSERT_EQ(p.PayloadLength(), VXType_room_info::kSize);
  VXType_room_info asked;
  std::memcpy(asked.raw, p.payload, VXType_room_info::kSize);
  EXPECT_EQ(asked.Get(0), -1);
  EXPECT_EQ(asked.Get(20), 48);
  EXPECT_EQ(asked.Get(28), 4);
  EXPECT_TRUE(notices.boxes.empty()) << "applied only by the main thread";
  GameAfterFrame::Run();
  ASSERT_EQ(notices.boxes.size(), 1u);
  EXPECT_EQ(notices.boxes[0].text, LangMessage(142));
}

// ---------------------------------------------------------------- the missions of the lists

// The tournament list shows the progress of its own missions (sit-and-go and scheduled
// games) with the bars the room list shows for the normal games: "%d / %d" under the
// goal, "COMPLETE" at it, an expired daily mission at 0; a text is made again only when
// its progress changed.
TEST_F(TournamentScenesTest, EachListShowsTheProgressOfItsOwnMissions) {
  // Goals for mission types 0 to 5. Each type's record is five int32 values at 20 bytes per type
  // in the item slots: a first field (86400 only for type 2), 0, the goal, 1000 and 1.
  const int32_t goals[6] = {10, 5, 3, 3, 4, 3};
  const int64_t now = 1700000000;
  for (int type = 0; type < 6; ++type) {
    // The sit-and-go mission counts only on the day it started.
    const int32_t record[5] = {type == 2 ? 86400 : 0, 0, goals[type], 1000, 1};
    std::memcpy(data->m_item_slots + 20 * type, record, sizeof record);
  }
  // Writes a type's progress value and its start time into the user fields, at 8 bytes per type.
  auto progress = [&](int type, int32_t value, int64_t start) {
    data->SetUser32(468 + 8 * static_cast<size_t>(type), value);
    data->SetUser32(472 + 8 * static_cast<size_t>(type), static_cast<int32_t>(start));
  };
  VXScene_game rooms;
  struct Case {
    const char* scene;
    const VXMissionBars& bars;
    std::vector<int> types;
  };
  // The tournament list shows types 2 and 4, and the room list shows 0, 1, 3 and 5, each in that
  // order.
  const Case cases[] = {{"tournament list", list.Missions(), {2, 4}}, {"room list", rooms.Missions(), {0, 1, 3, 5}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    for (int type = 0; type < 6; ++type) progress(type, 1, now);
    // The bars are copied so each case refreshes its own copy without a drawing surface.
    VXMissionBars bars = c.bars;  // as the scene built them, refreshed here without a surface
    ASSERT_TRUE(bars.Refresh(now));
    ASSERT_EQ(bars.Bars().size(), c.types.size());
    for (size_t i = 0; i < c.types.size(); ++i) {
      const VXMissionBars::Bar& b = bars.Bars()[i];
      EXPECT_EQ(b.type, c.types[i]);
      // With progress 1 every bar reads "1 / goal" and is filled to 1/goal; type 0, for example,
      // reads "1 / 10" at 0.1.
      EXPECT_EQ(b.text, FormatString(LangMessage(VXSItem_mission::TextMessage(b.type)), goals[b.type]));
      EXPECT_EQ(b.progress, FormatString("1 / %d", goals[b.type]));
      EXPECT_FLOAT_EQ(b.fill, 1.0f / static_cast<float>(goals[b.type]));
    }
    EXPECT_FALSE(bars.Refresh(now)) << "nothing changed: no text made again";
    // The last mission reaches its goal (and more), the first one's day is over.
    progress(c.types.back(), goals[c.types.back()] + 2, now);
    // Started two days back: the daily type 2 drops to 0, while the others still show 1.
    progress(c.types.front(), 1, now - 2 * 86400);
    ASSERT_TRUE(bars.Refresh(now));
    EXPECT_EQ(bars.Bars().back().progress, "COMPLETE");
    EXPECT_FLOAT_EQ(bars.Bars().back().fill, 1.0f);
    const bool daily = c.types.front() == 2;
    EXPECT_EQ(bars.Bars().front().progress, FormatString("%d / %d", daily ? 0 : 1, goals[c.types.front()]));
    // The player chooses Korean: the texts follow at once, nothing else changed.
    InitLanguageMessages(kLanguageEditionKorean);
    ASSERT_TRUE(bars.Refresh(now));
    EXPECT_EQ(bars.Bars().front().text,
              FormatString(LangMessage(VXSItem_mission::TextMessage(c.types.front())), goals[c.types.front()]));
    // Thai is restored so later tests read the texts they expect.
    InitLanguageMessages(kLanguageEditionThai);
  }
}

// ---------------------------------------------------------------- prizes, ranking, table popup

// The prize table's rows and the tournament ranking's places say a prize the same way.
TEST(TournamentPrizeRows, APrizeIsItsChipsAndItsRubiesWhenThereAreAny) {
  struct Case {
    int64_t chips, rubies;
    const char* text;
  } cases[] = {{0, 0, "0"}, {25000000, 0, "25,000,000"}, {3000, 2, "3,000 + 2 Ruby"}, {1000, -1, "1,000"}};
  for (const Case& c : cases) EXPECT_EQ(PrizeText(c.chips, c.rubies), c.text) << c.chips << " " << c.rubies;
}

TEST(TournamentPrizeRows, RowsAtThePoolEdgesAndTheSitAndGoUnits) {
  // A pool of exactly 50,000,000 gives 14 rows, from 25,000,000 (half the pool) down to 500,000
  // (1%). One chip more switches to a 24-row table whose second row is 7,500,000.
  VXType_tournament_info mtt = Tour(1, 0, 6);
  mtt.SetPrizePool(50000000);
  auto rows = VXScene_prize_info::RowsOf(mtt);
  ASSERT_EQ(rows.size(), 14u);
  EXPECT_EQ(rows[0].chips, 25000000);
  EXPECT_EQ(rows[13].chips, 500000);
  mtt.SetPrizePool(50000001);
  rows = VXScene_prize_info::RowsOf(mtt);
  ASSERT_EQ(rows.size(), 24u);
  EXPECT_EQ(rows[1].chips, 7500000);
  VXType_tournament_info sng = Tour(2, 2, 6);
  // A sit-and-go pool of 4000 splits 3000 and 1000. With 3 extra units the rows get 2 and 1; with
  // 2 they get 2 and 0.
  sng.SetPrizePool(4000);
  sng.SetExtraUnits(3);
  rows = VXScene_prize_info::RowsOf(sng);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].chips, 3000);
  EXPECT_EQ(rows[0].units, 2);
  EXPECT_EQ(rows[1].chips, 1000);
  EXPECT_EQ(rows[1].units, 1);
  sng.SetExtraUnits(2);
  rows = VXScene_prize_info::RowsOf(sng);
  EXPECT_EQ(rows[0].units, 2);
  EXPECT_EQ(rows[1].units, 0);
}

TEST_F(TournamentScenesTest, ThePrizeButtonFillsThePrizeTable) {
  // A kind-1 pool of 1000 fills four rows, the fourth with 50. The same four rows appear in the
  // data and in the scene's list.
  VXType_tournament_info r = Tour(47, 1, 4);
  r.SetPrizePool(1000);
  info.SetRecord(r);
  Open(info);
  TapInfo(VXScene_tournament_info::kPrize);
  ASSERT_EQ(prize.Rows().size(), 4u);
  EXPECT_EQ(prize.Rows()[3].chips, 50);
  EXPECT_EQ(prize.ListOf(VXScene_prize_info::kRows)->RowCount(), 4);
}

TEST_F(TournamentScenesTest, TheRankingAsksAgainOnlyAfterFiveMinutes) {
  VXScene_tournament_ranking ranking;
  ASSERT_EQ(ranking.Create(kSceneTournamentRanking, 0), 1);
  Open(ranking);
  ASSERT_EQ(exchanges.posted.size(), 1u);
  EXPECT_EQ(exchanges.posted[0], VX_PROTOCOL_TOURNAMENT_LIST);
  // This list answer carries four int32 fields before the count of 2, unlike ListReply's layout,
  // which starts with the count.
  Packet finished(VX_PROTOCOL_TOURNAMENT_LIST);
  for (int i = 0; i < 4; ++i) finished.WriteInt32(0);
  finished.WriteInt32(2);
  finished.WriteBytes(Tour(9, 2, 6).raw, VXType_tournament_info::kSize);
  finished.WriteBytes(Tour(8, 2, 6).raw, VXType_tournament_info::kSize);
  exchanges.Complete(&finished);
  // The first one is selected and its ranking asked for.
  ASSERT_EQ(exchanges.posted.size(), 2u);
  EXPECT_EQ(exchanges.posted[1], VX_PROTOCOL_TOURNAMENT_RANKING);
  EXPECT_EQ(ranking.Selected(), 0);
  Packet places(VX_PROTOCOL_TOURNAMENT_RANKING);
  places.WriteInt32(2);
  for (int rank : {1, 2}) {
    VXType_tournament_result row;
    // Each row carries the account name from byte 4 and its rank; the fixture's account holds rank
    // 2.
    std::memcpy(row.raw + 4, rank == 2 ? "player_th" : "someone", rank == 2 ? 9 : 7);
    row.SetRank(rank);
    places.WriteBytes(row.raw, VXType_tournament_result::kSize);
  }
  exchanges.Complete(&places);
  EXPECT_EQ(ranking.PlaceText(), "My Ranking 2");
  // The ranking is hidden, and after 300 ms it is opened again: no new request is posted and both
  // finished tournaments are kept.
  ranking.Show(0, 0);
  Advance(300);
  ranking.Update();
  Open(ranking);
  EXPECT_EQ(exchanges.posted.size(), 2u) << "opened again within five minutes: nothing asked";
  EXPECT_EQ(ranking.Finished().size(), 2u);
  ranking.Show(0, 0);
  // After kRefreshMs the next open asks again and empties the finished list until the answer
  // comes.
  Advance(VXScene_tournament_ranking::kRefreshMs);
  ranking.Update();
  Open(ranking);
  EXPECT_EQ(exchanges.posted.size(), 3u);
  EXPECT_TRUE(ranking.Finished().empty()) << "emptied until the answer";
}

TEST(TournamentRankingPlace, OwnPlaceUpToFiftyElseFiftyPlus) {
  auto place = [](const char* id, int rank) {
    VXTournamentPlace p;
    p.account_id = id;
    p.rank = rank;
    return p;
  };
  // Own rank 50 is shown as a number; rank 51, or no matching row, gives "[50+]". A row with an
  // empty account id is not taken as the player's place.
  EXPECT_EQ(VXScene_tournament_ranking::PlaceTextOf({place("a", 1), place("me", 50)}, "me"), "My Ranking 50");
  EXPECT_EQ(VXScene_tournament_ranking::PlaceTextOf({place("me", 51)}, "me"), "My Ranking [50+]");
  EXPECT_EQ(VXScene_tournament_ranking::PlaceTextOf({place("a", 1)}, "me"), "My Ranking [50+]");
  EXPECT_EQ(VXScene_tournament_ranking::PlaceTextOf({place("", 3)}, ""), "My Ranking [50+]");
}

// Under the round the popup says who goes on: the final (214) once one table is left,
// else how many places go through to the next round (190); nothing before the start.
TEST_F(TournamentScenesTest, TheTablePopupSaysTheFinalOrHowManyGoThrough) {
  // Progress field 4 holds the table count and field 28 the places going through. Before the start
  // (status 4) the text is empty. One table gives 214, a tournament that ended at its final table
  // included. More tables give 190 with the places. Zero places or zero tables give nothing.
  struct Case {
    int32_t kind, status, tables, places;
    std::string text;
  };
  const Case cases[] = {
      {2, 4, 0, 2, ""},                                     // a sit-and-go still filling
      {2, 5, 1, 2, LangMessage(214)},                       // a sit-and-go: its one table is the final
      {0, 5, 3, 14, FormatString(LangMessage(190), 14)},    // a scheduled event on three tables
      {1, 5, 2, 4, FormatString(LangMessage(190), 4)},
      {1, 5, 1, 4, LangMessage(214)},                       // down to one table
      {0, 5, 2, 0, ""},                                     // no places known yet
      {0, 5, 0, 14, ""},                                    // the first progress still coming
      {2, 6, 1, 2, LangMessage(214)},                       // ended at the final table
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.status) + " " + std::to_string(c.tables));
    VXType_tournament_progress progress;
    progress.Put(4, c.tables);
    progress.Put(28, c.places);
    EXPECT_EQ(VXScene_play_tournament::AdvanceText(Tour(1, c.kind, c.status), progress), c.text);
  }
  EXPECT_NE(LangMessage(190), std::string()) << "both texts exist in the edition";
  EXPECT_NE(LangMessage(214), std::string());
}

// Exit is allowed only at status 4. A kind-2 sit-and-go also needs fewer than its 4 entrants,
// while scheduled kind 0 allows it even with 4.
TEST(TablePopup, ExitOnlyBeforeTheStartAndWhileASitAndGoIsNotFull) {
  struct Case {
    int32_t kind, status, entrants;
    bool allowed;
  } cases[] = {{2, 4, 3, true}, {2, 4, 4, false}, {2, 5, 3, false}, {0, 4, 4, true}, {0, 5, 1, false},
               {1, 6, 1, false}};
  for (const Case& c : cases) {
    VXType_tournament_info r = Tour(1, c.kind, c.status);
    r.SetEntrantsFirst(c.entrants);
    EXPECT_EQ(VXScene_play_tournament::ExitAllowed(r), c.allowed) << c.kind << " " << c.status << " " << c.entrants;
  }
}

}  // namespace
}  // namespace scene_test
