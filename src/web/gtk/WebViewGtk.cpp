// The web view module: the platform's modal GTK windows (a WebKitGTK page with its script
// bridge, the file chooser, the text dialog) behind the table of web/WebViewModuleApi.h.
// Built as its own shared object so that the program maps GTK and WebKit only when the
// first of these windows opens. It uses nothing of the program but the host table it is
// given (the log) and SDL, whose one shared copy it shares with the program.
//
// Threads: main thread only, as every GTK and WebKit call.
#include <SDL.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "web/WebViewModuleApi.h"

namespace {

// The log levels of the program's log (framework/Log.h).
constexpr uint32_t kLogWarning = 2, kLogTrace = 4;

TolvanWebHost g_host{};

void Log(uint32_t level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void Log(uint32_t level, const char* fmt, ...) {
  if (!g_host.log) return;
  char text[1024];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof(text), fmt, args);
  va_end(args);
  g_host.log(level, text);
}

// ---------------------------------------------------------------- GTK and the modal loop

int Init(const TolvanWebHost* host) {
  if (host) g_host = *host;
  static int state = 0;  // 0 not tried, 1 ready, -1 unavailable
  if (state) return state > 0;
  gtk_disable_setlocale();  // the game's number formatting stays as it is
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::strcmp(driver, "x11") == 0) gdk_set_allowed_backends("x11");
  state = gtk_init_check(nullptr, nullptr) ? 1 : -1;
  // When a platform window closes, the focus comes back to the game window; a click
  // that follows at once must still count (SDL drops clicks just after a focus change).
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  if (state < 0) Log(kLogWarning, "[WARNING]: GtkModal::Init| no display for platform windows");
  return state > 0;
}

gboolean OnDeleteEvent(GtkWidget*, GdkEvent*, gpointer finished) {
  *static_cast<bool*>(finished) = true;
  return TRUE;  // the loop destroys the window itself
}

// Shows `window` at `area` and runs its loop until `*finished` becomes true or the window
// is closed: GTK is iterated without blocking, every event of the game window is drained
// and dropped (a close request of the game window ends the loop and is handed back to the
// game afterwards), the view is brought back to the front when the game window takes the
// focus. The GL context of the game is current again on return; the window is destroyed.
void Run(GtkWidget* window, const TolvanWebRect& area, bool* finished) {
  SDL_Window* game = SDL_GL_GetCurrentWindow();
  SDL_GLContext gl = SDL_GL_GetCurrentContext();
  const uint32_t game_id = game ? SDL_GetWindowID(game) : 0;
  g_signal_connect(window, "delete-event", G_CALLBACK(OnDeleteEvent), finished);
  gtk_window_set_default_size(GTK_WINDOW(window), area.width, area.height);
  gtk_window_set_keep_above(GTK_WINDOW(window), TRUE);
  // Without a window manager nothing places the window: put it over the game.
  gtk_window_move(GTK_WINDOW(window), area.x, area.y);
  gtk_widget_show_all(window);
  gtk_window_present(GTK_WINDOW(window));

  bool quit_requested = false;
  int ignored = 0;
  while (!*finished) {
    while (g_main_context_iteration(nullptr, FALSE)) {
      if (*finished) break;
    }
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
      if (ev.type == SDL_QUIT ||
          (ev.type == SDL_WINDOWEVENT && ev.window.windowID == game_id && ev.window.event == SDL_WINDOWEVENT_CLOSE)) {
        quit_requested = true;
        *finished = true;
      } else if (ev.type == SDL_WINDOWEVENT && ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        gtk_window_present(GTK_WINDOW(window));
      } else if (ev.type == SDL_MOUSEBUTTONDOWN || ev.type == SDL_KEYDOWN) {
        ++ignored;
        Log(kLogTrace, "GtkModal| input to the game window ignored while a platform window is open");
      }
    }
    if (!*finished) SDL_Delay(5);
  }
  gtk_widget_destroy(window);
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  // The X server must see the window go before the game takes the pointer again.
  if (GdkDisplay* display = gdk_display_get_default()) gdk_display_sync(display);
  if (game && gl) SDL_GL_MakeCurrent(game, gl);
  if (game) SDL_RaiseWindow(game);
  Log(kLogTrace, "GtkModal| closed (%d input events ignored)", ignored);
  if (quit_requested) {
    // The game's own loop carries out the close it asked for.
    SDL_Event q{};
    q.type = SDL_QUIT;
    SDL_PushEvent(&q);
  }
}

// ---------------------------------------------------------------- the web page

struct Bridge {
  const TolvanWebPage* page;
  WebKitWebView* web;
  size_t index;
};

void OnMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto* b = static_cast<Bridge*>(data);
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  std::string argument;
  if (value && jsc_value_is_string(value)) {
    if (char* text = jsc_value_to_string(value)) {
      argument = text;
      g_free(text);
    }
  }
  const char* uri = webkit_web_view_get_uri(b->web);
  b->page->on_call(b->page->context, b->index, uri ? uri : "", argument.c_str());
}

gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
  const auto* page = static_cast<const TolvanWebPage*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    Log(kLogWarning, "[WARNING]: ZBWebView| a new window is refused");
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    if (!uri || !page->allow_navigation || !page->allow_navigation(uri)) {
      Log(kLogWarning, "[WARNING]: ZBWebView| navigation to a non-web address is refused");
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
  }
  return FALSE;
}

GtkWidget* OnCreate(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

std::string RandomHex(size_t n) {
  std::random_device rd;
  static const char kHex[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) s += kHex[rd() & 15];
  return s;
}

int OpenPage(const TolvanWebPage* page) {
  if (!page || !page->url || !page->finished || !Init(nullptr)) return 0;
  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // The handlers have names no page can guess; a script put into the top frame only
  // binds them to window.external under the game's names.
  const std::string prefix = "tolvan_" + RandomHex(24) + "_";
  std::string script =
      "(function () {\n"
      "  var handlers = window.webkit && window.webkit.messageHandlers;\n"
      "  if (!handlers) return;\n"
      "  var ext = window.external;\n"
      "  if (!ext) { try { ext = window.external = {}; } catch (e) { return; } }\n"
      "  function bind(name, handler) {\n"
      "    var h = handlers[handler];\n"
      "    ext[name] = function (text) { h.postMessage(text === undefined || text === null ? '' : String(text)); };\n"
      "  }\n";
  std::vector<Bridge*> bridges;
  for (size_t i = 0; i < page->name_count; ++i) {
    const std::string handler = prefix + std::to_string(i);
    webkit_user_content_manager_register_script_message_handler(content, handler.c_str());
    auto* b = new Bridge{page, nullptr, i};
    bridges.push_back(b);
    g_signal_connect(content, ("script-message-received::" + handler).c_str(), G_CALLBACK(OnMessage), b);
    // Both names are identifiers: the program checked the first, this file made the second.
    script += "  bind('" + std::string(page->names[i]) + "', '" + handler + "');\n";
  }
  script += "})();\n";
  WebKitUserScript* user_script = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, user_script);
  webkit_user_script_unref(user_script);

  GtkWidget* web = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                           content, nullptr));
  WebKitWebView* wv = WEBKIT_WEB_VIEW(web);
  for (Bridge* b : bridges) b->web = wv;
  WebKitSettings* settings = webkit_web_view_get_settings(wv);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  g_signal_connect(web, "decide-policy", G_CALLBACK(OnDecidePolicy), const_cast<TolvanWebPage*>(page));
  g_signal_connect(web, "create", G_CALLBACK(OnCreate), nullptr);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), page->title ? page->title : "");
  gtk_container_add(GTK_CONTAINER(window), web);
  webkit_web_view_load_uri(wv, page->url);
  gtk_widget_grab_focus(web);

  Run(window, page->area, page->finished);

  for (size_t i = 0; i < bridges.size(); ++i) {
    g_signal_handlers_disconnect_by_data(content, bridges[i]);
    webkit_user_content_manager_unregister_script_message_handler(content, (prefix + std::to_string(i)).c_str());
    delete bridges[i];
  }
  g_object_unref(content);
  g_object_unref(context);
  return 1;
}

// ---------------------------------------------------------------- the file chooser

struct ChooserState {
  bool finished = false;
  gint response = GTK_RESPONSE_CANCEL;
  std::string path;
  int width = 0, height = 0;
};

void OnChooserResponse(GtkDialog* dialog, gint response, gpointer data) {
  auto* state = static_cast<ChooserState*>(data);
  state->finished = true;
  state->response = response;
  // Read now: the modal loop destroys the dialog once it sees `finished`.
  if (response == GTK_RESPONSE_ACCEPT) {
    if (gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      state->path = name;
      g_free(name);
    }
  }
}

void OnChooserMapped(GtkWidget* w, gpointer data) {
  const auto* state = static_cast<const ChooserState*>(data);
  gtk_window_resize(GTK_WINDOW(w), state->width, state->height);
}

int ChooseFile(const TolvanFileChoice* choice, TolvanTakeText take, void* target) {
  if (!choice || !take || !Init(nullptr)) return 0;
  GtkWidget* dialog =
      gtk_file_chooser_dialog_new(choice->title, nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, choice->cancel_label,
                                  GTK_RESPONSE_CANCEL, choice->open_label, GTK_RESPONSE_ACCEPT, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(dialog), TRUE);
  for (size_t i = 0; i < choice->filter_count; ++i) {
    const TolvanFileFilter& f = choice->filters[i];
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.name);
    for (size_t p = 0; p < f.pattern_count; ++p) gtk_file_filter_add_pattern(filter, f.patterns[p]);
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), filter);
  }
  const char* folder = choice->folder ? choice->folder : g_get_home_dir();
  if (folder) gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), folder);
  ChooserState state;
  state.width = choice->area.width;
  state.height = choice->area.height;
  // The chooser takes the size it last had (or one from its font, larger than a small
  // screen) when it is mapped: it is given its size again after that.
  g_signal_connect_after(dialog, "map", G_CALLBACK(OnChooserMapped), &state);
  g_signal_connect(dialog, "response", G_CALLBACK(OnChooserResponse), &state);
  Run(dialog, choice->area, &state.finished);
  if (state.response != GTK_RESPONSE_ACCEPT || state.path.empty()) return 0;
  take(target, state.path.c_str());
  return 1;
}

// ---------------------------------------------------------------- the text dialog

struct TextState {
  bool finished = false;
  gint response = GTK_RESPONSE_CANCEL;
  GtkWidget* entry = nullptr;
  std::string typed;
};

void OnTextResponse(GtkDialog*, gint response, gpointer data) {
  auto* state = static_cast<TextState*>(data);
  state->finished = true;
  state->response = response;
  // Read in the response itself, before the loop destroys the dialog.
  state->typed = gtk_entry_get_text(GTK_ENTRY(state->entry));
}

int AskText(const TolvanTextQuery* query, TolvanTakeText take, void* target) {
  if (!query || !take || !Init(nullptr)) return 0;
  GtkWidget* dialog = gtk_dialog_new_with_buttons(query->title, nullptr, GTK_DIALOG_MODAL, query->cancel_label,
                                                  GTK_RESPONSE_CANCEL, query->ok_label, GTK_RESPONSE_OK, nullptr);
  GtkWidget* entry = gtk_entry_new();
  gtk_entry_set_max_length(GTK_ENTRY(entry), query->max_bytes);
  gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  gtk_container_add(GTK_CONTAINER(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), entry);
  TextState state;
  state.entry = entry;
  g_signal_connect(dialog, "response", G_CALLBACK(OnTextResponse), &state);
  Run(dialog, query->area, &state.finished);
  if (state.response != GTK_RESPONSE_OK) return 0;
  take(target, state.typed.c_str());
  return 1;
}

constexpr TolvanWebViewApi kApi = {kTolvanWebViewApiVersion, &Init, &OpenPage, &ChooseFile, &AskText};

}  // namespace

extern "C" __attribute__((visibility("default"))) const TolvanWebViewApi* tolvan_webview_api(uint32_t version) {
  return version == kTolvanWebViewApiVersion ? &kApi : nullptr;
}
