// The client's start-up and shutdown, shared by the program (main.cpp) and its test
// build: single instance, logging, the window, the game logic and the main loop, then
// the ordered shutdown.
#include "entry/ClientMain.h"

#include <SDL.h>
#include <malloc.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/GameAfterFrame.h"
#include "app/MemoryReport.h"
#include "app/GameLogic.h"
#include "app/GameWindow.h"
#include "app/RunOptions.h"
#include "entry/ClientWiring.h"
#include "framework/Log.h"
#include "framework/Paths.h"
#include "framework/ResourcePackage.h"
#include "media/SplashWindow.h"
#include "platform/CrashReporter.h"
#include "platform/GameInterface.h"
#include "platform/SingleInstance.h"

namespace {
constexpr char kAppTitle[] = "Tolvan";

void ConfigureLogging(bool debug) {
  LogConfig cfg;
  cfg.level_mask = 0xFFFF;
  cfg.tag = "GAME_LOG";
  cfg.trace_name = "Trace_CLIENT";
  // The trace viewer's channel as designed, plus a daily log file in the state folder
  // so that a user has a log to look at.
  cfg.sinks = LOG_SINK_TRACE;
  // --debug copies the log to the terminal.
  if (debug) cfg.sinks |= LOG_SINK_CONSOLE;
  const std::string dir = StateDir();
  if (EnsureDir(dir)) {
    cfg.directory = dir;
    cfg.sinks |= LOG_SINK_FILE;
  }
  LogConfigure(cfg);
}
}  // namespace

int RunClient(const ClientEntryOptions& options) {
  // Big blocks (decoded pictures, the GL driver's texture storage under software GL,
  // the sound decoder's buffers) get their own mappings and go back to the system when
  // freed. Left to itself malloc raises this threshold after the first big free, and the
  // pictures decoded after it stay in the heap as freed but resident memory.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
  // JavaScriptCore (in the web view, loaded when the first page opens) suspends its
  // threads with SIGUSR1 unless told another signal, and would take SIGUSR1 from the
  // memory report: it gets a real-time signal nothing else here uses. Set before any
  // thread starts, so that no thread reads the environment meanwhile.
  setenv("JSC_SIGNAL_FOR_GC", std::to_string(SIGRTMAX - 2).c_str(), 0);
  // Before any other X call: the splash window talks to the X server from its own thread.
  SplashWindow::InitXThreads();
  CrashReporter::Install();

  // The data next to the program (the build folder) or in the prefix it is installed in.
  const std::string program_dir = FindResourceDir(ExecutableDir());
  SetProgramDir(program_dir);
  if (chdir(program_dir.c_str()) != 0) {
    // Resources are looked up relative to the program folder; keep going from here.
  }

  SingleInstance instance(kAppTitle);
  if (!instance.Acquire()) {
    instance.RequestRaise();
    return 0;
  }

  const RunOptions& run = CurrentRunOptions();
  ConfigureLogging(run.debug);
  Log(LOG_TRACE, "main | start, program folder %s, pid %d", program_dir.c_str(), static_cast<int>(getpid()));
  MemoryReport::InstallSignal();

  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
    Log(LOG_FATAL, "main | SDL_Init failed: %s", SDL_GetError());
    return 0;
  }

  // The art as one package file when the data folder has one; it is preferred to raw/.
  // It outlives the game logic, which hands it to every texture and the font.
  std::unique_ptr<ResourcePackage> package = ResourcePackage::OpenInFolder(program_dir);

  int exit_code = 0;
  {
    GameWindow window;
    if (!window.Create(kAppTitle, run.window == RunOptions::Window::kFullscreen)) {
      SDL_Quit();
      return 0;
    }
    const uint32_t raise_type = window.RaiseEventType();
    instance.StartListening([raise_type] {
      SDL_Event ev{};
      ev.type = raise_type;
      SDL_PushEvent(&ev);
    });

    // Platform dialogs own the input while they are open.
    window.SetModalQuery(&Game_Interface_IsModal);

    ClientWiring wiring;
    GameLogic* logic = GameLogic::Instance();
    wiring.Install(logic);
    logic->m_package = package.get();

    if (options.before_initialize) options.before_initialize(logic, &wiring);

    if (!logic->InitializeGame(window.Window(), GameWindow::kClientWidth, GameWindow::kClientHeight)) {
      Log(LOG_FATAL, "main | InitializeGame failed");
      GameLogic::DestroyInstance();
      if (options.after_shutdown) options.after_shutdown();
      instance.Release();
      SDL_Quit();
      return 0;
    }
    SDL_ShowWindow(window.Window());

    exit_code = window.Run(logic);
    Log(LOG_TRACE, "main | main loop ended");
    GameAfterFrame::Clear();  // nothing runs for a game that is gone

    GameLogic::DestroyInstance();
    // What the options installed goes after the logic that points at it.
    if (options.after_shutdown) options.after_shutdown();
    instance.Release();
  }
  SDL_Quit();
  return exit_code;
}
