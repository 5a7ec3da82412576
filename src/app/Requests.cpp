/*
 * Tracks requests that await an answer. Each pending entry sits in one process-wide table under a
 * serial, with its owner, kind, send time, time-out and handlers. RequestOwner::SendRequest
 * refuses a kind already pending, picks the session, and then either sends without waiting or
 * registers the entry and sends by the async, wait, job or service route. Every answer or failure
 * comes back through Deliver with that serial, and both Deliver and Expire take the entry out
 * before running a handler, so a request is answered at most once. A request for a server of
 * another kind is parked by SendAfterEntry until ServerEntered sends it again.
 */
#include "app/Requests.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "app/GameAfterFrame.h"
#include "app/GameLogic.h"
#include "app/LanguageMessages.h"
#include "framework/Clock.h"
#include "framework/FrameDemand.h"
#include "framework/Log.h"
#include "net/IGameSession.h"

namespace {

// A function-local static, built on first use; lookups walk it linearly by serial or owner.
std::vector<RequestRegistry::Pending>& Table() {
  static std::vector<RequestRegistry::Pending> table;
  return table;
}

// Starts at 1 because serial 0 means "no request".
uint32_t g_next_serial = 1;

// Takes request `serial` out of the table; false when it is not there.
bool Take(uint32_t serial, RequestRegistry::Pending* out) {
  auto& t = Table();
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i].serial != serial) continue;
    *out = std::move(t[i]);
    t.erase(t.begin() + static_cast<std::ptrdiff_t>(i));
    return true;
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------- the registry

uint32_t RequestRegistry::Add(Pending pending) {
  // Example: after serial 0xFFFFFFFF the counter wraps to 0, which is skipped, so the next serial
  // is 1.
  if (g_next_serial == 0) g_next_serial = 1;  // after a wrap: 0 means "no request"
  pending.serial = g_next_serial++;
  const uint32_t serial = pending.serial;
  Table().push_back(std::move(pending));
  return serial;
}

bool RequestRegistry::IsPending(const RequestOwner* owner, int32_t kind) {
  for (const Pending& p : Table())
    if (p.owner == owner && p.kind == kind) return true;
  return false;
}

// Counts only parked entries, the ones still waiting for a server entry.
bool RequestRegistry::WaitsForServer(const RequestOwner* owner, int32_t kind) {
  for (const Pending& p : Table())
    if (p.owner == owner && p.kind == kind && p.deferred) return true;
  return false;
}

int RequestRegistry::Count(const RequestOwner* owner) {
  int n = 0;
  // Each bool adds 1 for a matching entry.
  for (const Pending& p : Table()) n += p.owner == owner;
  return n;
}

void RequestRegistry::Cancel(const RequestOwner* owner) {
  std::erase_if(Table(), [owner](const Pending& p) { return p.owner == owner; });
}

// Entries marked survives_hide stay in the table when their owner is hidden.
void RequestRegistry::CancelOnHide(const RequestOwner* owner) {
  std::erase_if(Table(), [owner](const Pending& p) { return p.owner == owner && !p.survives_hide; });
}

// Drops the entry without running either handler; SendRequest uses this when a send could not
// leave.
void RequestRegistry::Forget(uint32_t serial) {
  Pending unused;
  Take(serial, &unused);
}

// Example: a request sent at 1000 with a 5000 ms limit expires at now = 6001 (5001 > 5000); one
// sent at 1005 and checked at now = 1000 gives -5 and stays.
void RequestRegistry::Expire(const RequestOwner* owner, uint32_t now) {
  // Collected first: a handler may send again or cancel, which changes the table.
  std::vector<uint32_t> expired;
  // Signed: a request sent after `now` was read (an opening request sent from the same
  // frame's update) is younger than `now`, not 49 days old.
  for (const Pending& p : Table())
    if (p.owner == owner && static_cast<int32_t>(now - p.sent) > static_cast<int32_t>(p.timeout_ms))
      expired.push_back(p.serial);
  for (uint32_t serial : expired) {
    Pending p;
    // An earlier time-out handler in this loop may already have cancelled or delivered this entry.
    if (!Take(serial, &p)) continue;
    Log(LOG_WARNING, "[WARNING]: RequestRegistry::Expire| request %d got no answer within %u ms", p.kind, p.timeout_ms);
    // What the time-out handler tells the player is drawn at the next pass.
    FrameDemand::Invalidate();
    if (p.on_timeout) p.on_timeout();
  }
}

// Routes the reply: central requests go through ProcessPacket (global handlers, then the mode),
// the others through ApplyToModel; on_reply then reads the same packet from the start. A null
// reply runs on_timeout instead. The return value is the dispatch result, or 1 without a game
// logic.
int RequestRegistry::Deliver(uint32_t serial, Packet* reply) {
  GameLogic* logic = GameLogic::InstanceIfAny();
  Pending p;
  if (!Take(serial, &p)) {
    // Nobody waits any more: as if the reply had come unasked.
    return reply && logic ? logic->ProcessPacket(reply) : 1;
  }
  if (!reply) {
    if (p.on_timeout) p.on_timeout();
    return 1;
  }
  if (p.central) {
    const int result = logic ? logic->ProcessPacket(reply) : 1;
    // Rewound because dispatch has consumed the payload and on_reply must read it from the start.
    reply->read_pos = 0;
    if (p.on_reply) p.on_reply(*reply);
    return result;
  }
  const int result = logic ? logic->ApplyToModel(reply) : 1;
  reply->read_pos = 0;
  if (p.on_reply) p.on_reply(*reply);
  return result;
}

int RequestRegistry::SessionCallback(void* user_data, Packet* reply) {
  // The serial travels in the user_data pointer itself, so the callback needs no allocation.
  return Deliver(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(user_data)), reply);
}

void RequestRegistry::ServerEntered(uint32_t serial, IGameSession* session) {
  Pending p;
  if (!Take(serial, &p)) {
    Log(LOG_TRACE, "RequestRegistry::ServerEntered| no request waits for the server: ignored");
    return;
  }
  // An entry that was never parked, or has no owner, is simply dropped.
  if (!p.deferred || !p.owner) return;
  const Pending::Deferred& d = *p.deferred;
  const int32_t kind = d.options.server_kind;
  // The entry must land at a connected, logged-in session of the requested kind; otherwise the
  // requester gets its time-out.
  if (!session || !session->IsConnected() || !session->IsLoggedIn() || session->Info().Kind() != kind) {
    Log(LOG_WARNING, "[WARNING]: RequestRegistry::ServerEntered| request %d: not at a server of kind %d", p.kind,
        kind);
    if (p.on_timeout) p.on_timeout();
    return;
  }
  // A refused check drops the request without calling either handler.
  if (d.options.before_send && !d.options.before_send()) return;
  // The owner is alive: its destructor would have taken the request out.
  RequestOwner* owner = const_cast<RequestOwner*>(p.owner);
  RequestOptions options = d.options;
  // Cleared so that SendRequest sends at once, instead of parking the request again or running the
  // check a second time.
  options.server_kind = -1;
  options.before_send = nullptr;
  Packet packet = d.packet;
  packet.read_pos = 0;
  // Copied before the handlers are moved into SendRequest, so a send that fails can still report
  // through this copy.
  RequestTimeoutHandler on_timeout = p.on_timeout;
  if (!owner->SendRequest(d.route, packet, std::move(p.on_reply), std::move(p.on_timeout), options) && on_timeout)
    on_timeout();
}

// ---------------------------------------------------------------- the owner

RequestOwner::~RequestOwner() { RequestRegistry::Cancel(this); }

GameLogic* RequestOwner::RequestLogic() const { return GameLogic::InstanceIfAny(); }

IGameSession* RequestOwner::GameConnection(bool needs_login) {
  return GameConnection(GameLogic::InstanceIfAny(), needs_login);
}

IGameSession* RequestOwner::GameConnection(GameLogic* logic, bool needs_login) {
  // A negative session index means no current session, so there is no connection to return.
  if (!logic || logic->m_session_index.load() < 0) return nullptr;
  IGameSession* s = logic->CurrentSession();
  if (!s || !s->IsConnected()) return nullptr;
  if (needs_login && !s->IsLoggedIn()) return nullptr;
  return s;
}

bool RequestOwner::SendRequest(Route route, Packet& packet, RequestReplyHandler on_reply,
                               RequestTimeoutHandler on_timeout, const RequestOptions& options) {
  GameLogic* logic = RequestLogic();
  if (!logic) return false;
  const char* name = RequestOwnerName();
  // The kind defaults to the packet id; options.kind lets requests sharing an id be tracked apart.
  const int32_t kind = options.kind >= 0 ? options.kind : packet.id;
  // kNoWait requests are never registered, so they are never refused as duplicates.
  if (route != Route::kNoWait && RequestPending(kind)) {
    Log(LOG_TRACE, "%s::Send| request %d is pending: not sent again", name, kind);
    return false;
  }
  // With a server kind set, the current session must be logged in and of that kind; otherwise the
  // request is parked until entry.
  if (options.server_kind >= 0 && route != Route::kService) {
    IGameSession* s = GameConnection(logic, true);
    if (!s || s->Info().Kind() != options.server_kind)
      return SendAfterEntry(logic, route, packet, std::move(on_reply), std::move(on_timeout), options, kind);
    // Already there: the check runs now, as it would after an entry.
    if (options.before_send && !options.before_send()) return true;
  }
  IGameSession* session = nullptr;
  if (route != Route::kService) {
    session = GameConnection(logic, options.needs_login);
    if (!session) {
      Log(LOG_WARNING, "[WARNING]: %s::Send| no game connection: request %d not sent", name, packet.id);
      // Shows a box with text 0 and the given offline message, but only when a notices hook
      // exists.
      if (options.offline_message >= 0 && logic->Hooks().notices)
        logic->Hooks().notices->PushBox(LangMessage(0), 0, LangMessage(options.offline_message), 1, 0);
      return false;
    }
  }
  // Nothing is registered on this route; the result is true only when SendNoWait returns 1.
  if (route == Route::kNoWait) return session->SendNoWait(packet) == 1;

  RequestRegistry::Pending pending;
  pending.owner = this;
  pending.kind = kind;
  pending.sent = GetTickMs();
  // A job's wait ends by itself (answer, failure or its own time-out) and is delivered
  // after it; the owner's clock only catches a job the runner never finished.
  pending.timeout_ms = route == Route::kJob ? options.timeout_ms + kJobGraceMs : options.timeout_ms;
  pending.on_reply = std::move(on_reply);
  pending.on_timeout = std::move(on_timeout);
  pending.survives_hide = options.survives_hide;
  pending.central = options.central;
  // Registered before sending: the async callback and the wait route's Deliver both look the entry
  // up by this serial.
  const uint32_t serial = RequestRegistry::Add(std::move(pending));
  switch (route) {
    case Route::kAsync:
      if (session->SendAsync(packet, reinterpret_cast<void*>(static_cast<uintptr_t>(serial)),
                             &RequestRegistry::SessionCallback))
        return true;
      break;
    case Route::kWait:
      if (session->SendAndWait(packet, options.timeout_ms, true)) {
        // Copied: delivering may send the next request, which reuses the reply buffer.
        auto reply = std::make_unique<Packet>(session->ReplyBuffer());
        reply->read_pos = 0;
        RequestRegistry::Deliver(serial, reply.get());
      } else {
        Log(LOG_WARNING, "[WARNING]: %s::Send| request %d: no answer", name, packet.id);
        RequestRegistry::Deliver(serial, nullptr);
      }
      // True on either outcome, because the outcome has already reached on_reply or on_timeout
      // through Deliver.
      return true;
    case Route::kJob:
      if (QueueWaitJob(logic, session, packet, serial, options)) return true;
      break;
    case Route::kService:
      if (logic->Hooks().exchanges &&
          logic->Hooks().exchanges->PostToServiceServer(
              packet, [serial, name, id = packet.id](Packet* reply) {
                if (!reply) Log(LOG_WARNING, "[WARNING]: %s::Send| request %d: no answer", name, id);
                RequestRegistry::Deliver(serial, reply);
              }))
        return true;
      break;
    case Route::kNoWait:
      break;
  }
  // The send never left: the entry goes without running a handler, and the caller gets false.
  RequestRegistry::Forget(serial);
  Log(LOG_WARNING, "[WARNING]: %s::Send| request %d could not be sent", name, packet.id);
  return false;
}

// Parks a copy of the packet and options, then asks the game logic to enter the server. It returns
// true once parked. The time-out counts from now, so the time spent entering the server counts
// against it.
bool RequestOwner::SendAfterEntry(GameLogic* logic, Route route, Packet& packet, RequestReplyHandler on_reply,
                                  RequestTimeoutHandler on_timeout, const RequestOptions& options, int32_t kind) {
  RequestRegistry::Pending pending;
  pending.owner = this;
  pending.kind = kind;
  pending.sent = GetTickMs();
  pending.timeout_ms = options.timeout_ms;
  pending.on_reply = std::move(on_reply);
  pending.on_timeout = std::move(on_timeout);
  pending.survives_hide = options.survives_hide;
  pending.deferred = std::make_shared<RequestRegistry::Pending::Deferred>();
  pending.deferred->route = route;
  // Copied because the caller may reuse its packet once this returns.
  pending.deferred->packet = packet;
  pending.deferred->options = options;
  const uint32_t serial = RequestRegistry::Add(std::move(pending));
  Log(LOG_TRACE, "%s::Send| request %d waits for a server of kind %d", RequestOwnerName(), packet.id,
      options.server_kind);
  // The completion may run at once (the game logic finds the session already there).
  logic->EnterServer(options.server_kind, options.server_param,
                     [serial](IGameSession* session) { RequestRegistry::ServerEntered(serial, session); });
  return true;
}

bool RequestOwner::QueueWaitJob(GameLogic* logic, IGameSession* session, const Packet& packet, uint32_t serial,
                                const RequestOptions& options) {
  // Without workers this returns false, and SendRequest forgets the entry.
  IWorkerHooks* workers = logic->Hooks().workers;
  if (!workers) return false;
  ISplashHooks* splash = logic->Hooks().splash;
  // The loading overlay shown here is hidden by the closure posted to the main thread.
  if (splash) splash->ShowLoading(kJobLoadingMs, 0);
  const char* name = RequestOwnerName();
  // Runs on a runner worker: only the session is touched there (its wait pumps packets
  // under the frame lock); the reply is copied and handed to the main thread, which
  // hides the overlay and delivers it to the handler.
  workers->QueueJob([session, request = packet, serial, timeout = options.timeout_ms,
                     indicator = options.show_indicator, splash, name]() mutable {
    // The session is marked busy for the length of the wait and cleared before the result is
    // posted.
    session->SetBusy(true);
    std::shared_ptr<Packet> reply;
    if (session->SendAndWait(request, timeout, indicator)) {
      reply = std::make_shared<Packet>(session->ReplyBuffer());
      reply->read_pos = 0;
    } else {
      Log(LOG_WARNING, "[WARNING]: %s::Send| request %d: no answer", name, request.id);
    }
    session->SetBusy(false);
    // The shared_ptr keeps the copied reply alive until the posted closure runs; a null reply
    // makes Deliver run on_timeout.
    GameAfterFrame::Post([serial, reply, splash] {
      if (splash) splash->HideLoading();
      RequestRegistry::Deliver(serial, reply.get());
    });
  });
  return true;
}
