#pragma once
// Requests sent and not yet answered: what to call with the reply, what to call when none
// comes in time. One registry for the whole program (scenes, the table), keyed by the
// owner that sent each request (a RequestOwner) and by a serial number that travels with
// the request (the session's callback data), so a reply never reaches its owner through
// a pointer that the request itself kept.
//
// A reply first goes to its global handler (the shared data is updated whoever asked),
// then to the handler of the request. A reply that finds no request (timed out, or
// cancelled by its owner) goes to the global dispatch as if nobody had asked. Each
// handler is taken out of the registry before it runs, so it may send the next request
// or close its owner.
//
// A request may name the kind of server it is for (RequestOptions::server_kind): when the
// current session is not logged in at such a server, the server is entered first and the
// request leaves once it is; its time-out covers the entry, and again the answer.
//
// Main thread only (replies, failures, entries and time-outs are all delivered there).
#include <cstdint>
#include <functional>
#include <memory>

#include "net/Packet.h"

class GameLogic;
class IGameSession;
class RequestOwner;

// How a request leaves (the transports of the session and the packet thread):
enum class Route {
  kNoWait,   // sent and forgotten; an answer, if any, reaches the global dispatch
  kAsync,    // over the game session; the reply comes back to the handler
  kWait,     // over the game session, waited for on the spot (the frame stops meanwhile)
  kService,  // a one-shot exchange with the service server
  kJob,      // over the game session, waited for on a runner worker (the frame goes on)
             // with the loading overlay up and the session marked busy; the reply is
             // handed to the main thread and delivered there
};

using RequestReplyHandler = std::function<void(Packet& reply)>;
using RequestTimeoutHandler = std::function<void()>;

struct RequestOptions {
  uint32_t timeout_ms = 15000;
  // The game session must have logged in (not only be connected).
  bool needs_login = true;
  // Language message shown when there is no game connection; -1 drops silently.
  int offline_message = -1;
  // What "one of a kind" means: -1 for the packet id; a sub-command gives its own kind.
  int32_t kind = -1;
  // The request stays when its owner hides (a scene fading out: its reply changes more
  // than the scene, a seat at a table), until it is answered or times out.
  bool survives_hide = false;
  // The reply goes to the central dispatch as if it had come unasked (its global handler
  // tells the player; the current mode's packet handler applies it), then to `on_reply`
  // if one is given. The request still counts as pending until then, so one of its kind
  // is out at a time.
  bool central = false;
  // kJob: the session's connecting indicator is shown during the wait as well.
  bool show_indicator = false;
  // The kind of server the request is for (0 master, 1 game, 2 tournament); -1 whichever
  // the current session is at. When the current session is not logged in at a server of
  // this kind, the server is entered first (with `server_param` as the entry's selector,
  // a rejoin's table number) and the request leaves once the login there is answered.
  // The wait for the server counts against `timeout_ms`, and so does the answer after it;
  // an entry that fails is told to `on_timeout` when its time is up, like a lost answer.
  int32_t server_kind = -1;
  int32_t server_param = -1;
  // With `server_kind`: asked right before the request leaves for its server (at once
  // when the player is there already, else once the server is entered); false drops the
  // request with no handler called (the check has told the player) and Send still
  // returns true: the request was dealt with.
  std::function<bool()> before_send;
};

class RequestRegistry {
 public:
  struct Pending {
    uint32_t serial = 0;
    const RequestOwner* owner = nullptr;
    int32_t kind = 0;
    uint32_t sent = 0;
    uint32_t timeout_ms = 0;
    RequestReplyHandler on_reply;
    RequestTimeoutHandler on_timeout;
    bool survives_hide = false;
    bool central = false;
    // A request waiting for its server (server_kind): what leaves once it is entered.
    struct Deferred {
      Route route = Route::kAsync;
      Packet packet;
      RequestOptions options;
    };
    std::shared_ptr<Deferred> deferred;
  };

  // Registers a request; returns its serial (never 0).
  static uint32_t Add(Pending pending);
  static bool IsPending(const RequestOwner* owner, int32_t kind);
  // The request of `kind` still waits for its server to be entered.
  static bool WaitsForServer(const RequestOwner* owner, int32_t kind);
  static int Count(const RequestOwner* owner);
  // Forgets the owner's requests: their replies go to the global dispatch.
  static void Cancel(const RequestOwner* owner);
  // The same for the requests that do not survive their owner hiding.
  static void CancelOnHide(const RequestOwner* owner);
  // Forgets request `serial` without calling anything.
  static void Forget(uint32_t serial);
  // Calls the time-out handler of every request of `owner` older than its time-out.
  static void Expire(const RequestOwner* owner, uint32_t now);
  // The reply (or, with null, the failure) of request `serial`. Returns the dispatch
  // result for the session.
  static int Deliver(uint32_t serial, Packet* reply);
  // The session callback of an asynchronous request: user data is the serial.
  static int SessionCallback(void* user_data, Packet* reply);
  // The server request `serial` waited for is entered (`session`: the current session
  // after the entry): the request leaves now, or fails when the session is not at the
  // server it needs.
  static void ServerEntered(uint32_t serial, IGameSession* session);
};

// Whatever sends requests through the registry: a scene, the table. Its requests are
// forgotten when it is destroyed (late replies go to the global dispatch), so no handler
// ever runs for an owner that is gone.
//
// Main thread only.
class RequestOwner {
 public:
  RequestOwner() = default;
  virtual ~RequestOwner();
  RequestOwner(const RequestOwner&) = delete;
  RequestOwner& operator=(const RequestOwner&) = delete;

  // Sends `packet` by `route`. The reply (after its global handler) goes to `on_reply`;
  // `on_timeout` runs when no reply came within the time-out or the exchange failed.
  // False, with nothing sent, when the connection is missing (the offline notice is
  // shown when the options name one), when a request of the same kind is pending, or
  // when the transport refuses it. With `options.server_kind` the request may wait for
  // its server first (true: it is on its way).
  bool SendRequest(Route route, Packet& packet, RequestReplyHandler on_reply = {},
                   RequestTimeoutHandler on_timeout = {}, const RequestOptions& options = {});
  // A request of `kind` (a message id, or the kind the options named) is pending.
  bool RequestPending(int32_t kind) const { return RequestRegistry::IsPending(this, kind); }
  int RequestCount() const { return RequestRegistry::Count(this); }
  bool RequestWaitsForServer(int32_t kind) const { return RequestRegistry::WaitsForServer(this, kind); }
  // Runs the time-out handlers of the requests older than their time-out (every frame).
  void ExpireRequests(uint32_t now) { RequestRegistry::Expire(this, now); }
  // Forgets every request of this owner, or those that do not survive its hiding.
  void CancelRequests() { RequestRegistry::Cancel(this); }
  void CancelRequestsOnHide() { RequestRegistry::CancelOnHide(this); }

  // The name in the log lines of the requests.
  virtual const char* RequestOwnerName() const { return "RequestOwner"; }
  // The game logic whose sessions carry the requests (the process's by default).
  virtual GameLogic* RequestLogic() const;

  // The game connection a request would go out on, or null (with `needs_login`, only a
  // logged-in one).
  static IGameSession* GameConnection(bool needs_login);
  static IGameSession* GameConnection(GameLogic* logic, bool needs_login);

 private:
  static constexpr uint32_t kJobGraceMs = 5000;
  static constexpr uint32_t kJobLoadingMs = 30000;
  // Registers the request and asks the game logic to enter its server.
  bool SendAfterEntry(GameLogic* logic, Route route, Packet& packet, RequestReplyHandler on_reply,
                      RequestTimeoutHandler on_timeout, const RequestOptions& options, int32_t kind);
  // Route::kJob: queues the wait on the runner; false when there is no runner.
  bool QueueWaitJob(GameLogic* logic, IGameSession* session, const Packet& packet, uint32_t serial,
                    const RequestOptions& options);
};
