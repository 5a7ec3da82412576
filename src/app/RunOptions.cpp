/*
 * Parses the program's arguments into a CommandLine that holds an action and the RunOptions for
 * this run. It checks the server as HOST:PORT and turns a host name into dotted IPv4 through a
 * resolver the caller can replace. It also checks the web address, the window mode, the language
 * and the debug flag. A first pass looks only for help or version; a second pass reads each
 * argument in turn, and the first bad one ends parsing with an error. The file also supplies the
 * usage and version texts, and keeps one process-wide RunOptions that SetCurrentRunOptions writes
 * and CurrentRunOptions reads.
 */
#include "app/RunOptions.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>
#include <cstring>

#include "TolvanVersion.h"
#include "app/LanguageMessages.h"

namespace {

constexpr char kUsage[] =
    "Usage: tolvan [OPTION]...\n"
    "Plays Tolvan, rummy for chips at tables of up to four seats, against the master\n"
    "server named in the settings (the local server, 127.0.0.1:10088, unless changed).\n"
    "tolvan-play starts the local server first and then the game.\n"
    "\n"
    "Options:\n"
    "  -s, --server HOST:PORT  play against the master server at HOST:PORT for this run\n"
    "                          (the settings keep theirs)\n"
    "      --web URL           take pages, banners and pictures from the web side at URL\n"
    "                          (http:// or https://) for this run\n"
    "  -w, --windowed          open in a window of 1280 x 720 (the default)\n"
    "  -f, --fullscreen        fill the screen\n"
    "  -l, --lang th|ko        the game's texts in Thai or Korean for this run (default:\n"
    "                          the settings' \"language\", else the system's locale)\n"
    "      --debug             show the libraries' own messages (sound, graphics) and the\n"
    "                          game's log on the terminal\n"
    "  -h, --help              print this help and exit\n"
    "  -V, --version           print the version and exit\n"
    "\n"
    "The settings are in $XDG_CONFIG_HOME/tolvan/settings.json, the log in\n"
    "$XDG_STATE_HOME/tolvan/. The manual: man 6 tolvan.\n";

// Default-constructed until SetCurrentRunOptions runs, so an earlier read gets an empty host,
// language -1 and Window::kDefault.
RunOptions g_current;

// "HOST:PORT" into its parts; the port is 1 to 65535.
bool SplitHostPort(const std::string& text, std::string* host, int32_t* port) {
  // Splitting at the last colon keeps earlier colons in the host: "a:b:80" gives host "a:b" and
  // port 80. A leading colon (empty host) or a trailing one (empty port) is rejected.
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return false;
  const std::string digits = text.substr(colon + 1);
  // Allowing at most five plain digits keeps strtol far from overflow and rejects signs and
  // spaces. "08080" passes as 8080, while "0" and "70000" fail the range check below.
  if (digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
  const long v = std::strtol(digits.c_str(), nullptr, 10);
  if (v < 1 || v > 65535) return false;
  *host = text.substr(0, colon);
  *port = static_cast<int32_t>(v);
  return true;
}

// True only for a literal dotted IPv4 address, which is then used as it is without a lookup.
bool IsDottedIPv4(const std::string& host) {
  in_addr a{};
  return inet_pton(AF_INET, host.c_str(), &a) == 1;
}

}  // namespace

// Takes only the first address the resolver lists. On any failure `dotted` is left untouched.
bool ResolveHostIPv4(const std::string& host, std::string* dotted) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0 || !list) return false;
  char text[INET_ADDRSTRLEN] = {};
  // This cast holds because the hints asked for AF_INET only.
  const auto* in = reinterpret_cast<const sockaddr_in*>(list->ai_addr);
  const bool ok = inet_ntop(AF_INET, &in->sin_addr, text, sizeof(text)) != nullptr;
  freeaddrinfo(list);
  if (ok) *dotted = text;
  return ok;
}

// `fail` returns a copy of `out`, so options set before the bad argument stay in the result, but
// its action is kError.
CommandLine ParseCommandLine(int argc, const char* const* argv, const HostResolver& resolve) {
  CommandLine out;
  auto fail = [&out](std::string why) {
    out.action = CommandLine::Action::kError;
    out.error = std::move(why);
    return out;
  };
  // The first pass answers --help and --version even after a bad argument, so that
  // "tolvan --nonsense --help" still helps.
  for (int i = 1; i < argc; ++i) {
    // A null argv entry counts as an empty string; in the second pass that ends as "unexpected
    // argument ''".
    const std::string a = argv[i] ? argv[i] : "";
    // Stops here because anything after "--" is not an option, so "-- --help" does not print help.
    if (a == "--") break;
    if (a == "-h" || a == "--help") {
      out.action = CommandLine::Action::kHelp;
      return out;
    }
    if (a == "-V" || a == "--version") {
      out.action = CommandLine::Action::kVersion;
      return out;
    }
  }
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i] ? argv[i] : "";
    std::string value;
    bool has_inline = false;
    // "--server=HOST:PORT" as well as "--server HOST:PORT".
    if (a.rfind("--", 0) == 0) {
      // Only long forms are split: "--server=h:80" gives a = "--server" and value "h:80", while
      // "-s=h:80" stays whole and is unknown.
      const size_t eq = a.find('=');
      if (eq != std::string::npos) {
        value = a.substr(eq + 1);
        a.resize(eq);
        has_inline = true;
      }
    }
    // Advances i past the consumed argument. A following argument that starts with '-' is still
    // taken as the value.
    auto take_value = [&]() -> bool {
      if (has_inline) return true;
      if (i + 1 >= argc || !argv[i + 1]) return false;
      value = argv[++i];
      return true;
    };
    // A flag written with "=", such as "--debug=1", fails through this.
    auto no_value = [&]() { return !has_inline; };

    if (a == "-s" || a == "--server") {
      if (!take_value()) return fail("option '" + a + "' needs HOST:PORT");
      std::string host;
      int32_t port = 0;
      if (!SplitHostPort(value, &host, &port))
        return fail("'" + value + "' is not HOST:PORT with a port from 1 to 65535");
      // The resolver runs only for names; ParseCommandLine defaults it to ResolveHostIPv4.
      std::string dotted = host;
      if (!IsDottedIPv4(host) && !resolve(host, &dotted))
        return fail("cannot find an IPv4 address for '" + host + "'");
      out.options.master_host = dotted;
      out.options.master_port = port;
    } else if (a == "--web") {
      if (!take_value()) return fail("option '" + a + "' needs a URL");
      // The pages' addresses are made by appending "/web_content/..." to it, so the
      // address is taken without its trailing slashes; a fixed-size field holds it.
      while (value.size() > 1 && value.back() == '/') value.pop_back();
      const bool scheme = value.rfind("http://", 0) == 0 || value.rfind("https://", 0) == 0;
      const size_t host_at = value.find("://") + 3;
      if (!scheme || value.size() <= host_at)
        return fail("'" + value + "' is not an http:// or https:// address");
      // kMaxWebBase counts the terminating zero, so at most 254 characters pass.
      if (value.size() >= kMaxWebBase) return fail("the address '" + value + "' is too long");
      if (value.find_first_of(" \t\r\n\"") != std::string::npos)
        return fail("'" + value + "' holds a character an address cannot hold");
      out.options.web_base = value;
    } else if (a == "-w" || a == "--windowed") {
      if (!no_value()) return fail("option '" + a + "' takes no value");
      out.options.window = RunOptions::Window::kWindowed;
    } else if (a == "-f" || a == "--fullscreen") {
      if (!no_value()) return fail("option '" + a + "' takes no value");
      out.options.window = RunOptions::Window::kFullscreen;
    } else if (a == "-l" || a == "--lang") {
      if (!take_value()) return fail("option '" + a + "' needs th or ko");
      // LanguageEditionNamed gives a negative value for a name it does not know.
      out.options.language = LanguageEditionNamed(value.c_str());
      if (out.options.language < 0) return fail("unknown language '" + value + "' (th or ko)");
    } else if (a == "--debug") {
      if (!no_value()) return fail("option '" + a + "' takes no value");
      out.options.debug = true;
    } else if (a == "--") {
      // A lone trailing "--" ends parsing; anything after it is an error.
      if (i + 1 < argc) return fail(std::string("unexpected argument '") + argv[i + 1] + "'");
      break;
    } else if (!a.empty() && a[0] == '-') {
      return fail("unknown option '" + a + "'");
    } else {
      return fail("unexpected argument '" + a + "'");
    }
  }
  // Reaches kRun only when every argument passed; a later option overrides an earlier one, so "-w
  // -f" ends full screen.
  return out;
}

const char* UsageText() { return kUsage; }

std::string VersionText() {
  return std::string("tolvan ") + TOLVAN_VERSION_TEXT + "\n";
}

const RunOptions& CurrentRunOptions() { return g_current; }

void SetCurrentRunOptions(const RunOptions& options) { g_current = options; }
