// The server killed (SIGKILL) at random moments while two players top up with cards,
// redeem coupons, send gifts, play rounds that pay missions and enter sit-and-go
// tournaments that pay prizes; restarted each time on the same database. After every
// kill the money rules hold over the whole database (Store::Audit: every balance its
// ledger, chips created = held + the house's take, nothing below zero) and nothing was
// paid twice: a coupon, a mission, a grant, a day bonus, a card's top-up, a tournament's
// refund or prize.
//
// TOLVAN_KILLS sets the number of kills (10 by default; 50 for the long run by hand),
// TOLVAN_KILL_SEED the random moments (1 by default).
//
// A second case kills the server while it plays many bot-only tables (TOLVAN_KILL_TABLES,
// 100 by default; 2000 for the run by hand) beside one player's table: every round whose
// result the player saw is in the database after the restart, and the money rules hold.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "LiveServer.h"
#include "PaymentGateway.h"
#include "ProtocolClient.h"
#include "ServerProcess.h"
#include "Session.h"
#include "ShopSession.h"
#include "Store.h"
#include "TlsCertificates.h"
#include "TourSession.h"
#include "net/messages/VXGlobalMessages.h"
#include "net/messages/VXPlayerAction.h"
#include "net/messages/VXProtocolTable.h"
#include "net/messages/VXTableMessages.h"

namespace fs = std::filesystem;

namespace {

int64_t Count(const std::string& db, const std::string& sql) { return QueryNumber(db, sql); }

// One player's side of the session. Every call may fail half-way (the server is killed
// under it); the next cycle starts again from the login. The master's port is the one of
// the server's latest start (each start takes free ports; the game, tournament and
// gateway addresses come from the master's answers).
class Player {
 public:
  Player(std::string device, const std::atomic<int>* master, std::string ca)
      : device_(std::move(device)), master_(master), ca_(std::move(ca)) {}

  MasterAccount who;

  // On the master: the coupons (each account may use each once), a top-up with the next
  // test card not known to be taken, and a gift to `friend_id` (rubies; chips now and then).
  void Lobby(const std::string& friend_id, size_t* card, int cycle) {
    ProtocolClient c;
    if (!LoginOnMaster(c, *master_, device_.c_str(), &who)) return;
    for (const char* code : {"TOLVAN", "RUBY05", "WELCOME2PLAY", "SOLO01"}) {
      Packet p(VX_PROTOCOL_SERVICE);
      p.WriteInt32(VX_SERVICE_COUPON);
      p.WriteFixedText(code, 16);
      if (!c.Send(p) || !c.RecvId(VX_PROTOCOL_SERVICE, 5000)) return;
    }
    size_t n = 0;
    const tsrv::TestCard* cards = tsrv::PaymentGateway::TestCards(&n);
    if (*card < n) {
      const VerifyFields v = RequestVerify(c);
      if (v.result != 1) return;
      const tsrv::TestCard& t = cards[*card];
      const int reason = PostTopUp(v.url, ca_, FormBody(TopUpForm(v, t.channel, t.serial, t.pin)));
      if (reason == 0 || reason == 101) ++*card;  // credited, or taken already (before a kill)
    }
    VXType_gift g;
    g.SetRubies(1);
    if (cycle % 4 == 0) g.SetChips(1000000);
    std::memcpy(g.raw + VXType_gift::kRecipientId, friend_id.data(), std::min<size_t>(friend_id.size(), 29));
    Packet gift(VX_PROTOCOL_GIFT_SEND);
    gift.WriteBytes(g.raw, g.kSize);
    if (!c.Send(gift) || !c.RecvId(VX_PROTOCOL_GIFT_SEND, 5000)) return;
  }

  // A friend request (a service exchange on a connection of its own).
  bool AskFriend(const MasterAccount& other) {
    ProtocolClient c;
    if (!LoginOnMaster(c, *master_, device_.c_str(), &who)) return false;
    ProtocolClient service;
    if (!service.Connect(*master_)) return false;
    Packet p(VX_PROTOCOL_FRIEND_REQUEST);
    p.WriteFixedText(who.account_id.c_str(), 30);
    p.WriteInt32(who.user_number);
    p.WriteFixedText("", 50);
    p.WriteFixedText(other.account_id.c_str(), 30);
    return service.Send(p) && service.RecvId(VX_PROTOCOL_FRIEND_REQUEST, 5000) != nullptr;
  }

  // A round at a table: in, the host starts it, out (the server plays the seat to the
  // end and settles it; missions it completes are paid then).
  void Round() {
    ProtocolClient game;
    MasterAccount w;
    if (!EnterThroughMaster(*master_, device_, game, &w) || !EnterRoomPlain(game, 100)) return;
    Packet start(VX_PROTOCOL_GAME_READY);
    start.WriteInt32(0);
    if (!game.Send(start) || !game.RecvId(VX_PROTOCOL_GAME_TURN, 5000)) return;
    Packet leave(VX_PROTOCOL_ROOM_LEAVE);
    leave.WriteInt32(0);
    if (!game.Send(leave)) return;
    game.RecvId(VX_PROTOCOL_ROOM_LEAVE, 5000);
  }

  // Enters the open sit-and-go; the bots fill it at once and it is played out (the
  // player's seat by the server), paying its places.
  void Tournament() {
    TourPlayer t;
    if (!t.Enter(*master_, device_)) return;
    for (const auto& rec : t.List())
      if (rec.Kind() >= 2 && rec.Status() == 4) {
        t.Ask(VX_PROTOCOL_TOURNAMENT_REGIST, rec.TournamentId());
        t.WaitStatus(rec.TournamentId(), 6, 3000);
        return;
      }
  }

 private:
  std::string device_;
  const std::atomic<int>* master_;
  std::string ca_;
};

class KillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A write to a connection the kill just closed (the gateway's TLS writes carry no
    // MSG_NOSIGNAL) must fail that call, not end the test process.
    std::signal(SIGPIPE, SIG_IGN);
    db_ = TempDb("kill");
    ca_ = db_ + ".ca.pem";
    base_ = tsrv::TlsCertificates::BaseForDatabase(db_);
    RemoveCerts();
  }
  void TearDown() override {
    server_->Stop();
    RemoveCerts();
    for (const char* suffix : {"", "-wal", "-shm", ".ca.pem"}) fs::remove(db_ + suffix);
  }
  void RemoveCerts() {
    for (const char* end : {"-ca.pem", "-ca-key.pem", "-tls.pem", "-tls-key.pem", "-tls.lock"}) fs::remove(base_ + end);
  }

  bool Start() {
    const std::vector<std::string> args = {
        "--db", db_, "--master-port", "0", "--game-port", "0", "--tour-port", "0", "--no-http", "--https-port", "0",
        "--ca-out", ca_,
        "--log-level", "1", "--start-chips", "3000000", "--start-rubies", "20", "--grant", "launch:5000:2",
        "--bot-think-ms", "0", "--result-ms", "0", "--ranking-ms", "0", "--stock-cards", "8",
        "--tour-sng", "1000,2,3", "--tour-bot-fill-ms", "0", "--tour-seat-ms", "0", "--tour-stack", "1000",
        "--tour-level-rounds", "1"};
    server_ = std::make_unique<ServerProcess>();
    if (!server_->Start(args)) return false;
    const std::string line = server_->WaitLine("tolvan-server: master", 20000);
    int port = 0;
    if (std::sscanf(line.c_str(), "tolvan-server: master 127.0.0.1:%d", &port) != 1) return false;
    master_ = port;
    return true;
  }

  // The money rules and the once-paid rewards, on the database as the last run left it.
  void Check(const std::string& when) {
    SCOPED_TRACE(when);
    {
      tsrv::Store store;
      ASSERT_TRUE(store.Open(db_, 0, nullptr));
      ASSERT_TRUE(store.IntegrityOk());
      const tsrv::MoneyAudit audit = store.Audit();
      ASSERT_TRUE(audit.ok()) << audit.Text();
    }
    // One day bonus per account and server day (the run lasts one day, or crosses one).
    EXPECT_LE(Count(db_, "SELECT MAX(n) FROM (SELECT COUNT(*) n FROM ledger WHERE reason LIKE 'day bonus %' "
                         "GROUP BY account)"),
              2);
  }

  std::string db_, ca_, base_;
  std::atomic<int> master_{0};
  std::unique_ptr<ServerProcess> server_ = std::make_unique<ServerProcess>();
};

TEST_F(KillTest, MoneyHoldsAndNothingIsPaidTwiceAcrossKillsAtRandomMoments) {
  const char* env = std::getenv("TOLVAN_KILLS");
  const int kills = env ? std::atoi(env) : 10;
  const char* seed_env = std::getenv("TOLVAN_KILL_SEED");
  std::mt19937 rng(seed_env ? static_cast<unsigned>(std::atoi(seed_env)) : 1u);
  const auto began = std::chrono::steady_clock::now();

  ASSERT_TRUE(Start()) << server_->output();
  Player a("kill-a", &master_, ca_), b("kill-b", &master_, ca_);
  // Both log in once (their accounts exist), then ask each other: friends.
  ProtocolClient la, lb;
  ASSERT_TRUE(LoginOnMaster(la, master_, "kill-a", &a.who));
  ASSERT_TRUE(LoginOnMaster(lb, master_, "kill-b", &b.who));
  la.Close();
  lb.Close();
  ASSERT_TRUE(a.AskFriend(b.who));
  ASSERT_TRUE(b.AskFriend(a.who));

  size_t card_a = 0, card_b = 3;
  std::atomic<bool> stop{false};
  int cycles = 0;
  auto session = [&] {
    for (int cycle = 0; !stop; ++cycle, ++cycles) {
      a.Lobby(b.who.account_id, &card_a, cycle);
      if (stop) break;
      b.Lobby(a.who.account_id, &card_b, cycle + 1);
      if (stop) break;
      a.Round();
      if (stop) break;
      b.Round();
      if (stop) break;
      (cycle % 2 ? a : b).Tournament();
    }
  };
  int restarts = 0;
  for (int k = 0; k < kills; ++k) {
    stop = false;
    std::thread run(session);
    // A moment within the next cycle or so: starts, logins, payments, rounds, tournaments.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(5, 600)(rng)));
    server_->Signal(SIGKILL);
    stop = true;
    run.join();
    server_->Stop();  // reaps it
    Check("after kill " + std::to_string(k + 1));
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Start()) << "restart " << k + 1 << ":\n" << server_->output();
    ++restarts;
    // The restart refunds the entries of tournaments the kill cut short.
    Check("after restart " + std::to_string(k + 1));
    if (HasFatalFailure()) return;
  }
  // A last whole cycle without a kill, then a clean stop: the session did its work.
  stop = false;
  a.Lobby(b.who.account_id, &card_a, 0);
  b.Lobby(a.who.account_id, &card_b, 0);
  a.Round();
  b.Tournament();
  server_->Stop();
  Check("at the end");
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  const int64_t rounds = Count(db_, "SELECT COUNT(*) FROM rounds");
  const int64_t topups = Count(db_, "SELECT COUNT(*) FROM topup_cards");
  const int64_t coupons = Count(db_, "SELECT COUNT(*) FROM coupon_uses");
  const int64_t gifts = Count(db_, "SELECT COUNT(*) FROM gifts");
  const int64_t missions = Count(db_, "SELECT COUNT(*) FROM mission_claims");
  const int64_t prizes = Count(db_, "SELECT COUNT(*) FROM ledger WHERE reason LIKE 'tournament prize %'");
  const int64_t refunds = Count(db_, "SELECT COUNT(*) FROM ledger WHERE reason LIKE 'tournament refund %'");
  std::printf("kill test: %d kills, %d restarts, %d session cycles in %.1f s; rounds %lld, top-ups %lld, coupons %lld, "
              "gifts %lld, missions paid %lld, tournament prizes %lld, refunds %lld\n",
              kills, restarts, cycles, seconds, static_cast<long long>(rounds), static_cast<long long>(topups),
              static_cast<long long>(coupons), static_cast<long long>(gifts), static_cast<long long>(missions),
              static_cast<long long>(prizes), static_cast<long long>(refunds));
  EXPECT_GT(topups, 0);
  EXPECT_GT(coupons, 0);
  EXPECT_GT(gifts, 0);
  EXPECT_GT(rounds, 0);
  EXPECT_GT(prizes, 0);
}

// Plays the seat with the simplest legal turn (draw and throw the drawn card; "end" in
// the last turn) and counts the round results received, until the connection ends.
void PlayAndCountResults(ProtocolClient& game, const std::string& account, std::atomic<int>* results) {
  int my_seat = -1;
  auto send = [&](const VXMsg_player_action_request& req) {
    Packet p;
    Build_Packet(req, p);
    return game.Send(p);
  };
  auto answer = [&](int* card) {
    for (;;) {
      auto p = game.Recv(10000);
      if (!p) return -1;
      if (p->id == VXMsg_game_result::kId) ++*results;
      if (p->id != VX_PROTOCOL_GAME_PLAYER_ACTION) continue;
      VXMsg_player_action_event e;
      if (!e.Read(*p)) return -1;
      if (e.ok && e.seat != my_seat && e.action != VX_ACTION_END) continue;
      if (card) *card = e.card.code;
      return static_cast<int>(e.ok);
    }
  };
  Packet start(VX_PROTOCOL_GAME_READY);
  start.WriteInt32(0);
  if (!game.Send(start)) return;
  for (;;) {
    auto p = game.Recv(10000);
    if (!p) return;
    if (p->id == VXMsg_game_result::kId) {
      ++*results;
    } else if (p->id == VXMsg_game_start::kId) {
      VXMsg_game_start m;
      if (!m.Read(*p)) return;
      for (int i = 0; i < m.entry_count; ++i)
        if (m.entries[i].player && account == m.entries[i].player->AccountId()) my_seat = m.entries[i].seat;
    } else if (p->id == VXMsg_game_turn::kId) {
      VXMsg_game_turn m;
      if (!m.Read(*p) || m.status.turn.TurnSeat() != my_seat) continue;
      VXMsg_player_action_request draw;
      draw.action = VX_ACTION_DRAW;
      int card = -1;
      if (!send(draw)) return;
      const int drawn = answer(&card);
      if (drawn < 0) return;
      VXMsg_player_action_request next;
      if (drawn == 1) {
        next.action = VX_ACTION_THROW;
        next.card.code = card;
        next.card.in_hand = 1;
      } else {
        next.action = VX_ACTION_END;  // the last turn: nothing to draw
      }
      if (!send(next) || answer(nullptr) < 0) return;
    } else if (p->id == VX_PROTOCOL_GAME_RESULT_CLOSE) {
      if (!game.Send(start)) return;  // the host starts the next round
    }
  }
}

TEST_F(KillTest, NoSettledRoundIsLostWhenKilledUnderManyBotTables) {
  const char* env = std::getenv("TOLVAN_KILL_TABLES");
  const int tables = env ? std::max(1, std::atoi(env)) : 100;
  const char* kills_env = std::getenv("TOLVAN_KILLS");
  const int kills = std::clamp(kills_env ? std::atoi(kills_env) : 3, 1, 10);
  std::mt19937 rng(7);
  // At many tables the bots' pace of the benchmark (a turn every 100 ms), at few a
  // quicker one, so that the writer always has rounds queued when the kill comes.
  const std::string think = tables >= 1000 ? "100" : "5";
  int64_t seen_total = 0;
  int number = 0;
  for (int k = 0; k < kills; ++k) {
    SCOPED_TRACE("kill " + std::to_string(k + 1));
    server_ = std::make_unique<ServerProcess>();
    ASSERT_TRUE(server_->Start({"--db", db_, "--master-port", "0", "--game-port", "0", "--no-http", "--log-level",
                                "1", "--bot-tables", std::to_string(tables), "--bot-think-ms", think,
                                "--result-ms", "0", "--ranking-ms", "0", "--auto-start-ms", "0"}));
    const std::string line = server_->WaitLine("tolvan-server: master", 120000);
    int port = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "tolvan-server: master 127.0.0.1:%d", &port), 1) << server_->output();
    const int64_t rounds_before = Count(db_, "SELECT COUNT(*) FROM rounds");
    ProtocolClient game;
    std::string account;
    int64_t chips = 0;
    ASSERT_TRUE(EnterThroughMaster(port, "kill-load", game, &account, &number, &chips));
    ASSERT_TRUE(EnterRoomPlain(game, 100));
    std::atomic<int> results{0};
    std::thread play([&] { PlayAndCountResults(game, account, &results); });
    // Kill once the player saw a few results, at a random moment after that.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (results < 2 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 700)(rng)));
    server_->Signal(SIGKILL);
    play.join();  // the connection ends with the process
    server_->Stop();
    const int seen = results;
    ASSERT_GE(seen, 2) << "the player's rounds did not finish";
    seen_total += seen;
    // Every result the player received was written before it was sent.
    const int64_t stored = Count(db_, "SELECT COUNT(*) FROM round_seats WHERE account = " + std::to_string(number));
    EXPECT_GE(stored, seen_total) << "a round the player saw settled is not in the database";
    EXPECT_GT(Count(db_, "SELECT COUNT(*) FROM rounds"), rounds_before) << "the bot tables settled nothing";
    Check("after kill " + std::to_string(k + 1));
    if (HasFatalFailure()) return;
    seen_total = stored;  // rounds written but not yet sent count from here on
  }
  std::printf("kill test under load: %d bot tables, %d kills; %lld rounds stored, %lld of them the player's\n", tables,
              kills, static_cast<long long>(Count(db_, "SELECT COUNT(*) FROM rounds")),
              static_cast<long long>(seen_total));
}

}  // namespace
