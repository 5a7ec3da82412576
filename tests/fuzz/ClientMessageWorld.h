#pragma once
// The client of the client-message fuzz target, whole and without a display: the game
// logic with its real modes (login, lobby, table), the 23 real scenes built by the scene
// manager on shared images marked as loaded (no GL), the real mini-game, and sessions
// and a service exchange that behave as the real ones towards the code above them:
// an asynchronous request's reply goes to its callback, a waited-for request takes the
// reply the input carries for it, anything else goes to the game logic's dispatch.
//
// Also the list of message ids the client handles (HandledIds) and the note of the ids
// that reached a handler (Reached), and the checks of the shared data's and the
// screens' invariants after each record (CheckInvariants).
//
// One thread, like the client's main thread.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/GameLogic.h"
#include "app/GameSharedData.h"
#include "app/GlobalMessages.h"
#include "modes/play/GameModePlay.h"
#include "net/messages/VXProtocolTable.h"
#include "unit/app/GameLogicFixture.h"
#include "unit/app/GlobalFakes.h"

namespace fuzz_client {

using testing_support::FakeSession;

// Every id of the protocol's application range whose packet some code of the client
// takes when it arrives: a global handler, a scene's listener, a mode's own case, or
// the handler of a request that waits for its reply. The first three are read from the
// code itself (the dispatcher's table, the scenes' listeners, the modes' filters); the
// requests are listed here, each with the code that sends it.
struct RequestReply {
  uint16_t id;
  const char* asker;
};
inline constexpr RequestReply kRequestReplies[] = {
    {VX_PROTOCOL_HELLO, "GameLogic's reconnect (waits for the hello)"},
    {VX_PROTOCOL_LOGIN, "GameModeLogin's login"},
    {VX_PROTOCOL_LEAVE_SERVER, "GameLogic::LeaveServer"},
    {VX_PROTOCOL_SERVER_ADDRESS, "GameLogic entering a server"},
    {VX_PROTOCOL_GIFT_SEND, "VXScene_send_gift"},
    {VX_PROTOCOL_GIFT_ACCEPT, "VXScene_friend"},
    {VX_PROTOCOL_MINI_GAME_ROUND, "GameSubPlay::SendRound"},
    {VX_PROTOCOL_MINI_GAME_SHOT, "GameSubPlay::SendShot"},
    {VX_PROTOCOL_TOURNAMENT_LIST, "VXScene_tournament_ranking (the finished tournaments)"},
    {VX_PROTOCOL_TOURNAMENT_RANKING, "VXScene_tournament_ranking"},
    {VX_PROTOCOL_BILLING, "VXScene_shop (the card top-up)"},
    {VX_PROTOCOL_SERVICE, "VXScene_coupon, VXScene_item_buy, VXScene_profile_player"},
    {VX_PROTOCOL_REGIST, "VXScene_regist"},
    {VX_PROTOCOL_PROFILE, "VXScene_profile_player"},
    {VX_PROTOCOL_MAIL_LIST, "VXScene_friend"},
    {VX_PROTOCOL_MAIL_READ, "VXScene_sms_view"},
    {VX_PROTOCOL_MAIL_DELETE, "VXScene_friend"},
    {VX_PROTOCOL_FRIEND_ACCEPT, "VXScene_friend"},
    {VX_PROTOCOL_FRIEND_DELETE, "VXScene_friend"},
    {VX_PROTOCOL_GIFT_LIST, "VXScene_friend"},
    {VX_PROTOCOL_FRIEND_LIST, "VXScene_friend"},
    {VX_PROTOCOL_FRIEND_REQUEST, "VXScene_profile_player, VXScene_sms_view"},
    {VX_PROTOCOL_LIST_REFRESH, "VXScene_ranking"},
    {VX_PROTOCOL_TOURNAMENT_REGIST, "VXScene_tournament_info"},
    {VX_PROTOCOL_TOURNAMENT_CANCEL, "VXScene_tournament_info, VXScene_play_tournament"},
    {VX_PROTOCOL_ROOM_ENTER, "VXScene_game, VXScene_tournament_info, GameModePlay's change of room"},
    {VX_PROTOCOL_ROOM_LEAVE, "GameModePlay's change of room"},
    {VX_PROTOCOL_BLOCK, "VXScene_profile_player"},
    {VX_PROTOCOL_UNBLOCK, "VXScene_profile_player, VXScene_friend (the blocked players)"},
    {VX_PROTOCOL_BLOCK_LIST, "VXScene_friend (the blocked players), the login's fetch"},
};

// The ids a mode takes itself when it is the current mode (after the global handler and
// the listeners left the packet to it).
inline bool ModeTakes(const GameMode* mode, uint16_t id) {
  if (!mode) return false;
  switch (mode->mode_id) {
    case GameMode::kModeLogin:
      return id == VX_PROTOCOL_HELLO;
    case GameMode::kModeLobby:
      return id == VX_PROTOCOL_TOURNAMENT_TABLE;
    case GameMode::kModePlay: {
      const auto* play = static_cast<const GameModePlay*>(mode);
      // 202 passes the table's filter and is left to its global handler; 204 is taken
      // by the request that waits for it.
      return Table_Accepts_Packet(id, play->model.table_ready != 0) && id != VX_PROTOCOL_TOURNAMENT_OUT &&
             id != VX_PROTOCOL_ROOM_ENTER;
    }
    default:
      return false;
  }
}

// The ids the client handles (see kRequestReplies); `listening` the ids some scene
// listens for.
inline std::set<uint16_t> HandledIds(const std::set<uint16_t>& listening) {
  std::set<uint16_t> ids(listening);
  for (int id = kLastSocketMessageId + 1; id < 1000; ++id)
    if (FindGlobalHandler(static_cast<uint16_t>(id))) ids.insert(static_cast<uint16_t>(id));
  ids.insert(VX_PROTOCOL_HELLO);
  ids.insert(VX_PROTOCOL_TOURNAMENT_TABLE);
  for (int id = VX_PROTOCOL_TOURNAMENT_TABLE; id <= VX_PROTOCOL_TOURNAMENT_END; ++id) {
    if (!Table_Accepts_Packet(static_cast<uint16_t>(id), true)) continue;
    if (id == VX_PROTOCOL_TOURNAMENT_OUT || id == VX_PROTOCOL_ROOM_ENTER) continue;
    ids.insert(static_cast<uint16_t>(id));
  }
  for (const RequestReply& r : kRequestReplies) ids.insert(r.id);
  return ids;
}

// The ids that reached a handler in this process, and the asked-for ids the list above
// lacks (an asker added to the code without its row).
struct Reached {
  std::set<uint16_t> ids;
  std::set<uint16_t> unlisted_requests;
  static Reached& Get() {
    static Reached r;
    return r;
  }
  void NoteRequest(uint16_t id) {
    for (const RequestReply& r : kRequestReplies)
      if (r.id == id) return;
    unlisted_requests.insert(id);
  }
};

// Hands packet records to whoever waits for them (see ClientMessageInput.h).
class ReplySource {
 public:
  virtual ~ReplySource() = default;
  // The next packet record of `id` not yet used, taken; false when none.
  virtual bool TakeReply(uint16_t id, Packet* out) = 0;
};

// A session as the real one behaves towards its callers: connected and logged in as
// set, asynchronous requests kept until their reply, a waited-for request answered
// from the input.
class FuzzSession : public FakeSession {
 public:
  struct Async {
    uint16_t id;
    void* user_data;
    SessionReplyCallback callback;
  };
  static constexpr size_t kMaxAsync = 32;

  FuzzSession(int index, ReplySource* source) : FakeSession(index), m_source(source) {}
  int SendAsync(Packet& p, void* user_data, SessionReplyCallback callback) override {
    if (!connected) return 0;
    ++sent_count;
    if (async.size() >= kMaxAsync) return 0;
    if (callback) Reached::Get().NoteRequest(p.id);
    async.push_back({p.id, user_data, callback});
    return 1;
  }
  int SendAndWait(Packet& p, uint32_t, bool) override {
    if (!connected) return 0;
    ++sent_count;
    Reached::Get().NoteRequest(p.id);
    reply.Init(p.id);
    if (!m_source->TakeReply(p.id, &reply)) return 0;
    reply.read_pos = 0;
    Reached::Get().ids.insert(p.id);
    return 1;
  }
  // A connection made tells the owner, which makes this the current session.
  int Connect(const char* host, int port, bool wait) override {
    if (!FakeSession::Connect(host, port, wait)) return 0;
    if (GameLogic* owner = GameLogic::InstanceIfAny()) owner->OnSessionConnect(this);
    return 1;
  }
  int SendNoWait(Packet&) override {
    if (!connected) return 0;
    ++sent_count;
    return 1;
  }
  // The session's receive path for an application packet: the oldest asynchronous
  // request of its id takes it, else the owner's dispatch.
  int Receive(Packet& p, GameLogic* owner) {
    for (size_t i = 0; i < async.size(); ++i) {
      if (async[i].id != p.id) continue;
      const Async a = async[i];
      async.erase(async.begin() + static_cast<std::ptrdiff_t>(i));
      if (a.user_data && a.callback) {
        Reached::Get().ids.insert(p.id);
        p.read_pos = 0;
        return a.callback(a.user_data, &p);
      }
      break;
    }
    if (busy) return 1;
    return owner->ProcessPacket(&p);
  }
  void Reset() {
    async.clear();
    sent_count = 0;
  }

  std::vector<Async> async;
  int sent_count = 0;

 private:
  ReplySource* m_source;
};

// The service server's one-shot exchanges: a request with a handler waits for the reply
// of its id (or for a failure).
class FuzzExchanges : public IExchangeHooks {
 public:
  int PostToServiceServer(const Packet&) override { return 1; }
  int PostToServiceServer(const Packet& p, ReplyHandler on_reply) override {
    if (pending.size() >= 32) return 0;
    Reached::Get().NoteRequest(p.id);
    pending.push_back({p.id, std::move(on_reply)});
    return 1;
  }
  // Answers the oldest exchange of `p`'s id; false when none waits.
  bool Answer(Packet& p) {
    for (size_t i = 0; i < pending.size(); ++i) {
      if (pending[i].id != p.id) continue;
      ReplyHandler h = std::move(pending[i].handler);
      pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
      Reached::Get().ids.insert(p.id);
      p.read_pos = 0;
      if (h) h(&p);
      return true;
    }
    return false;
  }
  void FailAll() {
    auto failing = std::move(pending);
    pending.clear();
    for (auto& f : failing)
      if (f.handler) f.handler(nullptr);
  }
  struct Exchange {
    uint16_t id;
    ReplyHandler handler;
  };
  std::vector<Exchange> pending;
};

// The notification layer: boxes and banners are counted (not kept), a question waits
// for the input's answer.
class FuzzNotices : public INoticeHooks {
 public:
  void PushBanner(int, const char* text, const char* sender, int) override { Touch(text), Touch(sender), ++banners; }
  void PushBox(const char* title, int, const char* text, int, int) override { Touch(title), Touch(text), ++boxes; }
  void PushConfirmBox(const char* title, const char* text, ConfirmCallback callback, void* context) override {
    Touch(title), Touch(text);
    confirm = callback;
    confirm_context = context;
  }
  void Answer(bool yes) {
    ConfirmCallback cb = confirm;
    confirm = nullptr;
    if (cb) cb(confirm_context, yes ? 1 : 0);
  }
  // Reads the whole text, as the layer does when it lays it out: an unterminated text
  // shows here.
  static void Touch(const char* text) {
    if (text) (void)std::strlen(text);
  }
  int banners = 0, boxes = 0;
  ConfirmCallback confirm = nullptr;
  void* confirm_context = nullptr;
};

// The local player's refresh, wired as the program wires it (the table and the mini-game
// follow the app's change notices by themselves).
struct FuzzPlayHooks : IServiceHooks {
  void RefreshLocalPlayer() override { GameModePlay::Instance()->Refresh_Own_Profile(); }
};

// A broken invariant: names it and aborts (the fuzzer's finding).
[[noreturn]] inline void Broken(const char* what, long long value) {
  std::fprintf(stderr, "fuzz_client_message: invariant broken: %s (%lld)\n", what, value);
  std::abort();
}

}  // namespace fuzz_client
