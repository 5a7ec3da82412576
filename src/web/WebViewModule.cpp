/*
 * Finds the web view module by trying each candidate path and keeps the outcome in file-level
 * state, so the first Api() call decides for the rest of the run. Load opens one library and asks
 * its exported entry function for a table of the expected version with all four functions present.
 * Api walks Candidates in order, keeps the first table that passes, and otherwise joins every
 * path's error into the text Error() returns.
 */
#include "web/WebViewModule.h"

#include <dlfcn.h>

#include "framework/Log.h"
#include "framework/Paths.h"

#ifndef TOLVAN_MODULE_FROM_BIN
#define TOLVAN_MODULE_FROM_BIN "../lib/tolvan"
#endif

namespace {
int g_state = 0;  // 0 not tried, 1 loaded, -1 unavailable
const TolvanWebViewApi* g_api = nullptr;
std::string g_error;
}  // namespace

std::vector<std::string> WebViewModule::Candidates(const std::string& program_dir) {
  // The literal pieces are joined at compile time: with program_dir "/opt/t/bin" the second path
  // is "/opt/t/bin/../lib/tolvan/tolvan_webview.so".
  return {program_dir + "/" + kFileName, program_dir + "/" TOLVAN_MODULE_FROM_BIN "/" + kFileName};
}

const TolvanWebViewApi* WebViewModule::Load(const std::string& path, std::string* error) {
  // RTLD_LOCAL: GTK's and WebKit's symbols stay out of the program's namespace.
  void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!lib) {
    const char* why = dlerror();
    *error = why ? why : (path + ": cannot be loaded");
    return nullptr;
  }
  auto entry = reinterpret_cast<TolvanWebViewApiFn>(dlsym(lib, kTolvanWebViewApiSymbol));
  // The version is passed in so a module can return null for a table layout it does not speak.
  const TolvanWebViewApi* api = entry ? entry(kTolvanWebViewApiVersion) : nullptr;
  if (!api || api->version != kTolvanWebViewApiVersion || !api->init || !api->open_page || !api->choose_file ||
      !api->ask_text) {
    *error = path + (entry ? ": a module of another version" : ": not a web view module");
    return nullptr;
  }
  return api;
}

const TolvanWebViewApi* WebViewModule::Api() {
  if (g_state) return g_api;
  // Set before the search so a failed search is never repeated; only a success turns it to 1.
  g_state = -1;
  std::string tried;
  for (const std::string& path : Candidates(ExecutableDir())) {
    std::string error;
    if (const TolvanWebViewApi* api = Load(path, &error)) {
      g_api = api;
      g_state = 1;
      g_error.clear();
      Log(LOG_TRACE, "WebViewModule| %s loaded", path.c_str());
      return g_api;
    }
    // Errors are joined as "first: why; second: why".
    if (!tried.empty()) tried += "; ";
    tried += error;
  }
  g_error = tried;
  Log(LOG_WARNING, "[WARNING]: WebViewModule| the web view module cannot be loaded, web pages and file dialogs "
                   "are unavailable (%s)", g_error.c_str());
  return nullptr;
}

const std::string& WebViewModule::Error() { return g_error; }
