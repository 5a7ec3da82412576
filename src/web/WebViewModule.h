#pragma once
#include <string>
#include <vector>

#include "web/WebViewModuleApi.h"

// Finds and loads the web view module (tolvan_webview.so) the first time a platform
// window is wanted, so that GTK and WebKit are mapped only from then on. The module is
// looked for beside the program (a build folder), then in the installed programs'
// private library folder (lib/tolvan/ of the prefix). A module that cannot be loaded is
// reported once in the log and the windows are unavailable from then on; nothing is
// retried, and the module, once loaded, stays loaded (GTK cannot be unloaded).
//
// Threads: main thread only.
class WebViewModule {
 public:
  static constexpr char kFileName[] = "tolvan_webview.so";

  // The module's table, loaded on the first call; null when it cannot be loaded.
  static const TolvanWebViewApi* Api();
  // Why the module is unavailable (the paths tried and the loader's words); empty while
  // it loads or was not asked for.
  static const std::string& Error();
  // The places the module is looked for, in order.
  static std::vector<std::string> Candidates(const std::string& program_dir);

  // Loads the module at `path` and checks its table's version; null with `error` set
  // otherwise. The library is never closed.
  static const TolvanWebViewApi* Load(const std::string& path, std::string* error);
};
