// The game session against a scripted server on loopback: connecting, request/reply
// pairing (SendAndWait, SendAsync), dispatch to the owner, busy, close and reset.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "NetTestSupport.h"
#include "framework/ZBThread.h"
#include "net/CGameSession.h"

using namespace nettest;

namespace {

// FakeOwner records what the session reports to it: connect and close counts, the index of the
// last connecting session, and the ids of dispatched packets in arrival order. The id list sits
// behind mutex because a worker thread can dispatch while the test thread reads Ids().
class FakeOwner : public ISessionOwner {
 public:
  void OnSessionConnect(IGameSession* s) override {
    ++connects;
    last_index = s->SessionIndex();
  }
  void OnSessionClose(IGameSession*) override { ++closes; }
  // Accepts every packet by returning 1; the id is appended under the mutex, so a dispatch from a
  // worker and a read from the test thread never touch the vector at the same time.
  int ProcessPacket(Packet* p) override {
    std::lock_guard<std::mutex> g(mutex);
    ids.push_back(p->id);
    return 1;
  }
  // Returns a copy taken under the lock, so callers can compare or index it without holding the
  // mutex.
  std::vector<uint16_t> Ids() {
    std::lock_guard<std::mutex> g(mutex);
    return ids;
  }
  // Atomic so the test thread can read these while another thread updates them.
  std::atomic<int> connects{0}, closes{0}, last_index{-1};
  std::mutex mutex;
  std::vector<uint16_t> ids;
};

// What RecordReply saw: how often it ran, the id of the last reply and the first int32 of that
// reply's payload.
struct CallbackRecord {
  int calls = 0;
  uint16_t id = 0;
  int32_t value = 0;
};
// Callback for SendAsync, where user is the CallbackRecord passed alongside it; the cast only
// holds when the two are paired as in these tests. A reply built as Wire(170, Int32Payload(42))
// leaves calls 1, id 170 and value 42.
int RecordReply(void* user, Packet* reply) {
  auto* r = static_cast<CallbackRecord*>(user);
  ++r->calls;
  r->id = reply->id;
  reply->ReadInt32(&r->value);
  return 1;
}

// Each test gets a fresh session with index 1 reporting to owner. Members are destroyed in reverse
// order, so session goes first, before the peer and the owner it refers to.
class GameSessionTest : public ::testing::Test {
 protected:
  void SetUp() override { session = std::make_unique<CGameSession>(1, &owner); }
  // ASSERT inside a void helper only leaves the helper, so a failed connect or accept does not
  // stop the calling test by itself.
  void ConnectTo(LoopbackPeer& p, bool indicator = false) {
    ASSERT_EQ(session->Connect("127.0.0.1", p.Port(), indicator), 1);
    ASSERT_TRUE(p.Accept());
  }
  void Pump() { session->ProcessEvent(60000); }
  // Pumps until the owner has seen `n` packets (or a time-out).
  bool PumpUntilOwnerHas(size_t n) {
    return PumpUntil([&] { Pump(); }, [&] { return owner.Ids().size() >= n; });
  }
  LogCapture log;
  FakeIndicator indicator;
  FakeOwner owner;
  LoopbackPeer peer;
  std::unique_ptr<CGameSession> session;
};

// Connecting with the indicator shows it once with a 30000 timeout and stops it once, tells the
// owner once with index 1, and replaces the key with kSessionKey.
TEST_F(GameSessionTest, ConnectReportsToTheOwnerAndSwitchesToTheSessionKey) {
  ConnectTo(peer, true);
  EXPECT_EQ(owner.connects, 1);
  EXPECT_EQ(owner.last_index, 1);
  EXPECT_TRUE(session->ConnectNotified());
  EXPECT_EQ(indicator.shows, 1);
  EXPECT_EQ(indicator.last_timeout, 30000u);
  EXPECT_EQ(indicator.stops, 1);
  char key[ZBClientSocket::kKeySize];
  session->GetKey(key);
  EXPECT_STREQ(key, kSessionKey);
  EXPECT_TRUE(log.Contains("CGameSession::Connect 127.0.0.1:" + std::to_string(peer.Port())));

  // Already connected: nothing new happens.
  EXPECT_EQ(session->Connect("127.0.0.1", peer.Port(), false), 1);
  EXPECT_EQ(owner.connects, 1);

  // Server packets enciphered with the session key reach the owner deciphered.
  auto p = std::make_unique<Packet>(305);
  p->WriteInt32(1234);
  // The test enciphers with kSessionKey itself, so the owner receiving id 305 shows that the
  // session deciphers with the session key once connected.
  p->Encipher(kSessionKey, std::strlen(kSessionKey));
  Bytes wire(p->length);
  p->SerializeTo(wire.data(), wire.size());
  ASSERT_TRUE(peer.Send(wire));
  ASSERT_TRUE(PumpUntilOwnerHas(1));
  EXPECT_EQ(owner.Ids()[0], 305);
}

// The server answers request 148 with one stream: 300 carrying 0, then 148 carrying 11, then 148
// carrying 22. SendAndWait must return the first 148 (value 11), unread. Later pumps hand the rest
// to the owner: 300 and the second 148 when not busy, nothing when busy.
TEST_F(GameSessionTest, SendAndWaitTakesTheFirstMatchingReply) {
  struct Case {
    bool busy;
    std::vector<uint16_t> dispatched;  // what the owner sees once everything arrived
  } cases[] = {{false, {300, 148}}, {true, {}}};
  for (const Case& c : cases) {
    LoopbackPeer srv;
    // Cleared between cases so each case's expectation sees only its own dispatches.
    owner.ids.clear();
    ConnectTo(srv);
    // Busy is set before the request goes out, so the extra packets that arrive with the reply
    // fall under it.
    session->SetBusy(c.busy);
    std::thread server([&] {
      RawPacket req;
      // On a failed read or a wrong id the server sends nothing, and SendAndWait fails after its
      // 3000 ms instead of hanging the test.
      if (!srv.ReadPacket(&req) || req.id != 148) return;
      Bytes stream = Wire(300, Int32Payload(0));
      for (int32_t v : {11, 22}) {
        Bytes r = Wire(148, Int32Payload(v));
        stream.insert(stream.end(), r.begin(), r.end());
      }
      srv.Send(stream);
    });
    auto req = std::make_unique<Packet>(148);
    req->WriteInt32(2);
    EXPECT_EQ(session->SendAndWait(*req, 3000, false), 1);
    server.join();
    Packet& reply = session->ReplyBuffer();
    EXPECT_EQ(reply.id, 148);
    // read_pos 0 means the reply comes back unread, so ReadInt32 yields the first payload value,
    // 11.
    EXPECT_EQ(reply.read_pos, 0u);
    int32_t v = 0;
    EXPECT_EQ(reply.ReadInt32(&v), 1);
    EXPECT_EQ(v, 11);
    EXPECT_FALSE(session->IsWaiting());
    for (int i = 0; i < 5; ++i) Pump();
    EXPECT_EQ(owner.Ids(), c.dispatched) << "busy " << c.busy;
    // Busy is cleared and the session closed so the next case connects from scratch to its own
    // peer.
    session->SetBusy(false);
    session->Close();
  }
}

// An owner with a dispatch lock that notes, for every packet it is given, whether the
// dispatching thread held that lock (another thread cannot take it then).
class LockingOwner : public FakeOwner {
 public:
  CriticalSection* DispatchLock() override { return &lock; }
  // The probe runs on its own thread and is joined before dispatch goes on. If the probe could
  // take the lock, the dispatching thread was not holding it. Once held_each_time turns false, it
  // stays false.
  int ProcessPacket(Packet* p) override {
    bool free = false;
    std::thread probe([&] {
      free = lock.try_lock();
      if (free) lock.unlock();
    });
    probe.join();
    held_each_time = held_each_time && !free;
    return FakeOwner::ProcessPacket(p);
  }
  CriticalSection lock;
  std::atomic<bool> held_each_time{true};
};

// Nothing pumps on the test thread here. The worker sends 148 and waits, while the server sends
// 301 and 302 ahead of the reply. The waiting worker itself must hand 301 and 302 to the owner
// under the owner's lock and still return 1.
TEST_F(GameSessionTest, AWorkerWaitingForAReplyDispatchesOtherPacketsUnderTheOwnersLock) {
  LockingOwner locking;
  CGameSession s(2, &locking);
  ASSERT_EQ(s.Connect("127.0.0.1", peer.Port(), false), 1);
  ASSERT_TRUE(peer.Accept());
  std::thread server([&] {
    RawPacket req;
    if (!peer.ReadPacket(&req) || req.id != 148) return;
    Bytes stream = Wire(301, Int32Payload(0));
    Bytes more = Wire(302, Int32Payload(0));
    Bytes reply = Wire(148, Int32Payload(5));
    stream.insert(stream.end(), more.begin(), more.end());
    stream.insert(stream.end(), reply.begin(), reply.end());
    peer.Send(stream);
  });
  int result = 0;
  std::thread worker([&] {
    auto req = std::make_unique<Packet>(148);
    result = s.SendAndWait(*req, 3000, false);
  });
  worker.join();
  server.join();
  EXPECT_EQ(result, 1);
  EXPECT_EQ(locking.Ids(), (std::vector<uint16_t>{301, 302}));
  EXPECT_TRUE(locking.held_each_time);
}

// A worker thread that waits for a reply which never comes.
class WaitingWorker : public ZBThread {
 public:
  explicit WaitingWorker(CGameSession* s) : session(s) {}
  // Ending in the destructor stops the thread even when an ASSERT leaves the test before the
  // explicit End.
  ~WaitingWorker() override { End(); }
  // No reply is ever sent, so only the stop request can end this 60000 ms wait. The test reads
  // result and returned after End.
  int Run(ZBTHREAD_PARAM_HEADER*) override {
    auto req = std::make_unique<Packet>(148);
    result = session->SendAndWait(*req, 60000, false);
    returned = true;
    return 1;
  }
  CGameSession* session;
  std::atomic<int> result{-1};
  std::atomic<bool> returned{false};
};

// Once the peer has read the request, the worker is inside SendAndWait. End must make that wait
// return 0 and leave the session not waiting. WasAbandoned false shows the thread finished within
// End's own wait.
TEST_F(GameSessionTest, AWaitGivesUpWhenItsWorkerIsToldToStop) {
  ConnectTo(peer);
  WaitingWorker worker(session.get());
  ASSERT_EQ(worker.Begin(), 1);
  RawPacket req;
  ASSERT_TRUE(peer.ReadPacket(&req));  // the request is out; the worker now waits
  worker.End();
  EXPECT_FALSE(worker.WasAbandoned());  // ended well inside End's own wait
  EXPECT_TRUE(worker.returned);
  EXPECT_EQ(worker.result, 0);
  EXPECT_FALSE(session->IsWaiting());
}

// With the last argument true, the indicator is shown once and stopped once around the 200 ms
// wait, which returns 0. Because nothing awaits 148 any more, the late reply is dispatched to the
// owner like any other packet.
TEST_F(GameSessionTest, SendAndWaitTimesOutAndTheLateReplyGoesToTheGlobalDispatch) {
  ConnectTo(peer);
  auto req = std::make_unique<Packet>(148);
  const uint32_t start = GetTickMs();
  EXPECT_EQ(session->SendAndWait(*req, 200, true), 0);
  EXPECT_GE(TicksSince(start), 200u);
  EXPECT_FALSE(session->IsWaiting());
  EXPECT_EQ(indicator.shows, 1);
  EXPECT_EQ(indicator.stops, 1);
  RawPacket got;
  ASSERT_TRUE(peer.ReadPacket(&got));
  EXPECT_EQ(got.id, 148);

  ASSERT_TRUE(peer.Send(Wire(148, Int32Payload(5))));
  ASSERT_TRUE(PumpUntilOwnerHas(1));
  EXPECT_EQ(owner.Ids(), std::vector<uint16_t>{148});
}

// While request 150 is outstanding, a second SendAndWait for 151 returns 0 and puts nothing on the
// wire. The first waiter still gets its reply and returns 1.
TEST_F(GameSessionTest, SecondSendAndWaitWhileOneIsOutstandingFailsWithoutSending) {
  ConnectTo(peer);
  std::atomic<int> first_result{-1};
  std::thread waiter([&] {
    auto req = std::make_unique<Packet>(150);
    first_result = session->SendAndWait(*req, 5000, false);
  });
  RawPacket got;
  ASSERT_TRUE(peer.ReadPacket(&got));
  EXPECT_EQ(got.id, 150);
  ASSERT_TRUE(session->IsWaiting());

  auto second = std::make_unique<Packet>(151);
  EXPECT_EQ(session->SendAndWait(*second, 1000, false), 0);
  EXPECT_TRUE(peer.Silent(100));  // nothing was sent for it

  ASSERT_TRUE(peer.Send(Wire(150, Int32Payload(1))));
  waiter.join();
  EXPECT_EQ(first_result, 1);
}

// With no connection the call returns 0 and leaves no wait outstanding.
TEST_F(GameSessionTest, SendAndWaitOnAClosedSessionFailsAtOnce) {
  auto req = std::make_unique<Packet>(150);
  EXPECT_EQ(session->SendAndWait(*req, 5000, false), 0);
  EXPECT_FALSE(session->IsWaiting());
}

// Waiting until the socket is readable makes sure packet 300 has arrived before the single pump.
// BufferedBytes 0 shows the busy pump consumed its bytes rather than keeping them for later. Only
// 301, sent after busy is cleared, reaches the owner.
TEST_F(GameSessionTest, PacketsAreDroppedWhileBusy) {
  ConnectTo(peer);
  session->SetBusy(true);
  ASSERT_TRUE(peer.Send(Wire(300, Int32Payload(0))));
  ASSERT_TRUE(WaitReadable(session->SocketHandle(), 14));
  Pump();
  EXPECT_EQ(session->BufferedBytes(), 0u);
  EXPECT_TRUE(owner.Ids().empty());

  session->SetBusy(false);
  ASSERT_TRUE(peer.Send(Wire(301, Int32Payload(0))));
  ASSERT_TRUE(PumpUntilOwnerHas(1));
  EXPECT_EQ(owner.Ids(), std::vector<uint16_t>{301});
}

// The unrelated 171 arriving first goes to the owner. The awaited 170 carrying 42 goes only to the
// callback, after which the indicator stops and nothing is outstanding.
TEST_F(GameSessionTest, SendAsyncReplyGoesToTheCallbackOrTheOwner) {
  ConnectTo(peer);
  CallbackRecord rec;
  auto req = std::make_unique<Packet>(170);
  ASSERT_EQ(session->SendAsync(*req, &rec, &RecordReply), 1);
  EXPECT_TRUE(session->IsWaiting());
  EXPECT_EQ(session->AwaitedId(), 170);
  EXPECT_EQ(indicator.shows, 1);
  Bytes stream = Wire(171, Int32Payload(0));
  Bytes reply = Wire(170, Int32Payload(42));
  stream.insert(stream.end(), reply.begin(), reply.end());
  ASSERT_TRUE(peer.Send(stream));
  ASSERT_TRUE(PumpUntil([&] { Pump(); }, [&] { return rec.calls > 0; }));
  EXPECT_EQ(rec.calls, 1);
  EXPECT_EQ(rec.id, 170);
  EXPECT_EQ(rec.value, 42);
  EXPECT_EQ(indicator.stops, 1);
  EXPECT_FALSE(session->IsWaiting());
  EXPECT_EQ(owner.Ids(), std::vector<uint16_t>{171});

  // Without a callback the awaited reply still reaches the owner.
  ASSERT_EQ(session->SendAsync(*req, nullptr, nullptr), 1);
  // With no callback, reply 170 becomes the owner's second id, and rec stays at one call.
  ASSERT_TRUE(peer.Send(Wire(170, Int32Payload(1))));
  ASSERT_TRUE(PumpUntilOwnerHas(2));
  EXPECT_EQ(owner.Ids()[1], 170);
  EXPECT_FALSE(session->IsWaiting());
  EXPECT_EQ(rec.calls, 1);

  // SendNoWait leaves nothing outstanding.
  ASSERT_EQ(session->SendNoWait(*req), 1);
  EXPECT_FALSE(session->IsWaiting());
}

// A second asynchronous request while the first is unanswered keeps the first one's
// callback: each reply reaches the request it answers, oldest first for one id.
TEST_F(GameSessionTest, TwoOutstandingAsyncRequestsEachGetTheirOwnReply) {
  // Three requests are outstanding and AwaitedId reports the oldest, 175. The replies arrive as
  // 204 (3), 175 (1), 175 (2): first gets 1, second gets 2, other gets 3. The owner sees none of
  // them.
  ConnectTo(peer);
  CallbackRecord first, second, other;
  auto a = std::make_unique<Packet>(175);
  auto b = std::make_unique<Packet>(175);
  auto c = std::make_unique<Packet>(204);
  ASSERT_EQ(session->SendAsync(*a, &first, &RecordReply), 1);
  ASSERT_EQ(session->SendAsync(*b, &second, &RecordReply), 1);
  ASSERT_EQ(session->SendAsync(*c, &other, &RecordReply), 1);
  EXPECT_EQ(session->AsyncOutstanding(), 3u);
  EXPECT_EQ(session->AwaitedId(), 175);
  Bytes stream = Wire(204, Int32Payload(3));
  for (int32_t v : {1, 2}) {
    Bytes r = Wire(175, Int32Payload(v));
    stream.insert(stream.end(), r.begin(), r.end());
  }
  ASSERT_TRUE(peer.Send(stream));
  ASSERT_TRUE(PumpUntil([&] { Pump(); }, [&] { return first.calls + second.calls + other.calls == 3; }));
  EXPECT_EQ(first.calls, 1);
  EXPECT_EQ(first.value, 1);
  EXPECT_EQ(second.calls, 1);
  EXPECT_EQ(second.value, 2);
  EXPECT_EQ(other.calls, 1);
  EXPECT_EQ(other.value, 3);
  EXPECT_FALSE(session->IsWaiting());
  EXPECT_TRUE(owner.Ids().empty());
  EXPECT_EQ(indicator.stops, 1) << "the indicator stops once nothing is outstanding";
}

// Closing with a SendAsync outstanding stops the indicator one more time and tells the owner once.
// It clears the logged-in, connect-notified, enter-time, host and port state, but HelloOk stays
// true and the kind returns to the session index, 1.
TEST_F(GameSessionTest, ClosingAbandonsTheSendAsyncAndClearsTheConnectionState) {
  ConnectTo(peer);
  session->Info().SetHost("127.0.0.1");
  session->Info().SetPort(peer.Port());
  session->SetLoggedIn(true);
  session->SetHelloOk(true);
  session->SetEnterTime(99);
  CallbackRecord rec;
  auto req = std::make_unique<Packet>(160);
  ASSERT_EQ(session->SendAsync(*req, &rec, &RecordReply), 1);
  const int stops_before = indicator.stops;

  session->Close();
  EXPECT_FALSE(session->IsConnected());
  EXPECT_FALSE(session->IsWaiting());
  EXPECT_EQ(indicator.stops, stops_before + 1);
  EXPECT_EQ(owner.closes, 1);
  EXPECT_FALSE(session->IsLoggedIn());
  EXPECT_FALSE(session->ConnectNotified());
  EXPECT_TRUE(session->HelloOk());
  EXPECT_EQ(session->EnterTime(), 0u);
  EXPECT_STREQ(session->Info().Host(), "");
  EXPECT_EQ(session->Info().Port(), 0);
  EXPECT_EQ(session->Info().Kind(), 1);
  EXPECT_TRUE(peer.SeesClose());

  // After reconnecting, a packet with the abandoned id is an ordinary packet.
  LoopbackPeer again;
  ConnectTo(again);
  // After the reconnect, id 160 goes to the owner, and the abandoned callback never runs.
  ASSERT_TRUE(again.Send(Wire(160, Int32Payload(0))));
  ASSERT_TRUE(PumpUntilOwnerHas(1));
  EXPECT_EQ(rec.calls, 0);

  // CloseAndWait on a connected session ends disconnected; on a closed one it clears
  // the logged-in flag.
  EXPECT_EQ(session->CloseAndWait(), 1);
  EXPECT_FALSE(session->IsConnected());
  // On an already closed session, CloseAndWait still returns 1 and clears the logged-in flag set
  // just above.
  session->SetLoggedIn(true);
  EXPECT_EQ(session->CloseAndWait(), 1);
  EXPECT_FALSE(session->IsLoggedIn());
}

// Kind is set to 2 before the reset and comes back as 1. Host and port survive, and the key
// returns to kInitialSocketKey.
TEST_F(GameSessionTest, ResetKeepingServerKeepsTheAddressAndRestoresTheInitialKey) {
  ConnectTo(peer);
  session->Info().SetHost("127.0.0.1");
  session->Info().SetPort(peer.Port());
  session->Info().SetKind(2);
  session->ResetKeepingServer();
  EXPECT_FALSE(session->IsConnected());
  EXPECT_STREQ(session->Info().Host(), "127.0.0.1");
  EXPECT_EQ(session->Info().Port(), peer.Port());
  EXPECT_EQ(session->Info().Kind(), 1);  // the kind follows the session's index
  char key[ZBClientSocket::kKeySize];
  session->GetKey(key);
  EXPECT_STREQ(key, kInitialSocketKey);
  // Ready to connect again to the kept address.
  LoopbackPeer again;
  session->Info().SetPort(again.Port());
  EXPECT_EQ(session->Connect(session->Info().Host(), session->Info().Port(), false), 1);
}

TEST_F(GameSessionTest, HostFieldWithoutTerminatorIsRefusedWithinItsSixteenBytes) {
  ServerInfo info;
  // The 40 bytes of '1' leave no terminator within the 16-byte host field, so Connect must refuse
  // with 0 rather than read past it.
  std::memset(info.raw, '1', 40);  // host, selectors and port all non-zero text
  EXPECT_EQ(session->Connect(info.Host(), peer.Port(), false), 0);
  EXPECT_FALSE(session->IsConnected());
}

TEST_F(GameSessionTest, LastWordsOfAServerThatHangsUpAllReachTheOwner) {
  // A kick or maintenance notice followed by the close: the session's close frees its
  // buffers, so everything complete must have been dispatched before.
  ConnectTo(peer);
  // Twelve complete packets, which the expectation below takes as ids 330 through 341 in order.
  Bytes stream = WireRun(330, 12);
  Bytes partial = Wire(350, Int32Payload(7));
  partial.resize(partial.size() - 2);  // cut off: never complete, never dispatched
  stream.insert(stream.end(), partial.begin(), partial.end());
  ASSERT_TRUE(peer.Send(stream));
  peer.CloseClient();
  // The session must notice the hang-up on its own. By then all twelve complete packets have
  // reached the owner, the truncated 350 never does, and the close is reported once.
  ASSERT_TRUE(PumpUntil([&] { Pump(); }, [&] { return !session->IsConnected(); }));
  std::vector<uint16_t> want;
  for (int i = 0; i < 12; ++i) want.push_back(static_cast<uint16_t>(330 + i));
  EXPECT_EQ(owner.Ids(), want);
  EXPECT_EQ(owner.closes, 1);
}

// For indices 0 to 3, index and kind both equal i, and a new session starts disconnected and not
// logged in.
TEST(GameSessionFactory, CreatesSessionsWithTheirIndexAndKind) {
  FakeOwner owner;
  for (int i = 0; i < 4; ++i) {
    std::unique_ptr<IGameSession> s(CreateGameSession(i, &owner));
    EXPECT_EQ(s->SessionIndex(), i);
    EXPECT_EQ(s->Info().Kind(), i);
    EXPECT_FALSE(s->IsConnected());
    EXPECT_FALSE(s->IsLoggedIn());
  }
}

}  // namespace
