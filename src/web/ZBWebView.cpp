/*
 * Applies the program's rules to web pages and runs the module's modal windows. GtkModal starts
 * GTK through the module once, then runs the file chooser and the text dialog; ZBWebView collects
 * named callbacks, opens a page with them, and checks each page call's argument size and origin
 * before calling its function. A file-level flag, held by ModalScope for the length of each module
 * call, makes any further window refuse to open while one runs.
 */
#include "web/ZBWebView.h"

#include <SDL.h>

#include <cctype>

#include "framework/Log.h"
#include "web/WebAddress.h"
#include "web/WebViewModule.h"

namespace {
bool g_modal_open = false;

void LogFromModule(uint32_t level, const char* text) { LogText(level, text); }

const TolvanWebHost kHost = {&LogFromModule};

// Marks a platform window open for as long as it runs its loop.
struct ModalScope {
  ModalScope() { g_modal_open = true; }
  ~ModalScope() { g_modal_open = false; }
};

// A null text becomes an empty string; `target` must point to a std::string.
void TakeText(void* target, const char* text) { *static_cast<std::string*>(target) = text ? text : ""; }

TolvanWebRect Rect(const WebViewArea& a) { return TolvanWebRect{a.x, a.y, a.width, a.height}; }
}  // namespace

// ---------------------------------------------------------------- rules

bool ZBWebView::AcceptCall(const std::string& page_uri, const std::string& trusted_origin, size_t argument_bytes) {
  if (argument_bytes > kMaxArgumentBytes) return false;
  const std::string origin = WebOrigin(page_uri);
  // An empty origin never matches, even when the trusted origin is empty too.
  return !origin.empty() && origin == trusted_origin;
}

bool ZBWebView::AllowNavigation(const std::string& uri) { return uri == "about:blank" || IsWebAddress(uri); }

bool ZBWebView::IsCallbackName(const std::string& name) {
  // Up to 64 letters, digits or underscores, not starting with a digit: "add_coins2" passes, "2x"
  // and "a-b" do not.
  if (name.empty() || name.size() > 64 || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
  for (unsigned char c : name)
    if (!std::isalnum(c) && c != '_') return false;
  return true;
}

ZBWebView::ZBWebView(const std::string& title) : m_title(title) {}

ZBWebView::~ZBWebView() = default;

bool ZBWebView::AddCallback(const std::string& name, Callback fn, void* context) {
  if (!IsCallbackName(name) || !fn) return false;
  // The position in m_callbacks is the index the page reports back, so entries are only appended.
  m_callbacks.push_back({name, fn, context});
  return true;
}

void ZBWebView::OnScriptMessage(size_t index, const std::string& page_uri, const std::string& argument) {
  if (index >= m_callbacks.size()) return;
  const Entry& e = m_callbacks[index];
  // Checked here as well as in AcceptCall so the log can give the size as the reason.
  if (argument.size() > kMaxArgumentBytes) {
    Log(LOG_WARNING, "[WARNING]: ZBWebView| a call of %s with %zu bytes is ignored", e.name.c_str(), argument.size());
    return;
  }
  if (!AcceptCall(page_uri, m_trusted_origin, argument.size())) {
    const std::string origin = WebOrigin(page_uri);
    Log(LOG_WARNING, "[WARNING]: ZBWebView| a call of %s from another origin (%s) is ignored", e.name.c_str(),
        origin.empty() ? "not a web page" : origin.c_str());
    return;
  }
  Log(LOG_TRACE, "ZBWebView| page call %s (%zu bytes)", e.name.c_str(), argument.size());
  e.fn(e.context, this, argument);
}

bool ZBWebView::Unavailable() { return !WebViewModule::Error().empty(); }

// ---------------------------------------------------------------- the module's windows

bool GtkModal::Init() {
  // Static, so a failed start is never retried.
  static int state = 0;  // 0 not tried, 1 ready, -1 unavailable
  if (state) return state > 0;
  const TolvanWebViewApi* api = WebViewModule::Api();
  // init is only called once the module's table is loaded.
  state = api && api->init(&kHost) ? 1 : -1;
  return state > 0;
}

bool GtkModal::IsOpen() { return g_modal_open; }

WebViewArea GtkModal::CentredOnGameWindow(int width, int height) {
  WebViewArea a;
  a.width = width;
  a.height = height;
  if (SDL_Window* game = SDL_GL_GetCurrentWindow()) {
    int gx = 0, gy = 0, gw = 0, gh = 0;
    SDL_GetWindowPosition(game, &gx, &gy);
    SDL_GetWindowSize(game, &gw, &gh);
    // Centres on the game window: at x 100 with width 1280, an 800-wide area gets x = 100 + 240 =
    // 340. Without a current GL window only width and height are set.
    a.x = gx + (gw - width) / 2;
    a.y = gy + (gh - height) / 2;
  }
  return a;
}

bool GtkModal::ChooseFile(const TolvanFileChoice& choice, std::string* path) {
  // Refused while another module window runs its loop.
  if (IsOpen() || !Init()) return false;
  ModalScope open;
  // `path` is written only when the module hands a text to TakeText.
  return WebViewModule::Api()->choose_file(&choice, &TakeText, path) == 1;
}

bool GtkModal::AskText(const TolvanTextQuery& query, std::string* text) {
  if (IsOpen() || !Init()) return false;
  ModalScope open;
  return WebViewModule::Api()->ask_text(&query, &TakeText, text) == 1;
}

// ---------------------------------------------------------------- the web view

namespace {
void OnPageCall(void* context, size_t index, const char* page_uri, const char* argument) {
  // Null strings become empty, so a call without a page address fails the origin check.
  static_cast<ZBWebView*>(context)->OnScriptMessage(index, page_uri ? page_uri : "", argument ? argument : "");
}

bool AllowPageNavigation(const char* uri) { return uri && ZBWebView::AllowNavigation(uri); }
}  // namespace

int ZBWebView::Open(const std::string& url, const WebViewArea& area) {
  if (!IsWebAddress(url)) {
    Log(LOG_WARNING, "[WARNING]: ZBWebView::Open| not a web address");
    return 0;
  }
  if (GtkModal::IsOpen() || !GtkModal::Init()) return 0;
  // The first Open fixes the trusted origin; later pages at other addresses keep it.
  if (m_trusted_origin.empty()) m_trusted_origin = WebOrigin(url);
  // Cleared so a view whose earlier page finished can run its loop again.
  m_finished = false;

  // Pointers into m_callbacks' strings, in callback order, so an index from the page names the
  // same entry OnScriptMessage looks up; they must stay valid through open_page.
  std::vector<const char*> names;
  for (const Entry& e : m_callbacks) names.push_back(e.name.c_str());
  TolvanWebPage page{};
  page.title = m_title.c_str();
  page.url = url.c_str();
  page.area = Rect(area);
  page.names = names.data();
  page.name_count = names.size();
  page.on_call = &OnPageCall;
  page.context = this;
  page.allow_navigation = &AllowPageNavigation;
  page.finished = &m_finished;
  Log(LOG_TRACE, "ZBWebView::Open| \"%s\" on %s", m_title.c_str(), WebOrigin(url).c_str());
  // The flag stays set until open_page's modal loop returns.
  ModalScope open;
  return WebViewModule::Api()->open_page(&page);
}
