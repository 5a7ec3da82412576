#pragma once
// The state the parts of the server share, and the handlers of each role. Everything
// here belongs to the main event loop's thread, except: the statistics (under stats_mu,
// the turn and move counters atomic), `cfg` (read by every loop, changed only on the
// main loop in fields the tables never read), the round writer (Submit from any loop),
// and the bot-only tables on `loops`, each of which belongs to its own loop's thread
// (the main thread only creates them before the loops start and shuts them down after).
//
// Where the handlers live:
//   Dispatch.cpp            the table from message id to handler, and what a role may ask
//   ConnectionHandlers.cpp  every role: hello, login, leave, account refresh, registration
//   MasterHandlers.cpp      the master: game-server addresses, its part of the login reply
//   ServiceHandlers.cpp     the one-shot exchanges of the service role
//   GameHandlers.cpp        the game roles: rooms, tables, ready, moves
//   ProfileHandlers.cpp     profiles, likes, the character choice, table reports and kicks
//   SocialHandlers.cpp      friends, mail and gifts, and their notices; block lists
//   Notices.cpp             server notices pushed to players
//   ServiceRequests.cpp     the service request (175): its sub-commands to their handlers
//   ShopHandlers.cpp        the shop: purchases, top-up orders, the HTTPS side
//   RewardHandlers.cpp      the day bonus, the missions paid and the coupons
//   ShootHandlers.cpp       the penalty-shoot mini-game (161 and 162)
//   TournamentHandlers.cpp  tournament requests, handed to the events (Tournaments.cpp)
#include <asio.hpp>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Connection.h"
#include "RoundWriter.h"
#include "Server.h"
#include "Store.h"
#include "TableLoops.h"
#include "WebServer.h"
#include "net/messages/VXGlobalMessages.h"

namespace tsrv {

class PaymentGateway;
class SecureWebServer;
class TlsCertificates;
class Tournaments;

struct RoomDef {
  int64_t stake;
  int badge;
};
// The rooms of the normal and point games.
inline constexpr RoomDef kRooms[] = {{100, 0},     {500, 0},      {1000, 200},
                                     {5000, 300},  {10000, 400},  {50000, 0}};

struct Server::Impl {
  // Out of line (Server.cpp): the shop's members are complete only there.
  explicit Impl(ServerConfig c);
  ~Impl();

  ServerConfig cfg;
  asio::io_context io;
  std::unique_ptr<tcp::acceptor> acc[3];
  int ports[3] = {0, 0, -1};
  Store store;
  std::mt19937_64 rng;
  std::set<ConnPtr> conns;
  std::map<int64_t, std::weak_ptr<Connection>> online[3];  // account -> connection per role
  std::map<int64_t, std::shared_ptr<Table>> tables;  // on the main loop
  // The loops of the bot-only tables, and those tables (not in `tables`: no handler of
  // the main loop ever reaches them).
  std::unique_ptr<TableLoops> loops;
  std::vector<std::shared_ptr<Table>> bot_tables;
  // Settles the rounds of every table off the loops (the tournaments' rounds excepted).
  RoundWriter writer;
  int64_t next_table = 1;
  int next_bot = 1;
  asio::steady_timer sweep;
  std::unique_ptr<WebServer> web;  // null when the web side is off
  // The HTTPS side with the payment gateway (null when off); stopped before the gateway goes.
  std::unique_ptr<TlsCertificates> certs;
  std::unique_ptr<PaymentGateway> gateway;
  std::unique_ptr<SecureWebServer> secure_web;

  // A pass lets an account log in on another role by account id and user number alone:
  // the master leaves one for a game server when it answers a logged-in player's
  // server-address request, a game server leaves one for the master when a logged-in
  // player's connection there ends (and it is carried on to the game server the client
  // then asks the master for without logging in there). One per account; taken once,
  // from the same address, before it expires.
  struct Pass {
    unsigned roles;  // bit per Role the pass admits to
    std::string peer;
    Clock::time_point expires;
    std::weak_ptr<Connection> from;
  };
  std::map<int64_t, Pass> passes;
  void LeavePass(const ConnPtr& from, Role to);
  // A client that left a game server connects to the master and, without logging in
  // there, asks for the address of another game server: the pass its game server left
  // for the master (from the same address, still valid) admits it there as well.
  void CarryPass(const ConnPtr& asking, Role to);
  // True when `c` may log in as `account` on its role; `*from` is the connection that left
  // the pass (it is the same client moving).
  bool TakePass(const ConnPtr& c, int64_t account, ConnPtr* from);
  // Ends every other connection of `account` (the rule of a second login).
  void EndOtherLogins(const ConnPtr& c, int64_t account, const ConnPtr& mover);
  // The account a service exchange names (account id, user number), when that account is
  // logged in from the exchange's own address; otherwise the connection is closed.
  std::optional<Account> ServiceAccount(const ConnPtr& c, Packet& p);

  mutable std::mutex stats_mu;
  mutable std::condition_variable stats_cv;
  ServerStats stats;
  std::atomic<uint64_t> turns{0}, moves{0};  // ServerStats::turns and moves, from every loop

  void Trace(const char* what, int64_t a = 0) {
    if (cfg.log_level >= 3) Log(LOG_TRACE, "[DEBUG]: tolvan-server | %s %lld", what,
                                static_cast<long long>(a));
  }
  // A trace line with free text (table entries and creations).
  template <class... A>
  void TraceF(const char* fmt, A... args) {
    if (cfg.log_level < 3) return;
    char line[512];
    std::snprintf(line, sizeof(line), fmt, args...);
    Log(LOG_TRACE, "[DEBUG]: tolvan-server | %s", line);
  }
  void Warn(const char* what) {
    if (cfg.log_level >= 2) Log(LOG_WARNING, "[WARNING]: tolvan-server | %s", what);
  }
  void Count(uint64_t ServerStats::*field, uint64_t n = 1) {
    std::lock_guard<std::mutex> lk(stats_mu);
    stats.*field += n;
  }

  // Connections.
  void Accept(int role);
  void SweepIdle();
  void Dispatch(const ConnPtr& c, Packet& p);
  // The ids of the dispatch table, in its order.
  static std::vector<uint16_t> RoutedIds();
  void OnClosed(Connection* c);

  // Every handler of the dispatch table has this form.
  using Handler = void (Impl::*)(const ConnPtr& c, Packet& p);

  // Every role.
  void OnHello(const ConnPtr& c, Packet& p);
  void OnLogin(const ConnPtr& c, Packet& p);
  void OnLeaveServer(const ConnPtr& c, Packet& p);
  void OnAccountRefresh(const ConnPtr& c, Packet& p);
  void OnRegist(const ConnPtr& c, Packet& p);
  static constexpr size_t kMaxNicknameChars = 24;
  std::string NicknameProblem(const std::string& name, int64_t account);
  void SendLoginFailure(const ConnPtr& c, int code);
  void SendAccount(const ConnPtr& c, uint16_t id);
  // The service request (175): its sub-command picks the handler (ServiceRequests.cpp),
  // which reads the rest and answers with the sub-command first.
  void OnService(const ConnPtr& c, Packet& p);
  using SubHandler = void (Impl::*)(const ConnPtr& c, int32_t sub, Packet& p);

  // Master.
  void OnServerAddress(const ConnPtr& c, Packet& p);
  void WriteMasterLogin(Packet& rep, const Account& a, const VXType_day_bonus& day_bonus);

  // Service.
  void OnServiceState(const ConnPtr& c, Packet& p);
  void OnFriendList(const ConnPtr& c, Packet& p);
  void OnTournamentRegs(const ConnPtr& c, Packet& p);
  void OnSocialFriends(const ConnPtr& c, Packet& p);
  void OnListRefresh(const ConnPtr& c, Packet& p);

  // Operator's grants and the online reward (RewardHandlers.cpp).
  // Pays the grants `account` was never paid and sends a reward (174) for each on `c`.
  void PayGrants(const ConnPtr& c, int64_t account);
  // Adds the grants of new names to cfg.grants and pays them to every player online, each
  // told with the service reply 11 on one connection; the number of payments.
  int AddGrantsNow(const std::vector<ServerConfig::Grant>& grants);
  // After a login: the service prompt (153) offers the online reward once the player has
  // stayed cfg.online_reward_ms on `c`, unless paid today or offered on a live connection.
  void ScheduleServicePrompt(const ConnPtr& c);
  void OfferOnlineReward(const ConnPtr& c);
  void OnPromptAnswer(const ConnPtr& c, int32_t sub, Packet& p);  // 175/15
  struct Prompt {
    int32_t value = 0;  // what the answer must carry
    std::weak_ptr<Connection> conn;
  };
  std::map<int64_t, Prompt> prompts;  // account -> the prompt it was sent last

  // Profiles, likes, the character choice, table reports and kicks.
  void OnLike(const ConnPtr& c, int32_t sub, Packet& p);  // 175/18
  void OnCharacterSelect(const ConnPtr& c, Packet& p);
  void OnProfile(const ConnPtr& c, Packet& p);
  void OnTableReport(const ConnPtr& c, Packet& p);
  void OnTableKick(const ConnPtr& c, Packet& p);

  // Friends, mail and gifts.
  void OnFriendRequest(const ConnPtr& c, Packet& p);
  void OnFriendAccept(const ConnPtr& c, Packet& p);
  void OnFriendDelete(const ConnPtr& c, Packet& p);
  void OnMailList(const ConnPtr& c, Packet& p);
  void OnMailSend(const ConnPtr& c, Packet& p);
  void OnMailRead(const ConnPtr& c, Packet& p);
  void OnMailDelete(const ConnPtr& c, Packet& p);
  void OnGiftList(const ConnPtr& c, Packet& p);
  void OnGiftSend(const ConnPtr& c, Packet& p);
  void OnGiftAccept(const ConnPtr& c, Packet& p);
  void OnGiftDelete(const ConnPtr& c, Packet& p);
  // The player's block list (on the player's own session).
  void OnBlock(const ConnPtr& c, Packet& p);
  void OnUnblock(const ConnPtr& c, Packet& p);
  void OnBlockList(const ConnPtr& c, Packet& p);
  VXType_gift GiftRecord(const GiftRow& g);
  // Sends `p` to every session `account` is logged in on (a notice); how many got it.
  int SendToAccount(int64_t account, const Packet& p);
  // The friend notice (180 kind 2) from `from` to `to`: a request, or `accepted`.
  void NotifyFriend(int64_t to, const Account& from, int accepted);

  // Game roles.
  void WriteGameLogin(Packet& rep, Role role);
  void OnRoomEnter(const ConnPtr& c, Packet& p);
  void OnRoomLeave(const ConnPtr& c, Packet& p);
  void OnTableInfo(const ConnPtr& c, Packet& p);
  void OnGameReady(const ConnPtr& c, Packet& p);
  void OnPlayerAction(const ConnPtr& c, Packet& p);
  void OnCardChange(const ConnPtr& c, Packet& p);
  void OnTableChat(const ConnPtr& c, Packet& p);
  void OnTableEmoticon(const ConnPtr& c, Packet& p);
  void OnTableItemAttack(const ConnPtr& c, Packet& p);
  // Takes the connection's player off its table (the table plays on for that seat).
  void LeaveTable(const ConnPtr& c);
  // The connection dropped: its seat is held for a rejoin.
  void DropTable(const ConnPtr& c);
  // The table holding a seat for `account` (and the seat), null when none.
  std::shared_ptr<Table> HeldTable(int64_t account, int* seat);
  // Writes the seated kind and the table address of a held seat into an account block.
  void MarkHeldSeat(int64_t account, uint8_t* block);
  // Closes every client connection as a network failure would; tables play on.
  int DropAll();
  std::shared_ptr<Table> NewTable(int64_t stake, int game_type, bool bots_only);
  int NextBot();

  // Tournaments (TournamentHandlers.cpp, Tournaments.cpp); null unless the tournament
  // server is on.
  std::unique_ptr<Tournaments> tours;
  void OnTourList(const ConnPtr& c, Packet& p);      // 170
  void OnTourRanking(const ConnPtr& c, Packet& p);   // 171
  void OnTourDetails(const ConnPtr& c, Packet& p);   // 169
  void OnTourRegister(const ConnPtr& c, Packet& p);  // 200
  void OnTourCancel(const ConnPtr& c, Packet& p);    // 201
  // A tournament table's round: the stacks, the settlement, and what follows.
  int64_t TourStack(int32_t tour, int64_t account);
  bool TourSettle(int32_t tour, const std::vector<SeatSettlement>& rows);
  void TourRoundOver(int32_t tour, int64_t table);

  // Rewards.
  int64_t Now() const;  // the server clock in calendar seconds (--clock-offset-days)
  // Credits the day bonus of a master login (once a server day); `a` gets the new
  // balances. The record the login reply carries.
  VXType_day_bonus ClaimDayBonus(Account* a);
  // The mission notices (203) of `paid`, each with the account block after them.
  void SendMissionNotices(const ConnPtr& c, const std::vector<MissionDue>& paid, const Account& after);
  void OnCoupon(const ConnPtr& c, int32_t sub, Packet& p);  // 175/14

  // The penalty-shoot mini-game.
  void OnShootRound(const ConnPtr& c, Packet& p);  // 161: start, continue, stop, finish
  void OnShootShot(const ConnPtr& c, Packet& p);   // 162: a shot

  // Server notices.
  void SendNoticeTo(const ConnPtr& c, int style, const std::string& text);
  int BroadcastNotice(int style, const std::string& text);
  void ScheduleLoginNotice(const ConnPtr& c);
  // After a master login: the player's unread mail and unclaimed gifts (139), when any.
  void SendNoticeCount(const ConnPtr& c, int64_t account);

  // The shop.
  bool StartShop(std::string* error);
  void StopShop();
  void OnBilling(const ConnPtr& c, Packet& p);
  void BuyChipPack(const ConnPtr& c, int32_t sub, Packet& p);  // 175/1
  void BuyItem(const ConnPtr& c, int32_t sub, Packet& p);      // 175/2
  // Sends a credited account's block to the player's connection.
  void PushAccount(int64_t account);

  std::string host() const { return cfg.bind == "0.0.0.0" ? "127.0.0.1" : cfg.bind; }
};

}  // namespace tsrv
