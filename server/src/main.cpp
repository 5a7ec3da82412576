// tolvan-server: the local master and game servers with bots.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <asio.hpp>

#include "Server.h"
#include "framework/Log.h"
#include "framework/Paths.h"

namespace {

// TOLVAN_VERSION_TEXT is joined by literal concatenation, so it has to expand to a string literal.
const char kUsage[] =
    "Usage: tolvan-server [options]\n"
    "Runs the master server, the game servers and the web side on loopback, with bots.\n"
    "Ports given as 0 take any free port; the chosen ports are printed on one line:\n"
    "  tolvan-server: master HOST:PORT, game HOST:PORT, web HOST:PORT (or: web off)\n"
    "  [, tournament server on][, gateway https://HOST:PORT]\n"
    "\n"
    "  --bind ADDRESS        address to listen on (default 127.0.0.1)\n"
    "  --master-port N       master server port (default 10088)\n"
    "  --game-port N         game server port, normal and point games (default 10089)\n"
    "  --tour-port N         tournament server (kind 2); off unless given\n"
    "  --http-port N         web side: banner document, pages, pictures (default 10080)\n"
    "  --no-http             run without the web side (the game keeps its cached banners)\n"
    "  --kit-dir DIR         folder holding web_content/ (default: the program's folder,\n"
    "                        or ../share/tolvan beside it when installed)\n"
    "  --db FILE             SQLite database file (default ~/.local/share/tolvan/server.db)\n"
    "  --bot-think-ms N      pause before each bot turn in ms (default 800)\n"
    "  --turn-seconds N      turn time limit in seconds, 1 or more (default 40); the\n"
    "                        server plays the turn after it\n"
    "  --result-ms N         result shown before the ranking in ms (default 4000)\n"
    "  --ranking-ms N        ranking shown before the next round in ms (default 3000)\n"
    "  --auto-start-ms N     a waiting table (the first round too) starts by itself N ms\n"
    "                        after its countdown began; every ready restarts it\n"
    "                        (default 15000, 0 off)\n"
    "  --bots-per-table N    bots seated with a player, 1 to 3 (default 3)\n"
    "  --bot-seat-ms N       seat the bots one by one, N ms apart, after the player\n"
    "                        (default 0: all at once)\n"
    "  --seat-grace-ms N     how long a dropped player's seat is held (default 60000)\n"
    "  --item-price N        chips a table item costs per target (default 100)\n"
    "  --card-change-items N every player entering a table holds at least N\n"
    "                        card-change items (default 0)\n"
    "  --bot-tables N        tables of bots only, started at launch (default 0)\n"
    "  --table-loops N       threads the bot-only tables are shared over\n"
    "                        (default 0: one per core)\n"
    "  --start-chips N       balance of a new account (default 100000)\n"
    "  --start-rubies N      rubies of a new account (default 0)\n"
    "  --plain               send payloads unenciphered\n"
    "  --record-packets DIR  also write every packet sent, unenciphered, as one file in\n"
    "                        DIR (the seeds of the client's message fuzzer)\n"
    "  --seed N              shuffle seed (default random)\n"
    "  --deal LIST           deal from this pack order: card codes 0 to 51 separated by\n"
    "                        commas, dealt one card a seat in seat order, then the open\n"
    "                        pile card, then the stock in drawing order; missing cards\n"
    "                        follow in ascending order. Repeat for later rounds (the\n"
    "                        last one repeats)\n"
    "  --mission-card N      the mission card of every round (not 0 or 49; default: the\n"
    "                        deal's last card that may be one, or random)\n"
    "  --stock-cards N       at most N cards in the stock; the rest of the pack is set\n"
    "                        aside unseen (default: all)\n"
    "  --log-level N         0 quiet, 1 errors, 2 warnings, 3 trace (default 2)\n"
    "  --clock-offset-days N move the server's clock by N days (day bonus, coupon dates;\n"
    "                        default 0)\n"
    "  --no-day-bonus        master logins credit no day bonus (the login reply's\n"
    "                        record grants nothing)\n"
    "  --shoot-goal-percent N  the penalty-shoot mini-game's chance of a goal, 0 to 100\n"
    "                        (default 60)\n"
    "  --shoot-tickets N     shoot coupons every account is topped up to each server\n"
    "                        day (default 3)\n"
    "  --grant NAME:CHIPS:RUBIES  an operator's grant (repeatable): every account is paid\n"
    "                        it once, at its first master login while the server runs\n"
    "                        with it (the game shows a reward banner); NAME is 1 to 24\n"
    "                        letters, digits, '-' or '_'\n"
    "  --grant-file FILE     on SIGHUP, read grants from FILE (one NAME:CHIPS:RUBIES a\n"
    "                        line; blank lines and lines starting with # skipped): the\n"
    "                        new names are paid at once to every player logged in\n"
    "                        (service reply 11) and to the others at their next login.\n"
    "                        Prints \"tolvan-server: grants added: N paid to players\n"
    "                        online\" once paid\n"
    "  --online-reward-ms N  offer the online reward (service prompt) to a player\n"
    "                        logged in N ms on one connection, once per server day\n"
    "                        (default: never)\n"
    "  --online-reward CHIPS:RUBIES  what the online reward pays (default 5000:1)\n"
    "\n"
    "Login (to try every branch of a client):\n"
    "  --hello-version A.B.C the version the hello reply names (default " TOLVAN_VERSION_TEXT ")\n"
    "  --patch-url URL       where the hello reply says an update is (under 255 bytes;\n"
    "                        default none)\n"
    "  --force-login-result N  answer every login on the master with result N (not 0):\n"
    "                        4 account in use, 7 maintenance, 8 greet again, others errors\n"
    "\n"
    "Shop and payments (see RULES.md, \"Shop\"):\n"
    "  --https-port N        HTTPS side with the payment gateway's stand-in (default 0:\n"
    "                        any free port; the 173 verify record names it)\n"
    "  --no-https            run without the HTTPS side (top-up orders are refused)\n"
    "  --ca-out FILE         also write the CA certificate the HTTPS side is signed with\n"
    "                        to FILE, for the game to trust. The CA and the server\n"
    "                        certificate are kept beside the database (DB without .db,\n"
    "                        then -ca.pem, -ca-key.pem, -tls.pem, -tls-key.pem) and made\n"
    "                        at start-up when missing or unfit\n"
    "\n"
    "Tournaments on the tournament server (see RULES.md, \"Tournaments\"):\n"
    "  --tour-sng FEE,PLACES,UNITS  a sit-and-go line of the timetable (repeatable; any\n"
    "                        --tour-sng or --tour-mtt replaces the default timetable)\n"
    "  --tour-mtt KIND,FEE,PLACES,FIRST_S,EVERY_S,BOTS  a scheduled line: kind 0 or 1,\n"
    "                        the first start FIRST_S seconds after launch, then every\n"
    "                        EVERY_S seconds (0 once), bots entered up to BOTS entrants\n"
    "  --tour-bot-fill-ms N  bots fill a waiting sit-and-go N ms after its first\n"
    "                        player registered (default 30000)\n"
    "  --tour-bots-alone     bots also fill sit-and-go events nobody entered\n"
    "  --tour-stack N        tournament chips every entrant starts with (default 10000)\n"
    "  --tour-stake N        stake of the first level, 50 or more (default 500)\n"
    "  --tour-level-rounds N the stake doubles every N rounds (default 4)\n"
    "  --tour-seat-ms N      from an event's start to its first deal (default 15000)\n"
    "\n"
    "Social network stand-ins on the web side (authorisation page, logout, Graph):\n"
    "  --app-id ID           the application id the authorisation page takes\n"
    "                        (default 1000000000000001)\n"
    "  --login-page URL      the only address it redirects to (default\n"
    "                        http://HOST:WEBPORT/web_content/facebook_login.htm)\n"
    "  --social-id DIGITS    the test identity's id (default 100000000000001)\n"
    "  --social-name TEXT    its display name (UTF-8; default \"สมชาย ใจดี\")\n"
    "  --social-friend DIGITS=NAME  a friend of the test identity (repeatable; default\n"
    "                        two friends, 100000000000002 and 100000000000003)\n"
    "\n"
    "Server notices (shown by the game as a banner, or as a message box):\n"
    "  --notice-text TEXT    the notice's text (UTF-8; under 765 bytes, 255 for a box)\n"
    "  --notice-style N      0 banner (default), 1 message box\n"
    "  --notice-after-ms N   send the notice to each player N ms after the player logs\n"
    "                        in on a game server\n"
    "  --notice-file FILE    on SIGUSR1, send the text of FILE (read then; one trailing\n"
    "                        newline dropped) to every game client connected (once\n"
    "                        per player); without it SIGUSR1 sends --notice-text.\n"
    "                        Prints \"tolvan-server: notice sent to N clients\" once sent\n"
    "\n"
    "Signals: SIGUSR1 sends the notice; SIGHUP reads the grant file; SIGUSR2 drops every client connection as a\n"
    "network failure would (the tables play on and hold the seats) and prints\n"
    "\"tolvan-server: dropped N connections\"; SIGINT and SIGTERM stop the server.\n"
    "With --log-level 3 every deal, accepted move, refused move (\"move refused\")\n"
    "and settled round is traced (see RULES.md).\n"
    "\n"
    "  --help                this text\n"
    "  --version             the version of this server\n"
    ;

// Accepts only a whole base-10 number within lo..hi: null, an empty text, trailing characters such
// as "12x", or a value out of range leave `*out` unchanged and return false.
bool ParseInt(const char* s, long long lo, long long hi, long long* out) {
  if (!s || !*s) return false;
  char* end = nullptr;
  long long v = std::strtoll(s, &end, 10);
  if (*end != 0 || v < lo || v > hi) return false;
  *out = v;
  return true;
}

// "CHIPS:RUBIES" of a reward: chips 0 to 10^12, rubies 0 to 10^6, not both 0.
bool ParseReward(const std::string& s, int64_t* chips, int32_t* rubies) {
  // The text splits at the first colon; e.g. "5000:1" gives 5000 chips and 1 ruby, while "0:0" and
  // "1:2:3" are refused.
  const size_t colon = s.find(':');
  if (colon == std::string::npos) return false;
  long long c = 0, r = 0;
  if (!ParseInt(s.substr(0, colon).c_str(), 0, 1000000000000LL, &c) ||
      !ParseInt(s.substr(colon + 1).c_str(), 0, 1000000, &r) || (c == 0 && r == 0))
    return false;
  *chips = c;
  *rubies = static_cast<int32_t>(r);
  return true;
}

// Declared ahead because ParseGrant uses it before its definition below.
bool GrantName(const std::string& s);

// "NAME:CHIPS:RUBIES" of a grant.
bool ParseGrant(const std::string& g, tsrv::ServerConfig::Grant* out) {
  // The name runs to the first colon and the rest must be a reward; e.g. "bonus:1000:0" gives the
  // name "bonus", 1000 chips and no rubies.
  const size_t colon = g.find(':');
  if (colon == std::string::npos) return false;
  out->name = g.substr(0, colon);
  return GrantName(out->name) && ParseReward(g.substr(colon + 1), &out->chips, &out->rubies);
}

// The grants of SIGHUP: every line of the file, or none when one line is wrong.
void AddGrantsNow(tsrv::Server& server, const std::string& file) {
  // The file is read afresh at each SIGHUP; an empty name means --grant-file was not given.
  std::string text;
  if (file.empty() || !ReadWholeFile(file, &text)) {
    std::fprintf(stderr, "tolvan-server: grants not added: cannot read %s\n", file.empty() ? "(no --grant-file)" : file.c_str());
    return;
  }
  std::vector<tsrv::ServerConfig::Grant> grants;
  size_t start = 0;
  // Line numbers count blank and comment lines too, so the number in an error matches the file; a
  // last line without a newline ends at the text's end.
  for (int line = 1; start < text.size(); ++line) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string l = text.substr(start, end - start);
    start = end + 1;
    // A trailing carriage return is dropped, so files with CRLF line ends parse the same.
    if (!l.empty() && l.back() == '\r') l.pop_back();
    if (l.empty() || l[0] == '#') continue;
    tsrv::ServerConfig::Grant g;
    // The grants are gathered locally and handed over only after every line parsed, so one bad
    // line adds none of them.
    if (!ParseGrant(l, &g)) {
      std::fprintf(stderr, "tolvan-server: grants not added: line %d is not NAME:CHIPS:RUBIES\n", line);
      return;
    }
    grants.push_back(g);
  }
  // The server calls this back with the number of online players paid; the message is printed
  // then, not when the grants are handed over.
  server.AddGrants(std::move(grants), [](int paid) {
    std::fprintf(stderr, "tolvan-server: grants added: %d paid to players online\n", paid);
  });
}

// A grant's name: 1 to 24 letters, digits, '-' or '_' (it stands in the ledger and trace).
bool GrantName(const std::string& s) {
  // Empty names and names over 24 bytes are refused; any byte outside the ASCII letters, digits,
  // '-' and '_' is refused as well.
  if (s.empty() || s.size() > 24) return false;
  for (char ch : s)
    if (!((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || ch == '-' || ch == '_'))
      return false;
  return true;
}

// The notice of SIGUSR1: the file's text when a file is named, else the option's text.
void SendNoticeNow(tsrv::Server& server, const std::string& file, const std::string& option_text,
                   int style) {
  // Without a file the option's text is sent; a file named but unreadable sends nothing, not the
  // option's text.
  std::string text = option_text;
  if (!file.empty()) {
    if (!ReadWholeFile(file, &text)) {
      std::fprintf(stderr, "tolvan-server: notice not sent: cannot read %s\n", file.c_str());
      return;
    }
    // Only one trailing newline is dropped; a second one stays in the text.
    if (!text.empty() && text.back() == '\n') text.pop_back();
  }
  // NoticeProblem returns a reason for a text the style cannot carry, or an empty string, and a
  // reason stops the send.
  std::string why = tsrv::NoticeProblem(style, text);
  if (!why.empty()) {
    std::fprintf(stderr, "tolvan-server: notice not sent: %s\n", why.c_str());
    return;
  }
  // The count is printed when the server reports the notice sent.
  server.SendNotice(style, text, [](int sent) {
    std::fprintf(stderr, "tolvan-server: notice sent to %d clients\n", sent);
  });
}

}  // namespace

int main(int argc, char** argv) {
  tsrv::ServerConfig cfg;
  // The default log level 2 is set before the options, so --log-level overrides it.
  cfg.log_level = 2;
  // An empty path stands for the default database, which is chosen after the options are read.
  cfg.db_path.clear();
  cfg.https_port = 0;  // the gateway's address travels in the verify record: any port will do
  std::string notice_file;
  std::string grant_file;
  // Stays false until the first --social-friend, which clears the default list once; later ones
  // append.
  bool own_friends = false;  // the first --social-friend replaces the default friends
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Taking a value advances `i`, so the outer loop skips it; at the last argument it returns
    // null.
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    long long v = 0;
    // A missing or bad number ends the program with status 2, like every other bad option, instead
    // of returning.
    auto num = [&](long long lo, long long hi) {
      const char* s = value();
      if (!ParseInt(s, lo, hi, &v)) {
        std::fprintf(stderr, "tolvan-server: bad value for %s\n", a.c_str());
        std::exit(2);
      }
      return v;
    };
    // The text after the option; `what` names it in the error.
    auto text = [&](const char* what) -> std::string {
      // A missing text exits with status 2; an empty argument is still a text and is returned.
      const char* s = value();
      if (!s) {
        std::fprintf(stderr, "tolvan-server: %s needs %s\n", a.c_str(), what);
        std::exit(2);
      }
      return s;
    };
    // --help and --version print and return at once, so options after them are not read.
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--version") {
      std::puts("tolvan-server " TOLVAN_VERSION_TEXT);
      return 0;
    } else if (a == "--bind") {
      cfg.bind = text("an address");
    } else if (a == "--master-port") {
      cfg.master_port = static_cast<int>(num(0, 65535));
    } else if (a == "--game-port") {
      cfg.game_port = static_cast<int>(num(0, 65535));
    } else if (a == "--tour-port") {
      cfg.tour_port = static_cast<int>(num(0, 65535));
    } else if (a == "--tour-sng" || a == "--tour-mtt") {
      // Both options fill one TourTemplate: a sit-and-go line has fee, places and units, and a
      // scheduled line has kind, fee, places, first start, interval and bots.
      const bool sng = a == "--tour-sng";
      const std::string line = text(sng ? "FEE,PLACES,UNITS" : "KIND,FEE,PLACES,FIRST_S,EVERY_S,BOTS");
      std::vector<long long> f;
      size_t at = 0;
      // Reading stops at the first field that is not a whole number from 0 to 10^12, and `fits`
      // then judges the fields read; e.g. "100,3,5" gives three fields.
      while (at <= line.size()) {
        const size_t comma = std::min(line.find(',', at), line.size());
        long long n = 0;
        if (!ParseInt(line.substr(at, comma - at).c_str(), 0, 1000000000000LL, &n)) break;
        f.push_back(n);
        at = comma + 1;
      }
      tsrv::TourTemplate t;
      // A sit-and-go needs 2 to 4 places and at most 10^6 units; a scheduled line needs kind 0 or
      // 1, 2 to 1000 places, first start and interval up to 604800 seconds each, and no more bots
      // than places, e.g. "0,500,8,60,3600,6".
      const bool fits = sng ? f.size() == 3 && f[1] >= 2 && f[1] <= 4 && f[2] <= 1000000
                            : f.size() == 6 && f[0] <= 1 && f[2] >= 2 && f[2] <= 1000 && f[3] <= 86400 * 7 &&
                                  f[4] <= 86400 * 7 && f[5] <= f[2];
      if (!fits) {
        std::fprintf(stderr, "tolvan-server: bad value for %s\n", a.c_str());
        return 2;
      }
      if (sng) {
        // A sit-and-go line is stored as kind 2, and its start times and bots keep the template's
        // defaults.
        t.kind = 2;
        t.fee = f[0];
        t.capacity = static_cast<int32_t>(f[1]);
        t.units = static_cast<int32_t>(f[2]);
      } else {
        t.kind = static_cast<int32_t>(f[0]);
        t.fee = f[1];
        t.capacity = static_cast<int32_t>(f[2]);
        t.first_s = static_cast<int>(f[3]);
        t.every_s = static_cast<int>(f[4]);
        t.bots = static_cast<int32_t>(f[5]);
      }
      // Each line is appended, so repeated options build the timetable in the order given.
      cfg.tour_timetable.push_back(t);
    } else if (a == "--tour-bot-fill-ms") {
      cfg.tour_bot_fill_ms = static_cast<int>(num(0, 86400000));
    } else if (a == "--tour-bots-alone") {
      cfg.tour_bots_alone = true;
    } else if (a == "--tour-stack") {
      cfg.tour_stack = num(1, 1000000000000LL);
    } else if (a == "--tour-stake") {
      cfg.tour_stake = num(50, 1000000000000LL);
    } else if (a == "--tour-level-rounds") {
      cfg.tour_level_rounds = static_cast<int>(num(1, 1000));
    } else if (a == "--tour-seat-ms") {
      cfg.tour_seat_ms = static_cast<int>(num(0, 600000));
    } else if (a == "--http-port") {
      cfg.http_port = static_cast<int>(num(0, 65535));
    } else if (a == "--no-http") {
      // -1 turns the web side off, while 0 still asks for any free port.
      cfg.http_port = -1;
    } else if (a == "--https-port") {
      cfg.https_port = static_cast<int>(num(0, 65535));
    } else if (a == "--no-https") {
      // Likewise -1 turns the HTTPS side off.
      cfg.https_port = -1;
    } else if (a == "--ca-out") {
      cfg.ca_out = text("a file");
    } else if (a == "--start-rubies") {
      cfg.start_rubies = static_cast<int32_t>(num(0, 1000000000LL));
    } else if (a == "--kit-dir") {
      cfg.kit_dir = text("a folder");
    } else if (a == "--db") {
      cfg.db_path = text("a file");
    } else if (a == "--bot-think-ms") {
      cfg.bot_think_ms = static_cast<int>(num(0, 600000));
    } else if (a == "--turn-seconds") {
      cfg.turn_seconds = static_cast<int>(num(1, 3600));
    } else if (a == "--result-ms") {
      cfg.result_ms = static_cast<int>(num(0, 600000));
    } else if (a == "--ranking-ms") {
      cfg.ranking_ms = static_cast<int>(num(0, 600000));
    } else if (a == "--auto-start-ms") {
      cfg.auto_start_ms = static_cast<int>(num(0, 3600000));
    } else if (a == "--bots-per-table") {
      cfg.bots_per_table = static_cast<int>(num(1, 3));
    } else if (a == "--bot-seat-ms") {
      cfg.bot_seat_ms = static_cast<int>(num(0, 600000));
    } else if (a == "--seat-grace-ms") {
      cfg.seat_grace_ms = static_cast<int>(num(0, 3600000));
    } else if (a == "--item-price") {
      cfg.item_price = num(0, 1000000000LL);
    } else if (a == "--card-change-items") {
      cfg.card_change_items = static_cast<int>(num(0, 1000000));
    } else if (a == "--mission-card") {
      // The range already refuses 0, so only 49 needs its own check.
      cfg.mission_card = static_cast<int>(num(1, 51));
      if (cfg.mission_card == 49) {
        std::fprintf(stderr, "tolvan-server: the mission card is never 0 or 49\n");
        return 2;
      }
    } else if (a == "--stock-cards") {
      cfg.stock_cards = static_cast<int>(num(0, 52));
    } else if (a == "--deal") {
      const std::string list = text("card codes");
      std::vector<int> pack;
      // Marks each code taken so a repeated code refuses the list; e.g. "5,5" fails at the second
      // 5.
      bool seen[52] = {};
      size_t at = 0;
      bool ok = !list.empty();
      // Fields are read comma by comma while all are good; an empty field, including one after a
      // trailing comma, fails ParseInt and refuses the list.
      while (ok && at <= list.size()) {
        size_t comma = list.find(',', at);
        if (comma == std::string::npos) comma = list.size();
        long long code = -1;
        ok = ParseInt(list.substr(at, comma - at).c_str(), 0, 51, &code) && !seen[code];
        if (ok) {
          seen[code] = true;
          pack.push_back(static_cast<int>(code));
        }
        at = comma + 1;
      }
      if (!ok) {
        std::fprintf(stderr, "tolvan-server: bad value for %s (distinct card codes 0 to 51, comma separated)\n",
                     a.c_str());
        return 2;
      }
      // Each --deal adds one pack order, one per round in turn.
      cfg.deals.push_back(pack);
    } else if (a == "--bot-tables") {
      cfg.bot_tables = static_cast<int>(num(0, 100000));
    } else if (a == "--table-loops") {
      cfg.table_loops = static_cast<int>(num(0, 64));
    } else if (a == "--start-chips") {
      cfg.start_chips = num(0, 1000000000000LL);
    } else if (a == "--plain") {
      cfg.encipher = false;
    } else if (a == "--record-packets") {
      cfg.record_packets_dir = text("a folder");
    } else if (a == "--seed") {
      // The range stops at INT64_MAX, so the conversion to unsigned never sees a negative value.
      cfg.seed = static_cast<uint64_t>(num(0, INT64_MAX));
    } else if (a == "--log-level") {
      cfg.log_level = static_cast<int>(num(0, 3));
    } else if (a == "--notice-text") {
      cfg.notice_text = text("a text");
    } else if (a == "--notice-style") {
      cfg.notice_style = static_cast<int>(num(0, 1));
    } else if (a == "--notice-after-ms") {
      cfg.notice_after_ms = static_cast<int>(num(0, 3600000));
    } else if (a == "--notice-file") {
      notice_file = text("a file");
    } else if (a == "--hello-version") {
      const std::string v = text("a version A.B.C");
      int major = 0, minor = 0, patch = 0, used = 0;
      // %n records how many characters were used, so text after A.B.C, such as "1.2.3x", is
      // refused, as is "1.2", which converts only two numbers.
      if (std::sscanf(v.c_str(), "%d.%d.%d%n", &major, &minor, &patch, &used) != 3 ||
          used != static_cast<int>(v.size()) || major < 0 || minor < 0 || patch < 0) {
        std::fprintf(stderr, "tolvan-server: bad value for %s (A.B.C)\n", a.c_str());
        return 2;
      }
      cfg.hello_version[0] = major;
      cfg.hello_version[1] = minor;
      cfg.hello_version[2] = patch;
    } else if (a == "--patch-url") {
      cfg.patch_url = text("an address");
      // 255 bytes or more are refused, so a text of at most 254 bytes is taken.
      if (cfg.patch_url.size() >= 255) {
        std::fprintf(stderr, "tolvan-server: %s takes under 255 bytes\n", a.c_str());
        return 2;
      }
    } else if (a == "--shoot-goal-percent") {
      cfg.shoot_goal_percent = static_cast<int>(num(0, 100));
    } else if (a == "--shoot-tickets") {
      cfg.shoot_tickets = static_cast<int>(num(0, 1000));
    } else if (a == "--no-day-bonus") {
      cfg.day_bonus = false;
    } else if (a == "--grant") {
      tsrv::ServerConfig::Grant grant;
      // The grant is read before the duplicate check, and both failures give the same message.
      const bool read = ParseGrant(text("NAME:CHIPS:RUBIES"), &grant);
      bool taken = false;
      // Names are compared against the grants already given, so the first of two same-named grants
      // stays and the second is refused.
      for (const auto& other : cfg.grants) taken = taken || other.name == grant.name;
      if (!read || taken) {
        std::fprintf(stderr, "tolvan-server: bad value for %s (NAME:CHIPS:RUBIES, each name once)\n", a.c_str());
        return 2;
      }
      cfg.grants.push_back(grant);
    } else if (a == "--grant-file") {
      grant_file = text("a file");
    } else if (a == "--online-reward-ms") {
      cfg.online_reward_ms = static_cast<int>(num(0, 86400000));
    } else if (a == "--online-reward") {
      if (!ParseReward(text("CHIPS:RUBIES"), &cfg.online_reward_chips, &cfg.online_reward_rubies)) {
        std::fprintf(stderr, "tolvan-server: bad value for %s (CHIPS:RUBIES)\n", a.c_str());
        return 2;
      }
    } else if (a == "--clock-offset-days") {
      cfg.clock_offset_days = static_cast<int>(num(-100000, 100000));
    } else if (a == "--force-login-result") {
      // Any int32 is taken here, 0 included.
      cfg.force_login_result = static_cast<int>(num(INT32_MIN, INT32_MAX));
    } else if (a == "--app-id") {
      cfg.social.app_id = text("an id");
    } else if (a == "--login-page") {
      cfg.social.login_page = text("an address");
    } else if (a == "--social-id") {
      cfg.social.user_id = text("digits");
    } else if (a == "--social-name") {
      cfg.social.user_name = text("a name");
    } else if (a == "--social-friend") {
      const std::string f = text("DIGITS=NAME");
      const size_t eq = f.find('=');
      // A friend needs a valid social id before the '=', and a name of at least one byte after it.
      if (eq == std::string::npos || !tsrv::IsSocialId(f.substr(0, eq)) || eq + 1 == f.size()) {
        std::fprintf(stderr, "tolvan-server: bad value for %s (DIGITS=NAME)\n", a.c_str());
        return 2;
      }
      // Clears the default friends only on the first --social-friend.
      if (!own_friends) cfg.social.friends.clear();
      own_friends = true;
      cfg.social.friends.push_back({f.substr(0, eq), f.substr(eq + 1)});
    } else {
      std::fprintf(stderr, "tolvan-server: unknown option %s (see --help)\n", a.c_str());
      return 2;
    }
  }
  // Checked after all the options, so the social settings may come in any order.
  if (!tsrv::IsSocialId(cfg.social.user_id) || cfg.social.app_id.empty() || cfg.social.user_name.empty()) {
    std::fprintf(stderr, "tolvan-server: the social id is 1 to 29 digits; the app id and name are not empty\n");
    return 2;
  }
  // The notice is checked at start-up only when a text is given or notice_after_ms is 0 or more,
  // so a text the style cannot carry fails here rather than at the first send.
  if (!cfg.notice_text.empty() || cfg.notice_after_ms >= 0) {
    std::string why = tsrv::NoticeProblem(cfg.notice_style, cfg.notice_text);
    // The comma operator prints the reason and then returns 2.
    if (!why.empty()) return std::fprintf(stderr, "tolvan-server: %s\n", why.c_str()), 2;
  }
  LogConfig lc;
  // Log level 0 opens no sink, so nothing is logged at all.
  lc.sinks = cfg.log_level > 0 ? static_cast<uint32_t>(LOG_SINK_CONSOLE) : 0u;
  // Each level adds one bit to the mask: level 1 gives 1, level 2 gives 3 and level 3 gives 7.
  lc.level_mask = cfg.log_level >= 3 ? 7u : (cfg.log_level == 2 ? 3u : 1u);
  lc.tag = "SERVER_LOG";
  LogConfigure(lc);

  if (cfg.db_path.empty()) {
    // Beside the client's own files, never in the working directory.
    std::string dir = DataDir();
    // The folder is created before the path is used, so the database file can be opened there.
    EnsureDir(dir);
    cfg.db_path = dir + "/server.db";
  }
  tsrv::Server server(cfg);
  std::string err;
  // A failed start returns status 1, apart from the status 2 of a bad option.
  if (!server.Start(&err)) {
    std::fprintf(stderr, "tolvan-server: %s\n", err.c_str());
    return 1;
  }
  // Stop cleanly on SIGINT and SIGTERM; nothing is lost either way, since each settlement
  // is committed on its own. SIGUSR1 sends the notice.
  asio::io_context sig_io;
  // The constructor takes at most three signals, so the other two are added after it.
  asio::signal_set signals(sig_io, SIGINT, SIGTERM, SIGUSR1);
  signals.add(SIGUSR2);
  signals.add(SIGHUP);
  // Held in a std::function so the handler can re-arm itself by name after each signal it handles.
  std::function<void(const asio::error_code&, int)> on_signal = [&](const asio::error_code& ec, int sig) {
    // An error, such as a cancelled wait, ends the handling without re-arming it.
    if (ec) return;
    if (sig == SIGUSR2) {
      server.DropConnections([](int n) { std::fprintf(stderr, "tolvan-server: dropped %d connections\n", n); });
    } else if (sig == SIGHUP) {
      AddGrantsNow(server, grant_file);
    } else if (sig != SIGUSR1) {
      server.Stop();
      return;
    } else {
      SendNoticeNow(server, notice_file, cfg.notice_text, cfg.notice_style);
    }
    // Re-arming after each notice, grant or drop keeps later signals handled.
    signals.async_wait(on_signal);
  };
  signals.async_wait(on_signal);
  // The signal loop runs on its own thread, because the main thread blocks in server.Run below.
  std::thread sig_thread([&] { sig_io.run(); });
  // Tests wait on this line: the signals are handled from here on.
  std::string web = "web off";
  // A port of 0 or less, as after --no-http, prints "web off".
  if (server.http_port() > 0) web = "web " + cfg.bind + ":" + std::to_string(server.http_port());
  std::string gateway;
  if (server.https_port() > 0) gateway = ", gateway https://" + cfg.bind + ":" + std::to_string(server.https_port());
  std::fprintf(stderr, "tolvan-server: master %s:%d, game %s:%d, %s%s%s\n", cfg.bind.c_str(),
               server.master_port(), cfg.bind.c_str(), server.game_port(), web.c_str(),
               server.tour_port() > 0 ? ", tournament server on" : "", gateway.c_str());
  // Run blocks until the stop signal calls Stop.
  server.Run();
  // Stopping the io_context ends run() even with no wait pending, and the join comes before the
  // locals the handler uses go out of scope.
  sig_io.stop();
  sig_thread.join();
  return 0;
}
