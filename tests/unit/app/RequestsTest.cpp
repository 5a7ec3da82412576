// The request registry with owners that are not scenes: replies reach the owner that
// asked, one request of a kind per owner, time-outs, cancelling and an owner's end; and a
// request that enters its server first (entered, already there, the wrong server, an
// entry that never ends, a check that refuses after the entry).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GameLogicFixture.h"
#include "GlobalFakes.h"
#include "app/GameLogic.h"
#include "app/Requests.h"

using namespace testing_support;

namespace {

// A session that keeps each asynchronous request's completion, oldest first, and hands a
// reply to the oldest of its id as the real session pairs them.
class PairingSession : public FakeSession {
 public:
  using FakeSession::FakeSession;
  int SendAsync(Packet& p, void* user_data, SessionReplyCallback callback) override {
    sent.push_back(p);
    async.push_back({p.id, user_data, callback});
    return 1;
  }
  bool Answer(Packet reply) {
    for (size_t i = 0; i < async.size(); ++i) {
      if (async[i].id != reply.id) continue;
      const Async a = async[i];
      async.erase(async.begin() + static_cast<std::ptrdiff_t>(i));
      reply.read_pos = 0;
      if (a.callback) a.callback(a.user_data, &reply);
      return true;
    }
    return false;
  }
  struct Async {
    uint16_t id;
    void* user_data;
    SessionReplyCallback callback;
  };
  std::vector<Async> async;
};

struct HeldJobs : IWorkerHooks {
  void QueueJob(std::function<void()> job) override { jobs.push_back(std::move(job)); }
  void Shutdown() override { jobs.clear(); }
  std::vector<std::function<void()>> jobs;
};

// An owner that is no scene: it records what reached it.
class Owner : public RequestOwner {
 public:
  explicit Owner(GameLogic* logic) : m_logic(logic) {}
  GameLogic* RequestLogic() const override { return m_logic; }
  bool Send(Packet& p, const RequestOptions& options = {}) {
    return SendRequest(
        Route::kAsync, p,
        [this](Packet& reply) {
          int32_t v = 0;
          reply.ReadInt32(&v);
          replies.push_back(v);
        },
        [this] { ++timeouts; }, options);
  }
  std::vector<int32_t> replies;
  int timeouts = 0;

 private:
  GameLogic* m_logic;
};

Packet Message(uint16_t id, int32_t value) {
  Packet p(id);
  p.WriteInt32(value);
  return p;
}

class RequestsTest : public testing::Test {
 public:
  void SetUp() override {
    g_fake_now = 100000;
    SetTickSource(&FakeNow);
    logic = std::make_unique<GameLogic>();
    GameHooks h;
    h.workers = &jobs;
    h.splash = &splash;
    logic->SetHooks(h);
    for (int i = 0; i < 4; ++i) logic->m_sessions[i] = sessions[i] = new PairingSession(i);
    // On the master, logged in.
    sessions[0]->connected = sessions[0]->logged_in = true;
    logic->m_session_index = 0;
  }
  void TearDown() override {
    logic.reset();
    SetTickSource(nullptr);
  }
  // The login at a server of `kind` is answered: the game logic completes the entry.
  void Entered(int kind) {
    sessions[0]->connected = sessions[0]->logged_in = false;
    sessions[kind]->connected = sessions[kind]->logged_in = true;
    logic->m_session_index = kind;
    logic->CompleteEnterRequest(sessions[kind]);
  }

  HeldJobs jobs;
  RecordingSplash splash;
  PairingSession* sessions[4] = {};
  std::unique_ptr<GameLogic> logic;
};

TEST_F(RequestsTest, RepliesReachTheOwnerThatAskedAndOneOfAKindIsPerOwner) {
  Owner a(logic.get()), b(logic.get());
  Packet to_a = Message(300, 1), to_b = Message(300, 2);
  ASSERT_TRUE(a.Send(to_a));
  EXPECT_FALSE(a.Send(to_a)) << "one request of a kind per owner";
  ASSERT_TRUE(b.Send(to_b)) << "another owner's request of the same kind is its own";
  EXPECT_EQ(sessions[0]->sent.size(), 2u);
  EXPECT_TRUE(a.RequestPending(300));
  EXPECT_EQ(RequestRegistry::Count(&b), 1);

  // The session pairs the first reply with the oldest request: a's.
  ASSERT_TRUE(sessions[0]->Answer(Message(300, 11)));
  EXPECT_EQ(a.replies, (std::vector<int32_t>{11}));
  EXPECT_TRUE(b.replies.empty());
  EXPECT_FALSE(a.RequestPending(300));
  EXPECT_TRUE(a.Send(to_a)) << "answered: the next may leave";

  // Cancelled: a late reply reaches nobody's handler.
  a.CancelRequests();
  ASSERT_TRUE(sessions[0]->Answer(Message(300, 12)));  // b's
  ASSERT_TRUE(sessions[0]->Answer(Message(300, 13)));  // a's second, cancelled
  EXPECT_EQ(a.replies, (std::vector<int32_t>{11}));
  EXPECT_EQ(b.replies, (std::vector<int32_t>{12}));

  // An owner that ends takes its requests with it.
  const RequestOwner* gone = nullptr;
  {
    Owner c(logic.get());
    gone = &c;
    Packet p = Message(301, 0);
    ASSERT_TRUE(c.Send(p));
    EXPECT_EQ(RequestRegistry::Count(gone), 1);
  }
  EXPECT_EQ(RequestRegistry::Count(gone), 0);
  EXPECT_TRUE(sessions[0]->Answer(Message(301, 5))) << "its reply finds no handler and nothing breaks";
}

TEST_F(RequestsTest, AnUnansweredRequestTimesOutOnceAndItsLateReplyIsNobodys) {
  Owner a(logic.get());
  Packet p = Message(300, 1);
  RequestOptions options;
  options.timeout_ms = 2000;
  ASSERT_TRUE(a.Send(p, options));
  g_fake_now += 2000;
  a.ExpireRequests(g_fake_now);
  EXPECT_EQ(a.timeouts, 0) << "not before its time";
  g_fake_now += 1;
  a.ExpireRequests(g_fake_now);
  a.ExpireRequests(g_fake_now + 5000);
  EXPECT_EQ(a.timeouts, 1);
  EXPECT_FALSE(a.RequestPending(300));
  sessions[0]->Answer(Message(300, 7));
  EXPECT_TRUE(a.replies.empty());

  // Without a connection nothing leaves and nothing is registered.
  sessions[0]->connected = false;
  EXPECT_FALSE(a.Send(p, options));
  EXPECT_EQ(a.RequestCount(), 0);
}

// ---- a request for a server of a given kind

TEST_F(RequestsTest, ARequestForAnotherServerLeavesOnceTheServerIsEntered) {
  Owner a(logic.get());
  Packet p = Message(204, 42);
  RequestOptions options;
  options.server_kind = 1;
  options.server_param = 12;
  ASSERT_TRUE(a.Send(p, options));
  EXPECT_TRUE(sessions[0]->sent.empty() && sessions[1]->sent.empty()) << "nothing before the server is entered";
  EXPECT_TRUE(a.RequestWaitsForServer(204));
  EXPECT_FALSE(a.Send(p, options)) << "one of a kind while its server is entered";
  ASSERT_EQ(jobs.jobs.size(), 1u) << "one entry";
  EXPECT_EQ(logic->m_enter_block.Kind(), 1);
  EXPECT_EQ(logic->m_enter_block.Selector2(), 12);

  g_fake_now += 10000;
  Entered(1);
  ASSERT_EQ(sessions[1]->sent.size(), 1u);
  EXPECT_EQ(sessions[1]->sent[0].id, 204);
  EXPECT_FALSE(a.RequestWaitsForServer(204));
  EXPECT_TRUE(a.RequestPending(204));
  // The answer has its whole time-out again from the send.
  g_fake_now += 14000;
  a.ExpireRequests(g_fake_now);
  EXPECT_EQ(a.timeouts, 0);
  ASSERT_TRUE(sessions[1]->Answer(Message(204, 1)));
  EXPECT_EQ(a.replies, (std::vector<int32_t>{1}));
  EXPECT_EQ(a.timeouts, 0);

  // Already there: it leaves at once, with no entry.
  ASSERT_TRUE(a.Send(p, options));
  EXPECT_EQ(sessions[1]->sent.size(), 2u);
  EXPECT_EQ(jobs.jobs.size(), 1u);
}

TEST_F(RequestsTest, AnEntryThatEndsElsewhereOrNeverFailsTheRequestAndSendsNothing) {
  struct Case {
    const char* what;
    std::function<void(RequestsTest&)> entry;  // what happens to the entry
    uint32_t wait_ms;                           // then this much time passes
    int timeouts;                               // failures told to the owner
  };
  const Case cases[] = {
      {"the entry lands on another kind of server", [](RequestsTest& t) { t.Entered(2); }, 0, 1},
      {"the login is never answered: nothing before the time-out", [](RequestsTest&) {}, 15000, 0},
      {"the login is never answered: told when the time is up", [](RequestsTest&) {}, 15001, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (PairingSession* s : sessions) s->sent.clear();
    Owner a(logic.get());
    Packet p = Message(204, 42);
    RequestOptions options;
    options.server_kind = 1;
    ASSERT_TRUE(a.Send(p, options));
    c.entry(*this);
    g_fake_now += c.wait_ms;
    a.ExpireRequests(g_fake_now);
    EXPECT_EQ(a.timeouts, c.timeouts);
    EXPECT_TRUE(sessions[1]->sent.empty() && sessions[2]->sent.empty());
    EXPECT_EQ(a.RequestPending(204), c.timeouts == 0);
    if (a.timeouts) {
      // A login answered late completes nothing.
      Entered(1);
      EXPECT_TRUE(sessions[1]->sent.empty());
      EXPECT_TRUE(a.replies.empty());
    }
    // Back on the master for the next case.
    for (PairingSession* s : sessions) s->connected = s->logged_in = false;
    sessions[0]->connected = sessions[0]->logged_in = true;
    logic->m_session_index = 0;
  }
}

TEST_F(RequestsTest, ACheckBeforeTheRequestLeavesMayStopItQuietly) {
  Owner a(logic.get());
  Packet p = Message(204, 42);
  bool allowed = false;
  int asked = 0;
  RequestOptions options;
  options.server_kind = 1;
  options.before_send = [&] {
    ++asked;
    return allowed;
  };
  ASSERT_TRUE(a.Send(p, options));
  EXPECT_EQ(asked, 0) << "asked once the server is entered, not before";
  Entered(1);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(sessions[1]->sent.empty());
  EXPECT_EQ(a.timeouts, 0) << "the check told the player itself";
  EXPECT_FALSE(a.RequestPending(204));

  // Already at the server: the same check, at once.
  EXPECT_TRUE(a.Send(p, options));
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(sessions[1]->sent.empty());
  EXPECT_EQ(a.RequestCount(), 0);
  allowed = true;
  EXPECT_TRUE(a.Send(p, options));
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(sessions[1]->sent.size(), 1u);
  EXPECT_EQ(jobs.jobs.size(), 1u) << "no entry while already there";
}

}  // namespace
