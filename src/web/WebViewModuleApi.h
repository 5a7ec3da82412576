#pragma once
// The interface between the program and its web view module, tolvan_webview.so: the
// platform's GTK windows (the web page with its script bridge, the file chooser, the
// one-line text dialog). The module alone links GTK and WebKitGTK, so that their
// libraries (about 30 MiB resident) are mapped only once the first such window opens.
//
// Plain C types only: the module is built with the program, but the table is the one
// place where the two meet, and it is checked by its version when the module loads.
// Every function is called on the main thread; each window function runs its own modal
// loop and returns when the window is closed.
#include <cstddef>
#include <cstdint>

extern "C" {

// Bumped whenever a field or a function of the table below changes.
constexpr uint32_t kTolvanWebViewApiVersion = 1;

struct TolvanWebRect {
  int x, y, width, height;
};

// What the module may use of the program.
struct TolvanWebHost {
  // One formatted line at a level of framework/Log.h.
  void (*log)(uint32_t level, const char* text);
};

// Receives a text result (a chosen path, a typed message) into `target`.
using TolvanTakeText = void (*)(void* target, const char* text);

struct TolvanWebPage {
  const char* title;
  const char* url;  // an http(s) address, checked by the program
  TolvanWebRect area;
  // The functions page script may call as window.external.<name>(text): identifiers,
  // checked by the program.
  const char* const* names;
  size_t name_count;
  // A call of names[index] from the page at `page_uri`; the program applies its rules.
  void (*on_call)(void* context, size_t index, const char* page_uri, const char* argument);
  void* context;
  // Whether the view may go to `uri` (the top frame's and every frame's navigation).
  bool (*allow_navigation)(const char* uri);
  // The modal loop ends once this becomes true (a call may set it).
  bool* finished;
};

struct TolvanFileFilter {
  const char* name;
  const char* const* patterns;
  size_t pattern_count;
};

struct TolvanFileChoice {
  const char* title;
  const char* cancel_label;
  const char* open_label;
  const TolvanFileFilter* filters;
  size_t filter_count;
  const char* folder;  // the folder shown first; null for the user's home folder
  TolvanWebRect area;
};

struct TolvanTextQuery {
  const char* title;
  const char* cancel_label;
  const char* ok_label;
  int max_bytes;
  TolvanWebRect area;
};

struct TolvanWebViewApi {
  uint32_t version;
  // Starts GTK once (after SDL, on X11 when SDL is, the process locale untouched);
  // 1 when it runs, 0 when there is no display for it.
  int (*init)(const TolvanWebHost* host);
  // Shows the page until it is closed: 1; 0 when the window could not be made.
  int (*open_page)(const TolvanWebPage* page);
  // 1 with the chosen file's path handed to `take`; 0 when cancelled.
  int (*choose_file)(const TolvanFileChoice* choice, TolvanTakeText take, void* target);
  // 1 with the typed text handed to `take`; 0 when cancelled.
  int (*ask_text)(const TolvanTextQuery* query, TolvanTakeText take, void* target);
};

// The module's one exported symbol: its table when it speaks `version`, else null.
const TolvanWebViewApi* tolvan_webview_api(uint32_t version);
using TolvanWebViewApiFn = const TolvanWebViewApi* (*)(uint32_t version);
constexpr char kTolvanWebViewApiSymbol[] = "tolvan_webview_api";

}  // extern "C"
