/*
 * Recording fakes stand in for a game session and for the notice, scene, platform, exchange,
 * app-change, screen and service hooks, so tests can drive GameLogic's message handlers and read
 * back what they sent or showed. Each fake keeps its calls in public vectors and counters. A few
 * also hold inputs, such as FakeSession's connect_ok and wait_ok or SceneRecorder's shown_scene,
 * that decide what the next call answers. NoticeRecorder and ExchangeRecorder keep the answers and
 * reply handlers they receive, so a test chooses when and how a question or an exchange is
 * settled.
 */
#pragma once
// Fakes for the global-message and server-entering tests: a session that records what
// is sent on it, and recorders for the notice, scene, platform, exchange, play and
// service hooks.
#include <any>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/AppChanges.h"
#include "app/GameHooks.h"
#include "net/IGameSession.h"

namespace testing_support {

class FakeSession : public IGameSession {
 public:
  // The session index doubles as the server kind in its info, so session i starts as kind i until
  // a handler rewrites the info.
  explicit FakeSession(int index) : m_index(index) { m_info.SetKind(index); }
  int SessionIndex() const override { return m_index; }
  bool IsConnected() const override { return connected; }
  bool IsLoggedIn() const override { return logged_in; }
  void SetLoggedIn(bool v) override { logged_in = v; }
  bool HelloOk() const override { return hello_ok; }
  void SetHelloOk(bool v) override { hello_ok = v; }
  bool IsBusy() const override { return busy; }
  void SetBusy(bool v) override { busy = v; }
  ServerInfo& Info() override { return m_info; }
  uint32_t EnterTime() const override { return enter_time; }
  void SetEnterTime(uint32_t t) override { enter_time = t; }
  // Counts each pump and reports success; it produces no events.
  int ProcessEvent(uint32_t) override {
    ++pumps;
    return 1;
  }
  // Records every attempt, with a null host stored as empty. When connect_ok is false the attempt
  // fails and the session stays disconnected.
  int Connect(const char* host, int port, bool) override {
    ++connects;
    last_host = host ? host : "";
    last_port = port;
    if (!connect_ok) return 0;
    connected = true;
    return 1;
  }
  // Also clears logged_in, so a single Close undoes both a connection and a login.
  void Close() override {
    ++closes;
    connected = false;
    logged_in = false;
  }
  int CloseAndWait() override {
    Close();
    return 1;
  }
  // All three send forms append a copy of the packet to sent. SendAndWait answers from wait_ok,
  // the other two always answer 1, and SendAsync never calls its callback.
  int SendAndWait(Packet& p, uint32_t, bool) override {
    sent.push_back(p);
    return wait_ok ? 1 : 0;
  }
  Packet& ReplyBuffer() override { return reply; }
  int SendAsync(Packet& p, void*, SessionReplyCallback) override {
    sent.push_back(p);
    return 1;
  }
  int SendNoWait(Packet& p) override {
    sent.push_back(p);
    return 1;
  }

  // Public state a test sets before a dispatch or checks after it; Connect and Close keep
  // connected and logged_in in step.
  bool connected = false, logged_in = false, hello_ok = true, busy = false;
  bool connect_ok = true, wait_ok = true;  // what Connect and SendAndWait answer
  uint32_t enter_time = 0;
  int closes = 0, connects = 0, pumps = 0;
  std::string last_host;
  int last_port = 0;
  std::vector<Packet> sent;
  Packet reply;

 private:
  int m_index;
  ServerInfo m_info;
};

struct NoticeRecorder : INoticeHooks {
  struct Banner {
    int kind;
    std::string text, sender;
    int auto_close;
  };
  struct Box {
    std::string title;
    int type;
    std::string text;
    int dim, auto_close;
  };
  void PushBanner(int kind, const char* text, const char* sender, int auto_close) override {
    banners.push_back({kind, text, sender, auto_close});
  }
  void PushBox(const char* title, int type, const char* text, int dim, int auto_close) override {
    boxes.push_back({title, type, text, dim, auto_close});
  }
  void ShowErrorCode(int code) override { error_codes.push_back(code); }
  void ShowPrize(int rubies, int value, int rank, int64_t chips) override {
    prizes.push_back({rubies, value, rank, chips});
  }
  void ShowCelebration(int level, int value) override { celebrations.push_back({level, value}); }
  void ShowRewardFlight(int icon_frame, uint32_t delay_ms) override { flights.push_back({icon_frame, delay_ms}); }
  // Only the title is kept and the callback is dropped, so a test cannot answer this kind of box.
  void PushConfirmBox(const char* title, const char*, ConfirmCallback, void*) override { confirms.push_back(title); }
  // Unlike PushConfirmBox, the answer is kept so AnswerLast can settle it later.
  void Ask(const char* title, const char*, ConfirmAnswer answer) override {
    confirms.push_back(title);
    answers.push_back(std::move(answer));
  }
  // Answers the last question asked with Ask (true: confirmed); false when none is open.
  bool AnswerLast(bool yes) {
    if (answers.empty()) return false;
    // Moved out and popped before the call, so an answer that asks a new question lands on a list
    // that no longer holds this one.
    ConfirmAnswer answer = std::move(answers.back());
    answers.pop_back();
    if (answer) answer(yes);
    return true;
  }
  void OnOwnTurn() override { ++own_turns; }
  std::vector<Banner> banners;
  std::vector<std::string> confirms;
  std::vector<ConfirmAnswer> answers;
  int own_turns = 0;
  std::vector<Box> boxes;
  std::vector<int> error_codes;
  struct Prize {
    int rubies, value, rank;
    int64_t chips;
  };
  std::vector<Prize> prizes;
  std::vector<std::pair<int, int>> celebrations;
  std::vector<std::pair<int, uint32_t>> flights;  // icon frame, delay
};

struct SceneRecorder : ISceneHooks {
  // Only one scene counts as shown at a time (shown_scene, on page shown_page); every other id is
  // hidden with page -1.
  bool IsSceneShown(int id) override { return id == shown_scene; }
  int ScenePage(int id) override { return id == shown_scene ? shown_page : -1; }
  void ShowScene(int id, int param) override { calls.push_back("Show(" + std::to_string(id) + "," + std::to_string(param) + ")"); }
  void HideScene(int id) override { calls.push_back("Hide(" + std::to_string(id) + ")"); }
  void Invalidate(int id, int reason) override {
    calls.push_back("Invalidate(" + std::to_string(id) + "," + std::to_string(reason) + ")");
  }
  // Keeps the last subject handed to each scene (read it with SubjectOf).
  void GiveSubject(int id, const std::any& subject, bool show, int param) override {
    // A later subject replaces the earlier one for the same id. Show is recorded only when show is
    // true.
    subjects[id] = subject;
    if (show) ShowScene(id, param);
  }
  template <class T>
  const T* SubjectOf(int id) const {
    // Returns null both when no subject was given and when the stored one is not a T, which is
    // what the pointer form of any_cast does on a type mismatch.
    auto it = subjects.find(id);
    return it == subjects.end() ? nullptr : std::any_cast<T>(&it->second);
  }
  // True when this exact call text was recorded at least once, in any position.
  bool Has(const std::string& c) const {
    for (const auto& x : calls)
      if (x == c) return true;
    return false;
  }
  int shown_scene = -1, shown_page = -1;
  std::vector<std::string> calls;
  std::map<int, std::any> subjects;
};

struct PlatformRecorder : IPlatformHooks {
  // Keeps only the command and the first text (null as empty) and always reports success.
  int Execute(int command, int, int, const char* text1, const char*, int) override {
    commands.push_back({command, text1 ? text1 : ""});
    return 1;
  }
  std::vector<std::pair<int, std::string>> commands;
};

struct ExchangeRecorder : IExchangeHooks {
  // The form without a handler records just the id.
  int PostToServiceServer(const Packet& p) override {
    posted.push_back(p.id);
    return 1;
  }
  // Keeps the handler: a test answers (or fails) the exchange with Complete.
  int PostToServiceServer(const Packet& p, ReplyHandler on_reply) override {
    posted.push_back(p.id);
    requests.push_back(p);
    handlers.push_back(std::move(on_reply));
    return 1;
  }
  // Hands `reply` (null: a failed exchange) to the oldest waiting handler.
  void Complete(Packet* reply) {
    // Replies go to handlers first in, first out; with no handler waiting, the call does nothing.
    if (handlers.empty()) return;
    ReplyHandler h = std::move(handlers.front());
    handlers.erase(handlers.begin());
    // The reply is rewound so the handler reads it from its first field.
    if (reply) reply->read_pos = 0;
    h(reply);
  }
  std::vector<int> posted;
  std::vector<Packet> requests;  // the requests that came with a handler, whole
  std::vector<ReplyHandler> handlers;
};

// The app's change notices the table and the mini-game follow, recorded while it exists.
struct PlayRecorder : IAppChangeListener {
  // Subscribes for its whole life and unsubscribes on destruction. Copying is deleted because a
  // copy would unsubscribe without ever having subscribed.
  PlayRecorder() { AppChanges::Subscribe(this); }
  ~PlayRecorder() override { AppChanges::Unsubscribe(this); }
  PlayRecorder(const PlayRecorder&) = delete;
  PlayRecorder& operator=(const PlayRecorder&) = delete;
  // A like records the account id (null as empty); each login notice counts as one mini-game
  // reset.
  void OnAppChange(const AppChange& change) override {
    if (change.kind == AppChangeKind::kLikeGiven) likes.push_back(change.account_id ? change.account_id : "");
    if (change.kind == AppChangeKind::kLoggedIn) ++mini_game_resets;
  }
  // Empties the records but keeps the subscription, for a fixture that reuses one recorder.
  void Clear() {
    likes.clear();
    mini_game_resets = 0;
  }
  std::vector<std::string> likes;
  int mini_game_resets = 0;
};

struct ScreenRecorder : IScreenHooks {
  void RequestAttention(const char* reason) override { attention.push_back(reason); }
  std::vector<std::string> attention;
};

struct ServiceRecorder : IServiceHooks {
  void RefreshLocalPlayer() override { ++syncs; }
  int syncs = 0;
};

}  // namespace testing_support
