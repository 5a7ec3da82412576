#pragma once
// The local server: a master role (entry, logins, game-server addresses) and one or two
// game roles (rooms, tables, rounds with bots) on loopback TCP ports, driven by one main
// Asio event loop (the bot-only tables on loops of their own, one per core; the rounds'
// results written by one writer thread); state in SQLite. Beside them a web side on its own port and threads
// (banner document, local pages, player pictures).
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "TolvanVersion.h"

namespace tsrv {

// The social network's stand-ins on the web side: the authorisation page, the logout page
// and the Graph calls the game makes, for one fixed test identity.
struct SocialConfig {
  std::string app_id = "1000000000000001";
  std::string login_page;  // the only redirect address; empty: the web side's own login page
  std::string user_id = "100000000000001";
  std::string user_name = "สมชาย ใจดี";
  struct Friend {
    std::string id, name;
  };
  std::vector<Friend> friends = {{"100000000000002", "สมศรี มีสุข"}, {"100000000000003", "มานี รักเรียน"}};
};
// A social id: 1 to 29 digits.
bool IsSocialId(const std::string& id);

// One line of the tournament server's timetable (RULES.md, "Tournaments").
struct TourTemplate {
  int32_t kind = 2;        // 0 or 1 scheduled (multi-table), 2 sit-and-go
  int64_t fee = 1000;      // entry fee in chips
  int32_t capacity = 4;    // entrants at most (a sit-and-go starts when full)
  int32_t units = 0;       // a sit-and-go's extra prize units (rubies) for its winners
  int first_s = 0;         // scheduled: the first one starts this long after launch
  int every_s = 0;         // scheduled: then one every this many seconds (0: once)
  int32_t bots = 0;        // scheduled: bots entered at the start, up to this many entrants
};

struct ServerConfig {
  std::string bind = "127.0.0.1";
  int master_port = 10088;   // 0: any free port
  int game_port = 10089;     // kind 1 (normal and point games); 0: any free port
  int tour_port = -1;        // kind 2; -1: not served, 0: any free port
  int http_port = 10080;     // the web side; -1: not served, 0: any free port
  // The HTTPS side (the payment gateway); -1: not served (the program's default is 0),
  // 0: any free port. Its certificates are kept beside the database; `ca_out` names a
  // file that gets a copy of the CA certificate (empty: none).
  int https_port = -1;
  std::string ca_out;
  int32_t start_rubies = 0;  // rubies of a new account
  std::string kit_dir;       // folder holding web_content/ (default: the program's folder)
  std::string db_path = "tolvan-server.db";
  int bot_think_ms = 800;    // pause before each bot turn
  int turn_seconds = 40;     // a player's turn limit; the server plays the turn after it
  int result_ms = 4000;      // result shown before the ranking
  int ranking_ms = 3000;     // ranking shown before the table waits again
  int auto_start_ms = 15000; // a waiting table with a host starts by itself after this
  int bots_per_table = 3;    // bots seated with a player (1 to 3)
  int bot_seat_ms = 0;       // > 0: the bots come one by one, this long apart, after the player
  // Fixed deals: round k of a table is dealt from deals[k] (the last one repeats); each is
  // a pack order, completed with the missing cards in ascending order. Empty: shuffled.
  std::vector<std::vector<int>> deals;
  int mission_card = -1;     // the mission card of every round (-1: chosen with the deal)
  int stock_cards = -1;      // at most this many cards in the stock (-1: all that are left)
  int64_t item_price = 100;  // chips a table item costs per target
  int card_change_items = 0; // card-change items every player holds at least, on entering
  int seat_grace_ms = 60000; // how long a dropped player's seat is held
  int bot_tables = 0;        // tables of bots only, started at launch
  int table_loops = 0;       // event loops (threads) the bot-only tables share; 0: one per core
  int64_t bot_table_stake = 100;
  int64_t start_chips = 100000;
  bool encipher = true;      // server payloads enciphered with the session key
  // Not empty: every packet sent is also written, unenciphered, as one file in this
  // folder (the input of the client's message fuzzer; Connection::RecordPacket).
  std::string record_packets_dir;
  uint64_t seed = 0;         // 0: random
  int idle_seconds = 180;    // connections silent this long are closed
  int log_level = 3;         // 0 quiet, 1 errors, 2 warnings, 3 trace
  // A notice sent to each player this long after the player logs in on a game server
  // (-1: none); its text and style as for SendNotice.
  int notice_after_ms = -1;
  std::string notice_text;
  int notice_style = 0;
  // The hello reply: the server's version triple and where a client fetches an update
  // (under 255 bytes; empty: no address).
  int hello_version[3] = {kTolvanVersionMajor, kTolvanVersionMinor, kTolvanVersionPatch};
  std::string patch_url;
  // Every login on the master is answered with this result when not 0 (nothing else is
  // checked), so a client's handling of each failure can be tried.
  int force_login_result = 0;
  // Moves the server's clock (the day bonus's days, the coupons' dates) by whole days, so
  // that tests can see the next day.
  int clock_offset_days = 0;
  bool day_bonus = true;  // false: master logins credit no day bonus
  // An operator's grant: each account (not a bot) is paid each named grant once, ever, at
  // its first master login while the server runs with it, and told with a reward (174).
  struct Grant {
    std::string name;  // 1 to 24 letters, digits, '-' or '_'
    int64_t chips = 0;
    int32_t rubies = 0;
  };
  std::vector<Grant> grants;
  // The online reward: a player who stays logged in this long (ms) on one connection is
  // offered it with the service prompt (153), and its answer (175/15) pays it, once per
  // account and server day. -1: never offered.
  int online_reward_ms = -1;
  int64_t online_reward_chips = 5000;
  int32_t online_reward_rubies = 1;
  // The penalty-shoot mini-game: the chance of a goal (0 to 100) and the shoot coupons an
  // account is topped up to each server day.
  int shoot_goal_percent = 60;
  int shoot_tickets = 3;
  SocialConfig social;
  // How long the pass of a server change stays valid (ms).
  int pass_ms = 30000;
  // Tournaments on the tournament server (kind 2). The timetable: empty means the
  // default one (RULES.md, "Tournaments").
  std::vector<TourTemplate> tour_timetable;
  int tour_bot_fill_ms = 30000;  // bots fill a waiting sit-and-go this long after its first entrant
  bool tour_bots_alone = false;  // bots also fill sit-and-go events nobody entered
  int64_t tour_stack = 10000;    // the tournament chips every entrant starts with
  int64_t tour_stake = 500;      // the stake of the first level
  int tour_level_rounds = 4;     // the stake doubles every this many rounds of the event
  int tour_seat_ms = 15000;      // seating: from the start to the first deal
};

// Server notice styles: a banner over the game, or a message box the player closes.
enum NoticeStyle { kNoticeBanner = 0, kNoticeBox = 1 };
// Why `text` cannot go out as a notice of `style` (empty when it can): the client drops a
// banner text of 765 bytes or more and a box text of 255 or more.
std::string NoticeProblem(int style, const std::string& text);

struct ServerStats {
  uint64_t rounds = 0;          // rounds settled
  uint64_t turns = 0;           // turns started
  uint64_t moves = 0;           // moves accepted
  uint64_t refused = 0;         // moves refused
  uint64_t connections = 0;     // connections accepted
  uint64_t closed_bad = 0;      // connections closed for malformed input
  uint64_t settle_failures = 0;
  std::vector<uint64_t> bot_table_rounds;  // per bot-only table
};

class Server {
 public:
  explicit Server(ServerConfig config);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Opens the database and binds the ports. False with a message on failure.
  bool Start(std::string* error);
  // Runs the event loop on the calling thread until Stop().
  void Run();
  // Thread-safe. Stops the game roles; the web side stops when the server is destroyed.
  void Stop();

  int master_port() const;
  int game_port() const;
  int tour_port() const;
  int http_port() const;  // -1 when the web side is off
  int https_port() const; // -1 when the HTTPS side is off
  // The CA certificate the HTTPS side's certificate is signed with (empty when off).
  std::string ca_file() const;

  // Sends a server notice to every game client: each player logged in once (on the game
  // server when the player is on one, else on the master), and each connection that said
  // hello and has not logged in (a client at its login screen). Thread-safe; the send
  // happens on the event loop, which then calls `done` with the number of clients reached.
  // False (nothing sent) when NoticeProblem refuses the text.
  bool SendNotice(int style, const std::string& text, std::function<void(int)> done = {});

  // Adds operator's grants while the server runs (names it knows already are skipped):
  // every player logged in now is paid each new grant at once and told with the service
  // reply 11 (on the game server when the player is on one, else on the master); the
  // others are paid at their next master login (174). Thread-safe; the payments happen on
  // the event loop, which then calls `done` with the number made to players online.
  void AddGrants(std::vector<ServerConfig::Grant> grants, std::function<void(int)> done = {});

  // Closes every client connection at once, as a network failure would: the tables play
  // on and hold the players' seats. Thread-safe; `done` gets the number closed.
  void DropConnections(std::function<void(int)> done = {});

  ServerStats Stats() const;
  // Waits (no polling) until at least `rounds` rounds were settled or `timeout_ms` passed.
  bool WaitForRounds(uint64_t rounds, int timeout_ms) const;

  struct Impl;
  // The server's insides, for tests and the fuzz target that drive the handlers in the
  // process (on the thread that runs the event loop, with Run not running elsewhere).
  Impl& impl_for_tests() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace tsrv
