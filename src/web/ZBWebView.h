#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "web/WebViewModuleApi.h"

// Screen rectangle of a platform window, in pixels.
struct WebViewArea {
  int x = 0, y = 0, width = 0, height = 0;
};

// The platform's modal GTK windows (the web view and the small dialogs). GTK and WebKit
// live in the web view module (web/WebViewModule.h), loaded when the first window is
// wanted; GTK is started then, after SDL, on X11, without touching the process locale.
// Each window runs its own loop until it is closed: GTK is iterated, every event of the
// game window is drained and dropped (a close request of the game window is handed back
// to the game afterwards), and the GL context of the game is current again on return.
// All calls are main-thread only.
namespace GtkModal {
// Loads the module and starts GTK once; false when either is unavailable.
bool Init();
// True while a modal platform window runs its loop.
bool IsOpen();
// A w x h rectangle centred on the game window (the window the GL context belongs to).
WebViewArea CentredOnGameWindow(int width, int height);
// The file chooser; true with the chosen path.
bool ChooseFile(const TolvanFileChoice& choice, std::string* path);
// A one-line text dialog; true with the typed text when confirmed.
bool AskText(const TolvanTextQuery& query, std::string* text);
}  // namespace GtkModal

// A modal top-level window with a web page (WebKitGTK) whose script may call named
// functions of the game, each with one string: `window.external.<name>(text)`.
//
// Safety rules: a call is honoured only when the top-level page is on the trusted
// origin (by default the origin of the address opened) and comes from the top frame;
// its argument is capped at kMaxArgumentBytes. Navigation to anything but http and
// https is refused, and so are new windows. Web data lives only in memory. Script text
// is never built from received values.
//
// Threads: main thread only. Open blocks until the window is closed; callbacks run
// inside Open.
class ZBWebView {
 public:
  using Callback = void (*)(void* context, ZBWebView* view, const std::string& argument);
  static constexpr size_t kMaxArgumentBytes = 4096;

  explicit ZBWebView(const std::string& title);
  ~ZBWebView();
  ZBWebView(const ZBWebView&) = delete;
  ZBWebView& operator=(const ZBWebView&) = delete;

  // Names are identifiers (letters, digits, "_", not starting with a digit); false for
  // anything else.
  bool AddCallback(const std::string& name, Callback fn, void* context);
  // "scheme://host[:port]" whose pages may call the functions.
  void SetTrustedOrigin(const std::string& origin) { m_trusted_origin = origin; }
  const std::string& TrustedOrigin() const { return m_trusted_origin; }

  // Shows `url` modally at `area`; 1 when the window was shown (and is closed again),
  // 0 when the address is not http(s), there is no display or the web view module
  // cannot be loaded (Unavailable() then tells).
  int Open(const std::string& url, const WebViewArea& area);
  // Ends the modal loop once the running callback returns.
  void Close() { m_finished = true; }

  // The rules above, on their own.
  static bool AcceptCall(const std::string& page_uri, const std::string& trusted_origin, size_t argument_bytes);
  static bool AllowNavigation(const std::string& uri);
  static bool IsCallbackName(const std::string& name);
  // True once the web view module was looked for and could not be loaded.
  static bool Unavailable();

  // Called by the script bridge with the handler's index.
  void OnScriptMessage(size_t index, const std::string& page_uri, const std::string& argument);

 private:
  struct Entry {
    std::string name;
    Callback fn;
    void* context;
  };
  std::string m_title;
  std::string m_trusted_origin;
  std::vector<Entry> m_callbacks;
  bool m_finished = false;
};
