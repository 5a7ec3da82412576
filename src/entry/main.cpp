// The program's entry: the command line first (help, version and errors answer on the
// terminal before anything is opened or written), then the client.
#include <cstdio>

#include "app/RunOptions.h"
#include "entry/ClientMain.h"

int main(int argc, char** argv) {
  const CommandLine line = ParseCommandLine(argc, argv);
  switch (line.action) {
    case CommandLine::Action::kHelp:
      std::fputs(UsageText(), stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case CommandLine::Action::kVersion:
      std::fputs(VersionText().c_str(), stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case CommandLine::Action::kError:
      std::fprintf(stderr, "tolvan: %s\n", line.error.c_str());
      std::fputs(UsageText(), stderr);
      return 2;
    case CommandLine::Action::kRun:
      break;
  }
  SetCurrentRunOptions(line.options);
  return RunClient(ClientEntryOptions{});
}
