#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// What the command line chose for one run of the program. Nothing here is saved: the
// settings file keeps what the player chose in the game, and these choices win over it
// for this run only.
struct RunOptions {
  enum class Window { kDefault, kWindowed, kFullscreen };

  // The master server for this run; an empty host keeps the settings' master.
  std::string master_host;  // dotted IPv4 (a name is resolved while parsing)
  int32_t master_port = 0;
  // Where pages, banners and pictures come from for this run ("http://host:port" or
  // https, without a trailing slash); empty keeps the settings' "web_base".
  std::string web_base;
  // The language edition of the game's texts (kLanguageEdition*), -1 for the settings'
  // choice or else the system's.
  int language = -1;
  Window window = Window::kDefault;
  // Lets the libraries' own diagnostics (the sound system's among them) reach the
  // terminal and copies the log there too.
  bool debug = false;
};

// The longest web address the shared data can hold (with its terminating zero).
constexpr size_t kMaxWebBase = 255;

// What the program does with its command line.
struct CommandLine {
  enum class Action {
    kRun,      // start the game with `options`
    kHelp,     // print UsageText() on standard output, exit 0
    kVersion,  // print VersionText() on standard output, exit 0
    kError,    // print `error` and the usage on standard error, exit 2
  };
  Action action = Action::kRun;
  RunOptions options;
  std::string error;  // one line, without the program's name or a newline
};

// Turns a host name into dotted IPv4 text; false when it has no IPv4 address. The
// default asks the system's resolver.
using HostResolver = std::function<bool(const std::string& host, std::string* dotted)>;
bool ResolveHostIPv4(const std::string& host, std::string* dotted);

// Reads the arguments after the program's name. --help and --version win over anything
// after them, as in most programs; the first bad argument is the error.
CommandLine ParseCommandLine(int argc, const char* const* argv,
                             const HostResolver& resolve = ResolveHostIPv4);

const char* UsageText();
// "tolvan VERSION" and a newline.
std::string VersionText();

// The options of the running program, set once by the entry before the game starts and
// read by the shared data (master, language) and the window (full screen). Main thread.
const RunOptions& CurrentRunOptions();
void SetCurrentRunOptions(const RunOptions& options);
