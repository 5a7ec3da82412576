// The local server's request dispatch, fed sequences of requests from three logged-in
// players (any message id, any payload) on a fresh database in memory, against its money
// rules: after every request no player's money moved by another player's request except
// as the rules allow (a gift received, a round settled, a mission it completed, a
// tournament's refund or prize), no request stores a gift or a message from an account
// that its addressee blocks, and after the sequence every rule of Store::Audit holds
// (balances equal their ledger, chips created = held + the house's take, nothing below
// zero, once-paid rewards paid once). A broken rule aborts, as a crash does.
//
// Input: byte 0 places the players (2 bits each: 1 on the game server, 2 on the
// tournament server, else on the master), then steps, each:
//   u8 slot      player = slot % 3; connection = slot / 3 % 4: 0 master, 1 game server,
//                2 tournament server (that player's, opened when missing), 3 a connection
//                of its own on the master that never logged in (the service exchanges)
//   u8 id        below 0xF0: the dispatch table's id number id % rows; else a u16 id follows
//   u16 length   of the payload (cut at the end of the input)
//   u8 patches   (low 2 bits: how many), each u8 what, u16 offset: writes into the payload
//                player (what >> 1) % 3's account id text (what & 1 = 0, 30 bytes), user
//                number (what & 1 = 1, int32) or, with what & 0x80, the value of the online
//                reward's prompt it was sent last (int32), so that requests naming players
//                and answering prompts can be made
//   payload
// The server's timers: bots, results and the tournaments' fills and deals run at once
// (their delays are 0); a player's turn limit and the scheduled events never come, so a
// sequence is deterministic (the shuffles are seeded).
//
// It runs with -entropic=0 (fuzz_server_requests.options): a run reaches some 80 000
// features, and the entropic schedule's bookkeeping of them costs several times the run.
// FUZZ_SERVER_SHOW=1 prints the server's trace and the ledger an input left.
// FUZZ_SERVER_WRITE_CORPUS=dir writes the seed sequences (logins, purchases, gifts,
// coupons, the mini-game, missions from rounds, tournaments, table moves, block lists)
// into dir.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ServerImpl.h"
#include "Wire.h"
#include "framework/Log.h"
#include "net/messages/VXBlockMessages.h"
#include "net/messages/VXGlobalMessages.h"
#include "net/messages/VXLoginMessages.h"
#include "net/messages/VXPlayerAction.h"
#include "net/messages/VXProtocolTable.h"
#include "net/messages/VXSocialRecords.h"
#include "net/messages/VXTableMessages.h"

namespace {

using tsrv::ConnPtr;
using tsrv::Role;

constexpr int kPlayers = 3;
constexpr int kMaxSteps = 64;
// Handlers run after one request at most (a whole tournament of bots fits).
constexpr int kMaxHandlers = 200000;

[[noreturn]] void Finding(const std::string& what) {
  std::fprintf(stderr, "money rule broken: %s\n", what.c_str());
  std::abort();
}

// The database of one input: a file in memory, so that the checks read it on a
// connection of their own.
std::string DbPath() {
  return (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + std::string("/tolvan_fuzz_server_") +
         std::to_string(::getpid()) + ".db";
}

// A fresh server on a fresh database for one input.
class World {
 public:
  World() {
    const bool show = std::getenv("FUZZ_SERVER_SHOW") != nullptr;
    static const bool quiet = [show] {
      LogConfig log = LogCurrentConfig();
      if (show) return false;
      log.level_mask = 0;
      LogConfigure(log);
      return true;
    }();
    (void)quiet;
    tsrv::ServerConfig cfg;
    cfg.master_port = 0;
    cfg.game_port = 0;
    cfg.tour_port = 0;
    cfg.http_port = -1;
    cfg.https_port = -1;
    cfg.db_path = DbPath();
    for (const char* suffix : {"", "-wal", "-shm"}) ::unlink((cfg.db_path + suffix).c_str());
    cfg.seed = 7;
    cfg.log_level = show ? 3 : 0;
    cfg.encipher = false;
    cfg.bot_think_ms = 0;
    cfg.result_ms = 0;
    cfg.ranking_ms = 0;
    cfg.auto_start_ms = 0;
    cfg.turn_seconds = 100000;
    cfg.stock_cards = 10;
    cfg.card_change_items = 1;
    cfg.idle_seconds = 100000;
    cfg.start_rubies = 50;
    cfg.start_chips = 5000000;  // enough for a gift of chips (1 000 000 and the fee)
    cfg.grants = {{"fuzz", 2000, 1}};
    cfg.online_reward_ms = 0;  // the prompt comes at once; its value is a patch (below)
    cfg.bots_per_table = 2;
    // Small sit-and-go events (two places, and three with ruby units) that bots fill at
    // once and play out within a request; a scheduled one that never starts.
    cfg.tour_timetable = {{2, 1000, 2, 0, 0, 0, 0}, {3, 10000, 3, 3, 0, 0, 0}, {1, 1000, 16, 0, 1000000, 0, 8}};
    cfg.tour_bot_fill_ms = 0;
    cfg.tour_seat_ms = 0;
    cfg.tour_stack = 1000;
    cfg.tour_level_rounds = 1;
    server_ = std::make_unique<tsrv::Server>(cfg);
    std::string error;
    if (!server_->Start(&error)) {
      std::fprintf(stderr, "the server did not start: %s\n", error.c_str());
      std::abort();
    }
    m_ = &server_->impl_for_tests();
    routed_ = tsrv::Server::Impl::RoutedIds();
    if (sqlite3_open_v2(cfg.db_path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) std::abort();
  }
  ~World() {
    sqlite3_close(db_);
    for (auto& row : conns_)
      for (auto& c : row) c.reset();
    for (auto& c : service_) c.reset();
    server_.reset();
    for (int fd : peers_) ::close(fd);
    for (const char* suffix : {"", "-wal", "-shm"}) ::unlink((DbPath() + suffix).c_str());
  }
  sqlite3* db() { return db_; }

  // A connection of `role` as the acceptor makes one, its far end kept to be drained.
  ConnPtr Connect(Role role) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fds) != 0) std::abort();
    asio::ip::tcp::socket s(m_->io);
    s.assign(asio::ip::tcp::v4(), fds[0]);
    auto c = std::make_shared<tsrv::Connection>(m_, std::move(s), role);
    c->peer = "127.0.0.1";
    m_->conns.insert(c);
    peers_.push_back(fds[1]);
    peer_of_[c.get()] = fds[1];
    return c;
  }

  // One request as the socket hands it to the dispatcher: framed, parsed, dispatched;
  // then everything it set off runs.
  void Request(const ConnPtr& c, uint16_t id, const uint8_t* payload, size_t n) {
    captured_.clear();
    capture_fd_ = peer_of_[c.get()];
    Packet out(id);
    if (n) out.WriteBytes(payload, n);
    out.mark = 1;
    static uint8_t wire[kPacketMaxWire];
    const size_t len = out.SerializeTo(wire, sizeof(wire));
    uint16_t length = 0;
    if (len && c->open() && tsrv::CheckFrame(wire, len, &length) == tsrv::Frame::kPacket) {
      auto p = std::make_unique<Packet>();
      if (tsrv::ParseFrame(wire, length, p.get()))
        m_->Dispatch(c, *p);
      else
        c->Close("packet rejected");
    }
    Pump();
  }
  template <class M>
  void Send(const ConnPtr& c, const M& msg) {
    Packet p;
    Build_Packet(msg, p);
    Request(c, p.id, p.payload, p.PayloadLength());
  }

  void Pump() {
    m_->io.restart();
    for (int i = 0; i < kMaxHandlers && m_->io.poll_one(); ++i)
      if (i % 512 == 511) Drain();
    Drain();
  }
  void Drain() {
    static uint8_t sink[65536];
    for (int fd : peers_)
      for (ssize_t got; (got = ::read(fd, sink, sizeof(sink))) > 0;)
        if (fd == capture_fd_ && captured_.size() < (1u << 20)) captured_.insert(captured_.end(), sink, sink + got);
  }

  // The word at `offset` of the first answer with `id` to the last request, when one came.
  std::optional<int32_t> AnswerWord(uint16_t id, size_t offset) const {
    for (size_t at = 0; at + kPacketHeaderSize <= captured_.size();) {
      uint16_t length = 0, got = 0;
      std::memcpy(&length, &captured_[at + 2], 2);
      std::memcpy(&got, &captured_[at + 4], 2);
      if (length < kPacketHeaderSize || at + length > captured_.size()) break;
      if (got == id) {
        int32_t word = 0;
        if (kPacketHeaderSize + offset + 4 > length) return std::nullopt;
        std::memcpy(&word, &captured_[at + kPacketHeaderSize + offset], 4);
        return word;
      }
      at += length;
    }
    return std::nullopt;
  }

  tsrv::Server::Impl& m() { return *m_; }
  const std::vector<uint16_t>& routed() const { return routed_; }

  // The players' connections: [player][role], and each player's service connection.
  ConnPtr conns_[kPlayers][3];
  ConnPtr service_[kPlayers];
  int64_t ids_[kPlayers] = {};
  std::string account_ids_[kPlayers];

 private:
  std::unique_ptr<tsrv::Server> server_;
  tsrv::Server::Impl* m_ = nullptr;
  std::vector<uint16_t> routed_;
  std::vector<int> peers_;
  std::map<const tsrv::Connection*, int> peer_of_;
  int capture_fd_ = -1;
  std::vector<uint8_t> captured_;  // what the last request's connection was sent
  sqlite3* db_ = nullptr;
};

// Hello and a device login on the master, then for `role` 1 or 2 the server address and
// the entering login there, as the client does it.
void Place(World& w, int player, int role) {
  auto master = w.Connect(Role::kMaster);
  w.conns_[player][0] = master;
  w.Send(master, VXMsg_hello_request{});
  VXMsg_login_request login;
  std::snprintf(login.token, sizeof(login.token), "fuzz-device-%d", player);
  w.Send(master, login);
  if (!master->logged_in) Finding("a fresh device login was refused");
  w.ids_[player] = master->account;
  auto a = w.m().store.FindById(master->account);
  w.account_ids_[player] = a ? a->account_id : std::string();
  if (role != 1 && role != 2) return;
  Packet ask(tsrv::kMsgServerAddress);
  ask.WriteInt32(role);
  ask.WriteInt32(0);
  ask.WriteInt32(-1);
  w.Request(master, ask.id, ask.payload, ask.PayloadLength());
  auto there = w.Connect(static_cast<Role>(role));
  w.conns_[player][role] = there;
  Packet enter(VX_PROTOCOL_LOGIN);
  enter.WriteMarker();
  enter.WriteFixedText(w.account_ids_[player].c_str(), 30);
  enter.WriteInt32(static_cast<int32_t>(w.ids_[player]));
  w.Request(there, enter.id, enter.payload, enter.PayloadLength());
}

// ---- The per-request rule: another player's money moves only as the rules allow.

struct Mark {
  int64_t ledger = 0, rounds = 0, gifts = 0, mail = 0;
};

int64_t Scalar(sqlite3* db, const char* sql) {
  sqlite3_stmt* st = nullptr;
  int64_t v = 0;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
    v = sqlite3_column_int64(st, 0);
  sqlite3_finalize(st);
  return v;
}

Mark MarkNow(sqlite3* db) {
  return Mark{Scalar(db, "SELECT COALESCE(MAX(rowid), 0) FROM ledger"),
              Scalar(db, "SELECT COALESCE(MAX(rowid), 0) FROM round_seats"),
              Scalar(db, "SELECT COALESCE(MAX(id), 0) FROM gifts"),
              Scalar(db, "SELECT COALESCE(MAX(id), 0) FROM mail")};
}

// Requests whose answer leads with an ok word (175: after its sub-command), refused
// with 0: a refusal changes nothing, so the requester gets no ledger row in that step
// beyond what goes on without it (a round settled, the missions it paid, a tournament's
// places and refunds).
bool Refused(const World& w, uint16_t id) {
  switch (id) {
    case VX_PROTOCOL_SERVICE:
      return w.AnswerWord(id, 4) == 0;
    case VX_PROTOCOL_GIFT_SEND:
    case VX_PROTOCOL_GIFT_ACCEPT:
    case VX_PROTOCOL_TOURNAMENT_REGIST:
    case VX_PROTOCOL_TOURNAMENT_CANCEL:
    case VX_PROTOCOL_MINI_GAME_ROUND:
    case VX_PROTOCOL_MINI_GAME_SHOT:
    case VX_PROTOCOL_TABLE_REPORT:
    case VX_PROTOCOL_TABLE_ITEMS:
    case VX_PROTOCOL_CARD_CHANGE:
    case VX_PROTOCOL_BLOCK:
    case VX_PROTOCOL_UNBLOCK:
      return w.AnswerWord(id, 0) == 0;
    default:
      return false;
  }
}

void CheckRefusal(sqlite3* db, const Mark& before, const std::set<int64_t>& requesters, uint16_t id) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db,
                         "SELECT account, reason FROM ledger WHERE rowid > ? AND reason NOT LIKE 'mission %' "
                         "AND reason NOT LIKE 'tournament prize %' AND reason NOT LIKE 'tournament refund %'",
                         -1, &st, nullptr) != SQLITE_OK)
    Finding("the ledger cannot be read");
  sqlite3_bind_int64(st, 1, before.ledger);
  while (sqlite3_step(st) == SQLITE_ROW)
    if (requesters.count(sqlite3_column_int64(st, 0)))
      Finding("request " + std::to_string(id) + " was refused but wrote \"" +
              reinterpret_cast<const char*>(sqlite3_column_text(st, 1)) + "\" for account " +
              std::to_string(sqlite3_column_int64(st, 0)));
  sqlite3_finalize(st);
}

void CheckOthers(sqlite3* db, const Mark& before, const std::set<int64_t>& requesters, uint16_t id) {
  sqlite3_stmt* st = nullptr;
  const char* sql =
      "SELECT l.account, l.reason, "
      " EXISTS(SELECT 1 FROM round_seats r WHERE r.rowid > ?2 AND r.account = l.account), "
      " (SELECT GROUP_CONCAT(g.sender) FROM gifts g WHERE g.id > ?3 AND g.recipient = l.account) "
      "FROM ledger l JOIN accounts a ON a.id = l.account WHERE l.rowid > ?1 AND a.is_bot = 0";
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) Finding("the ledger cannot be read");
  sqlite3_bind_int64(st, 1, before.ledger);
  sqlite3_bind_int64(st, 2, before.rounds);
  sqlite3_bind_int64(st, 3, before.gifts);
  while (sqlite3_step(st) == SQLITE_ROW) {
    const int64_t account = sqlite3_column_int64(st, 0);
    if (requesters.count(account)) continue;
    const std::string reason = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    const bool settled = sqlite3_column_int(st, 2) != 0;
    const unsigned char* senders = sqlite3_column_text(st, 3);
    bool from_requester = false;
    if (senders) {
      std::string list = reinterpret_cast<const char*>(senders);
      for (size_t at = 0; at <= list.size();) {
        size_t end = list.find(',', at);
        if (end == std::string::npos) end = list.size();
        if (requesters.count(std::atoll(list.substr(at, end - at).c_str()))) from_requester = true;
        at = end + 1;
      }
    }
    const bool allowed = (reason == "gift received" && from_requester) ||
                         (reason.rfind("mission ", 0) == 0 && settled) ||
                         reason.rfind("tournament prize ", 0) == 0 || reason.rfind("tournament refund ", 0) == 0;
    if (!allowed)
      Finding("request " + std::to_string(id) + " of another player wrote \"" + reason + "\" for account " +
              std::to_string(account));
  }
  sqlite3_finalize(st);
}

// A gift or message stored by this request from an account its addressee blocks.
void CheckBlocks(sqlite3* db, const Mark& before, uint16_t id) {
  sqlite3_stmt* st = nullptr;
  const char* sql =
      "SELECT 'gift', g.id FROM gifts g JOIN blocks b ON b.blocker = g.recipient AND b.blocked = g.sender "
      "WHERE g.id > ?1 UNION ALL "
      "SELECT 'mail', m.id FROM mail m JOIN blocks b ON b.blocker = m.recipient AND b.blocked = m.sender "
      "WHERE m.id > ?2";
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) Finding("the block lists cannot be read");
  sqlite3_bind_int64(st, 1, before.gifts);
  sqlite3_bind_int64(st, 2, before.mail);
  if (sqlite3_step(st) == SQLITE_ROW)
    Finding("request " + std::to_string(id) + " stored " + reinterpret_cast<const char*>(sqlite3_column_text(st, 0)) +
            " " + std::to_string(sqlite3_column_int64(st, 1)) + " from an account its addressee blocks");
  sqlite3_finalize(st);
}

// FUZZ_SERVER_SHOW: what an input did, for the one reading a finding or a seed.
void ShowLedger(sqlite3* db) {
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT account, reason, amount, rubies, COALESCE(item, -1), item_count FROM ledger", -1, &st,
                     nullptr);
  while (st && sqlite3_step(st) == SQLITE_ROW)
    std::fprintf(stderr, "ledger: account %lld %-24s chips %lld rubies %lld item %lld x %lld\n",
                 static_cast<long long>(sqlite3_column_int64(st, 0)), sqlite3_column_text(st, 1),
                 static_cast<long long>(sqlite3_column_int64(st, 2)), static_cast<long long>(sqlite3_column_int64(st, 3)),
                 static_cast<long long>(sqlite3_column_int64(st, 4)), static_cast<long long>(sqlite3_column_int64(st, 5)));
  sqlite3_finalize(st);
  std::fprintf(stderr, "rounds settled: %lld\n", static_cast<long long>(Scalar(db, "SELECT COUNT(*) FROM rounds")));
}

// ---- Reading the input.

struct Reader {
  const uint8_t* p;
  size_t n;
  bool Byte(uint8_t* out) {
    if (!n) return false;
    *out = *p++;
    --n;
    return true;
  }
  bool U16(uint16_t* out) {
    uint8_t lo, hi;
    if (!Byte(&lo) || !Byte(&hi)) return false;
    *out = static_cast<uint16_t>(lo | hi << 8);
    return true;
  }
};


// ---- The seed sequences (FUZZ_SERVER_WRITE_CORPUS).

// One step of the input encoding.
struct Seed {
  std::vector<uint8_t> bytes;
  explicit Seed(uint8_t placement) { bytes.push_back(placement); }
  // `patches`: (what, offset) pairs.
  Seed& Step(int player, int conn, uint16_t id, const Packet& p,
             std::vector<std::pair<uint8_t, uint16_t>> patches = {}) {
    bytes.push_back(static_cast<uint8_t>(player + kPlayers * conn));
    const auto ids = tsrv::Server::Impl::RoutedIds();
    size_t row = 0;
    while (row < ids.size() && ids[row] != id) ++row;
    if (row < ids.size()) {
      bytes.push_back(static_cast<uint8_t>(row));
    } else {
      bytes.push_back(0xF0);
      bytes.push_back(id & 0xFF);
      bytes.push_back(id >> 8);
    }
    const size_t n = p.PayloadLength();
    bytes.push_back(n & 0xFF);
    bytes.push_back(n >> 8);
    bytes.push_back(static_cast<uint8_t>(patches.size()));
    for (auto [what, at] : patches) {
      bytes.push_back(what);
      bytes.push_back(at & 0xFF);
      bytes.push_back(at >> 8);
    }
    bytes.insert(bytes.end(), p.payload, p.payload + n);
    return *this;
  }
  template <class M>
  Seed& Msg(int player, int conn, const M& m) {
    Packet p;
    Build_Packet(m, p);
    return Step(player, conn, p.id, p);
  }
  Seed& Ints(int player, int conn, uint16_t id, std::initializer_list<int32_t> v,
             std::vector<std::pair<uint8_t, uint16_t>> patches = {}) {
    Packet p(id);
    for (int32_t x : v) p.WriteInt32(x);
    return Step(player, conn, id, p, patches);
  }
};

// What a patch writes: player `who`'s account id text or user number.
uint8_t IdText(int who) { return static_cast<uint8_t>(who << 1); }
uint8_t Number(int who) { return static_cast<uint8_t>(who << 1 | 1); }

Packet Service(int32_t sub, const char* text = nullptr, int32_t value = 0) {
  Packet p(VX_PROTOCOL_SERVICE);
  p.WriteInt32(sub);
  if (text)
    p.WriteFixedText(text, sub == VX_SERVICE_LIKE ? 30 : 16);
  else
    p.WriteInt32(value);
  return p;
}

Packet Shoot(int step, int direction = 0) {
  Packet p(step ? VX_PROTOCOL_MINI_GAME_ROUND : VX_PROTOCOL_MINI_GAME_SHOT);
  uint8_t round[36] = {};
  std::memcpy(round, &step, 4);
  std::memcpy(round + 20, &direction, 4);
  p.WriteBytes(round, sizeof(round));
  return p;
}

// A friend request (189) of `from` to `to`, on the service connection.
void Befriend(Seed& s, int from, int to) {
  Packet ask(VX_PROTOCOL_FRIEND_REQUEST);
  uint8_t zero[30 + 4 + 50 + 30] = {};
  ask.WriteBytes(zero, sizeof(zero));
  s.Step(from, 3, ask.id, ask, {{IdText(from), 0}, {Number(from), 30}, {IdText(to), 84}});
}

Packet Gift(int64_t chips, int32_t rubies, int32_t item, int32_t amount) {
  VXType_gift g;
  g.SetChips(chips);
  g.SetRubies(rubies);
  g.SetItemIndex(item);
  g.SetItemAmount(amount);
  std::memcpy(g.raw + VXType_gift::kText, "for you", 7);
  Packet p(VX_PROTOCOL_GIFT_SEND);
  p.WriteBytes(g.raw, g.kSize);
  return p;
}

Packet Room(int64_t stake, int32_t tournament = 0) {
  VXMsg_room_enter_request req;
  req.room.SetTurnSeconds(40);
  req.room.SetSeats(4);
  req.room.SetStake(stake);
  req.room.Put(20, tournament);
  Packet p;
  Build_Packet(req, p);
  return p;
}

Packet Move(int action, int card = -1) {
  VXMsg_player_action_request m;
  m.action = action;
  if (card >= 0) m.card.code = static_cast<uint8_t>(card);
  Packet p;
  Build_Packet(m, p);
  return p;
}

void WriteSeeds(const char* dir) {
  std::vector<std::pair<std::string, Seed>> seeds;
  constexpr int M = 0, G = 1, T = 2, S = 3;  // the connections of a step
  const int all_master = 0, all_game = 0x15, all_tour = 0x2A, mixed = 0x01 | 0x08;
  {
    Seed s(all_master);
    s.Step(0, M, VX_PROTOCOL_SERVICE, Service(VX_SERVICE_BUY_CHIPS, nullptr, 0))
        .Step(0, M, VX_PROTOCOL_SERVICE, Service(VX_SERVICE_BUY_ITEM, nullptr, 1))
        .Step(1, M, VX_PROTOCOL_SERVICE, Service(VX_SERVICE_BUY_ITEM, nullptr, 4))
        .Step(1, M, VX_PROTOCOL_SERVICE, Service(VX_SERVICE_BUY_ITEM, nullptr, 12))
        .Step(2, M, VX_PROTOCOL_SERVICE, Service(VX_SERVICE_BUY_ITEM, nullptr, 6));
    seeds.emplace_back("shop", s);
  }
  {
    Seed s(all_master);
    s.Step(0, M, VX_PROTOCOL_SERVICE, Service(VX_SERVICE_COUPON, "TOLVAN"))
        .Step(0, M, VX_PROTOCOL_SERVICE, Service(VX_SERVICE_COUPON, "TOLVAN"))
        .Step(1, M, VX_PROTOCOL_SERVICE, Service(VX_SERVICE_COUPON, "SOLO01"))
        .Step(2, M, VX_PROTOCOL_SERVICE, Service(VX_SERVICE_COUPON, "SOLO01"))
        .Step(2, M, VX_PROTOCOL_SERVICE, Service(VX_SERVICE_COUPON, "ruby05"))
        .Step(1, M, VX_PROTOCOL_SERVICE, Service(VX_SERVICE_COUPON, "WELCOME2PLAY"))
        .Step(1, M, VX_PROTOCOL_SERVICE, Service(VX_SERVICE_COUPON, "OLDONE"))
        .Step(0, M, VX_PROTOCOL_SERVICE, Service(VX_SERVICE_LIKE, "x"), {{IdText(1), 4}})
        .Step(1, M, VX_PROTOCOL_SERVICE, Service(VX_SERVICE_PROMPT_ANSWER, nullptr, 0), {{0x80 | Number(1), 4}})
        .Step(1, M, VX_PROTOCOL_SERVICE, Service(VX_SERVICE_PROMPT_ANSWER, nullptr, 0), {{0x80 | Number(1), 4}});
    seeds.emplace_back("coupons", s);
  }
  {
    Seed s(all_master);
    Befriend(s, 0, 1);
    Befriend(s, 1, 0);  // asked back: friends
    s.Step(0, M, VX_PROTOCOL_GIFT_SEND, Gift(1000000, 5, 4, 1), {{IdText(1), VXType_gift::kRecipientId}})
        .Step(0, M, VX_PROTOCOL_GIFT_SEND, Gift(0, 0, 4, 2), {{IdText(1), VXType_gift::kRecipientId}})
        .Ints(1, M, VX_PROTOCOL_GIFT_ACCEPT, {1})
        .Ints(1, M, VX_PROTOCOL_GIFT_ACCEPT, {1})
        .Ints(1, M, VX_PROTOCOL_GIFT_DELETE, {2})
        .Step(1, M, VX_PROTOCOL_GIFT_SEND, Gift(2000000, 0, -1, 0), {{IdText(0), VXType_gift::kRecipientId}})
        .Ints(0, S, VX_PROTOCOL_GIFT_LIST, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {{IdText(0), 0}, {Number(0), 30}});
    seeds.emplace_back("gifts", s);
  }
  {
    // Friends who block each other: the gift and the message of the blocked one are
    // refused until the block is lifted; blocking oneself, twice, and a list page.
    Packet block, unblock, mail(VX_PROTOCOL_MAIL_SEND);
    VXMsg_block_request b;
    b.account_id = "x";
    Build_Packet(b, block);
    VXMsg_unblock_request u;
    u.account_id = "x";
    Build_Packet(u, unblock);
    uint8_t zero[30 + 4 + 50 + 30 + 4 + kMailTextSize] = {};
    zero[30 + 4 + 50 + 30 + 4] = 'h';
    mail.WriteBytes(zero, sizeof(zero));
    Seed s(all_master);
    Befriend(s, 0, 1);
    Befriend(s, 1, 0);
    s.Step(0, M, VX_PROTOCOL_BLOCK, block, {{IdText(1), 0}})
        .Step(0, M, VX_PROTOCOL_BLOCK, block, {{IdText(1), 0}})
        .Step(0, M, VX_PROTOCOL_BLOCK, block, {{IdText(0), 0}})
        .Step(1, M, VX_PROTOCOL_GIFT_SEND, Gift(1000000, 0, -1, 0), {{IdText(0), VXType_gift::kRecipientId}})
        .Step(1, S, VX_PROTOCOL_MAIL_SEND, mail, {{IdText(1), 0}, {Number(1), 30}, {IdText(0), 84}})
        .Ints(0, M, VX_PROTOCOL_BLOCK_LIST, {0})
        .Step(0, M, VX_PROTOCOL_UNBLOCK, unblock, {{IdText(1), 0}})
        .Step(1, M, VX_PROTOCOL_GIFT_SEND, Gift(1000000, 0, -1, 0), {{IdText(0), VXType_gift::kRecipientId}})
        .Step(1, S, VX_PROTOCOL_MAIL_SEND, mail, {{IdText(1), 0}, {Number(1), 30}, {IdText(0), 84}});
    seeds.emplace_back("blocks", s);
  }
  {
    Seed s(mixed);
    s.Step(0, G, VX_PROTOCOL_MINI_GAME_ROUND, Shoot(1))
        .Step(0, G, VX_PROTOCOL_MINI_GAME_SHOT, Shoot(0, 1))
        .Step(0, G, VX_PROTOCOL_MINI_GAME_ROUND, Shoot(2))
        .Step(0, G, VX_PROTOCOL_MINI_GAME_SHOT, Shoot(0, -1))
        .Step(0, G, VX_PROTOCOL_MINI_GAME_ROUND, Shoot(3))
        .Step(0, G, VX_PROTOCOL_MINI_GAME_ROUND, Shoot(4))
        .Step(2, M, VX_PROTOCOL_MINI_GAME_ROUND, Shoot(1))
        .Step(2, M, VX_PROTOCOL_MINI_GAME_ROUND, Shoot(1));
    seeds.emplace_back("shoot", s);
  }
  {
    // Two players at one table: the host starts, moves are tried, one leaves (the server
    // plays the seat to the end of the round and settles it).
    Seed s(all_game);
    s.Step(0, G, VX_PROTOCOL_ROOM_ENTER, Room(100))
        .Ints(0, G, VX_PROTOCOL_TABLE_INFO, {0})
        .Step(1, G, VX_PROTOCOL_ROOM_ENTER, Room(100))
        .Ints(1, G, VX_PROTOCOL_GAME_READY, {1})
        .Ints(0, G, VX_PROTOCOL_GAME_READY, {0})
        .Step(0, G, VX_PROTOCOL_GAME_PLAYER_ACTION, Move(VX_ACTION_DRAW))
        .Step(0, G, VX_PROTOCOL_GAME_PLAYER_ACTION, Move(VX_ACTION_THROW, 5))
        .Ints(1, G, VX_PROTOCOL_TABLE_ITEM_ATTACK, {1, 0, 2})
        .Ints(1, G, VX_PROTOCOL_TABLE_REPORT, {0, -1})
        .Ints(0, G, VX_PROTOCOL_TABLE_EMOTICON, {0, 3})
        .Ints(0, G, VX_PROTOCOL_ROOM_LEAVE, {0})
        .Ints(1, G, VX_PROTOCOL_ROOM_LEAVE, {0})
        .Step(0, G, VX_PROTOCOL_ROOM_ENTER, Room(100))
        .Ints(0, G, VX_PROTOCOL_GAME_READY, {0})
        .Ints(0, G, VX_PROTOCOL_ROOM_LEAVE, {0})
        .Step(2, G, VX_PROTOCOL_ROOM_ENTER, Room(50000));
    seeds.emplace_back("table", s);
  }
  {
    Packet change(VX_PROTOCOL_CARD_CHANGE);
    VXMsg_card_change_request req;
    VXType_card three, seventeen;
    three.code = 10;
    seventeen.code = 16;
    req.cards.Add_Card(&three);
    req.cards.Add_Card(&seventeen);
    Build_Packet(req, change);
    Seed s(all_game);
    s.Step(2, G, VX_PROTOCOL_ROOM_ENTER, Room(500))
        .Ints(2, G, VX_PROTOCOL_GAME_READY, {0})
        .Step(2, G, VX_PROTOCOL_CARD_CHANGE, change)
        .Ints(2, G, VX_PROTOCOL_TABLE_ITEMS, {1})
        .Ints(2, G, VX_PROTOCOL_ROOM_LEAVE, {0})
        .Ints(2, G, tsrv::kMsgLeaveServer, {0});
    seeds.emplace_back("card_change", s);
  }
  {
    Seed s(all_tour);
    s.Ints(0, T, VX_PROTOCOL_TOURNAMENT_LIST, {0})
        .Ints(0, T, VX_PROTOCOL_TOURNAMENT_REGIST, {2})
        .Ints(1, T, VX_PROTOCOL_TOURNAMENT_REGIST, {2})
        .Ints(1, T, VX_PROTOCOL_TOURNAMENT_CANCEL, {2})
        .Ints(2, T, VX_PROTOCOL_TOURNAMENT_REGIST, {1})
        .Step(2, T, VX_PROTOCOL_ROOM_ENTER, Room(0, 1))
        .Ints(1, T, VX_PROTOCOL_TOURNAMENT_REGIST, {3})
        .Ints(1, T, VX_PROTOCOL_TOURNAMENT_REGIST, {2});
    seeds.emplace_back("tournament", s);
  }
  for (auto& [name, seed] : seeds) {
    std::ofstream f(std::string(dir) + "/seed_" + name, std::ios::binary);
    f.write(reinterpret_cast<const char*>(seed.bytes.data()), static_cast<std::streamsize>(seed.bytes.size()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* dir = std::getenv("FUZZ_SERVER_WRITE_CORPUS")) {
    WriteSeeds(dir);
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  World w;
  Reader in{data + 1, size - 1};
  for (int i = 0; i < kPlayers; ++i) Place(w, i, (data[0] >> (2 * i)) & 3);
  sqlite3* db = w.db();
  for (int step = 0; step < kMaxSteps; ++step) {
    uint8_t slot, sel, patches;
    uint16_t id, length;
    if (!in.Byte(&slot) || !in.Byte(&sel)) break;
    if (sel >= 0xF0) {
      if (!in.U16(&id)) break;
    } else {
      id = w.routed()[sel % w.routed().size()];
    }
    if (!in.U16(&length) || !in.Byte(&patches)) break;
    struct Patch {
      uint8_t what;
      uint16_t at;
    } patch[3];
    const int np = patches & 3;
    bool cut = false;
    for (int k = 0; k < np; ++k)
      if (!in.Byte(&patch[k].what) || !in.U16(&patch[k].at)) cut = true;
    if (cut) break;
    std::vector<uint8_t> payload(in.p, in.p + std::min<size_t>({length, in.n, kPacketMaxPayload}));
    in.p += payload.size();
    in.n -= payload.size();
    for (int k = 0; k < np; ++k) {
      const int who = ((patch[k].what & 0x7F) >> 1) % kPlayers;
      if (patch[k].what & 0x80) {
        auto it = w.m().prompts.find(w.ids_[who]);
        const int32_t value = it == w.m().prompts.end() ? 0 : it->second.value;
        if (patch[k].at + 4u <= payload.size()) std::memcpy(&payload[patch[k].at], &value, 4);
      } else if (patch[k].what & 1) {
        const int32_t number = static_cast<int32_t>(w.ids_[who]);
        if (patch[k].at + 4u <= payload.size()) std::memcpy(&payload[patch[k].at], &number, 4);
      } else if (patch[k].at + 30u <= payload.size()) {
        std::memset(&payload[patch[k].at], 0, 30);
        const std::string& text = w.account_ids_[who];
        std::memcpy(&payload[patch[k].at], text.data(), std::min<size_t>(text.size(), 29));
      }
    }
    const int player = slot % kPlayers;
    const int kind = slot / kPlayers % 4;
    ConnPtr& c = kind == 3 ? w.service_[player] : w.conns_[player][kind];
    if (!c || !c->open()) c = w.Connect(kind == 3 ? Role::kMaster : static_cast<Role>(kind));
    std::set<int64_t> requesters;
    if (c->logged_in) requesters.insert(c->account);
    const Mark before = MarkNow(db);
    const ConnPtr keep = c;
    w.Request(keep, id, payload.data(), payload.size());
    if (keep->logged_in) requesters.insert(keep->account);
    CheckOthers(db, before, requesters, id);
    CheckBlocks(db, before, id);
    if (Refused(w, id)) CheckRefusal(db, before, requesters, id);
  }
  const tsrv::MoneyAudit audit = w.m().store.Audit();
  if (std::getenv("FUZZ_SERVER_SHOW")) ShowLedger(db);
  if (!audit.ok()) Finding(audit.Text());
  return 0;
}
