#pragma once
// The requests scenes have sent and not yet seen answered: what to call with the reply,
// what to call when none comes in time. One registry for all scenes, keyed by a serial
// number that travels with the request (the session's callback data), so a reply never
// reaches a scene through a pointer that the request itself kept.
//
// A reply first goes to its global handler (the shared data is updated whoever asked),
// then to the handler of the request. A reply that finds no request (timed out, or
// cancelled when its scene finished fading out) goes to the global dispatch as if
// nobody had asked. Each handler is taken out of the registry before it runs, so it may
// send the next request or close its scene.
//
// Main thread only (replies, failures and time-outs are all delivered there).
#include <cstdint>
#include <functional>

#include "net/Packet.h"

class GameScene;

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

using SceneReplyHandler = std::function<void(Packet& reply)>;
using SceneTimeoutHandler = std::function<void()>;

struct RequestOptions {
  uint32_t timeout_ms = 15000;
  // The game session must have logged in (not only be connected).
  bool needs_login = true;
  // Language message shown when there is no game connection; -1 drops silently.
  int offline_message = -1;
  // What "one of a kind" means: -1 for the packet id; a sub-command gives its own kind.
  int32_t kind = -1;
  // The request stays when its scene fades out (its reply changes more than the scene:
  // a seat at a table), until it is answered or times out.
  bool survives_hide = false;
  // The reply goes to the central dispatch as if it had come unasked (its global handler
  // tells the player: banners, sounds), then to `on_reply` if one is given. The request
  // still counts as pending until then, so one of its kind is out at a time.
  bool central = false;
  // kJob: the session's connecting indicator is shown during the wait as well.
  bool show_indicator = false;
};

class SceneRequests {
 public:
  struct Pending {
    uint32_t serial = 0;
    GameScene* scene = nullptr;
    int32_t kind = 0;
    uint32_t sent = 0;
    uint32_t timeout_ms = 0;
    SceneReplyHandler on_reply;
    SceneTimeoutHandler on_timeout;
    bool survives_hide = false;
    bool central = false;
  };

  // Registers a request; returns its serial (never 0).
  static uint32_t Add(Pending pending);
  static bool IsPending(const GameScene* scene, int32_t kind);
  static int Count(const GameScene* scene);
  // Forgets the scene's requests: their replies go to the global dispatch.
  static void Cancel(const GameScene* scene);
  // The same for the requests that do not survive the scene fading out.
  static void CancelOnHide(const GameScene* scene);
  // Forgets request `serial` without calling anything.
  static void Forget(uint32_t serial);
  // Calls the time-out handler of every request of `scene` older than its time-out.
  static void Expire(const GameScene* scene, uint32_t now);
  // The reply (or, with null, the failure) of request `serial`. Returns the dispatch
  // result for the session.
  static int Deliver(uint32_t serial, Packet* reply);
  // The session callback of an asynchronous request: user data is the serial.
  static int SessionCallback(void* user_data, Packet* reply);
};
