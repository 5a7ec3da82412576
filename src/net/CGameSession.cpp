#include "net/CGameSession.h"

#include <cstring>

#include "framework/Clock.h"
#include "framework/Log.h"
#include "framework/ZBThread.h"
#include "net/IConnectingIndicator.h"

CGameSession::CGameSession(int index, ISessionOwner* owner) : m_owner(owner), m_session_index(index) {
  m_server_info.Clear();
  m_server_info.SetKind(index);
  m_reply = new VXType_async_send_token();
  Initialize();
}

CGameSession::~CGameSession() {
  ReleaseConnection();
  ZBSafeRelease(m_reply);
}

int CGameSession::ProcessEvent(uint32_t heartbeat_ms) {
  ZBClientSocket::ProcessEvent(heartbeat_ms);
  return 1;
}

int CGameSession::Connect(const char* host_in, int port, bool show_indicator) {
  if (IsConnected()) return 1;
  // The host may sit in this session's own server info; copy it (bounded: a dotted
  // address fits in 16 bytes) before anything is reset.
  char host[16] = {};
  if (host_in) std::memcpy(host, host_in, strnlen(host_in, sizeof(host) - 1));
  Log(LOG_TRACE, "CGameSession::Connect %s:%d", host, port);
  if (show_indicator) ConnectingIndicator().Show(kIndicatorTimeoutMs);
  Initialize();
  // The socket reads at most 16 bytes of the host and refuses anything longer.
  int r = ZBClientSocket::Connect(host_in, port, kConnectTimeoutSeconds);
  if (r) {
    SleepMs(10);
    SetKey(kSessionKey);
  }
  if (show_indicator) ConnectingIndicator().Stop();
  return r;
}

void CGameSession::Reset() {
  CSGuard rl(&m_recv_lock);
  m_connect_notified.store(0);
  m_logged_in.store(0);
  m_reserved = 0;
  m_enter_time.store(0);
  m_server_info.Clear();
  m_server_info.SetKind(m_session_index);
  ZBClientSocket::Close();
  ReleaseConnection();
}

void CGameSession::ResetKeepingServer() {
  CSGuard rl(&m_recv_lock);
  ServerInfo saved = m_server_info;
  Reset();
  Initialize();
  m_server_info = saved;
  m_server_info.SetKind(m_session_index);
}

int CGameSession::CloseAndWait() {
  if (IsConnected()) {
    OnClose();
    OnClose();
    const uint32_t start = GetTickMs();
    while (IsConnected() && TicksSince(start) < kCloseWaitMs && !ZBThread::StopRequested()) SleepMs(10);
  } else {
    SetLoggedIn(false);
  }
  return 1;
}

int CGameSession::OnConnect() {
  m_connect_notified.store(1);
  if (m_owner)
    m_owner->OnSessionConnect(this);
  else
    Log(LOG_TRACE, "GameLogic::OnConnect(%d)", m_session_index);
  return ZBClientSocket::OnConnect();
}

int CGameSession::OnClose() {
  CSGuard rl(&m_recv_lock);
  Reset();
  if (!m_async.empty()) {
    // The outstanding asynchronous requests are abandoned: no callbacks.
    m_async.clear();
    UpdateWaiting();
    ConnectingIndicator().Stop();
  }
  if (m_owner)
    m_owner->OnSessionClose(this);
  else
    Log(LOG_TRACE, "GameLogic::OnClose(%d)", m_session_index);
  ZBClientSocket::Close();
  return 1;
}

void CGameSession::UpdateWaiting() {
  const bool sync = m_sync_wait.load() != 0;
  m_awaited_id.store(sync ? m_sync_id : (m_async.empty() ? 0 : m_async.front().id));
  m_waiting.store(sync || !m_async.empty() ? 1 : 0);
}

void CGameSession::ExpireAsync() {
  const uint32_t now = GetTickMs();
  const size_t before = m_async.size();
  std::erase_if(m_async, [now](const AsyncRequest& r) {
    if (now - r.sent <= kAsyncExpiryMs) return false;
    Log(LOG_WARNING, "[WARNING]: CGameSession::SendAsync| request %d unanswered for %u ms: given up", r.id,
        kAsyncExpiryMs);
    return true;
  });
  if (m_async.size() != before) UpdateWaiting();
}

size_t CGameSession::AsyncOutstanding() {
  CSGuard rl(&m_recv_lock);
  return m_async.size();
}

int CGameSession::OnAppPacket(Packet* packet) {
  CSGuard rl(&m_recv_lock);
  if (m_sync_wait.load() && packet->id == m_sync_id) {
    Packet& r = m_reply->packet;
    r.length = packet->length < kPacketHeaderSize ? kPacketHeaderSize : packet->length;
    r.id = packet->id;
    std::memcpy(r.payload, packet->payload, sizeof(r.payload));
    r.read_pos = packet->read_pos;
    r.write_len = packet->write_len;
    // Cleared last: the waiting thread reads the reply as soon as it sees this.
    m_sync_wait.store(0);
    UpdateWaiting();
    return 1;
  }
  ExpireAsync();
  for (size_t i = 0; i < m_async.size(); ++i) {
    if (m_async[i].id != packet->id) continue;
    const AsyncRequest request = m_async[i];
    m_async.erase(m_async.begin() + static_cast<std::ptrdiff_t>(i));
    UpdateWaiting();
    if (m_async.empty()) ConnectingIndicator().Stop();
    if (request.user_data && request.callback) {
      request.callback(request.user_data, packet);
      return 1;
    }
    break;
  }
  if (m_busy.load()) return 1;  // a background sequence owns the session: dropped
  return m_owner ? m_owner->ProcessPacket(packet) : 1;
}

int CGameSession::SendAndWait(Packet& packet, uint32_t timeout_ms, bool show_indicator) {
  if (!IsConnected()) return 0;
  uint32_t start;
  {
    // Registered and sent under the receive lock, so a thread pumping this session
    // cannot see the reply before the request is recorded.
    CSGuard rl(&m_recv_lock);
    // One waited-for request at a time, and none whose reply an asynchronous request of
    // the same id would take.
    if (m_sync_wait.load()) return 0;
    for (const AsyncRequest& r : m_async)
      if (r.id == packet.id) return 0;
    m_sync_id = packet.id;
    m_reply->Clear();
    m_sync_wait.store(1);
    UpdateWaiting();
    if (SendPacket(&packet, 0) <= 0) {
      m_sync_wait.store(0);
      UpdateWaiting();
      return 0;
    }
    start = GetTickMs();
  }

  bool shown = false;
  int result = 0;
  for (bool first = true;; first = false) {
    if (!IsConnected()) {
      CSGuard rl(&m_recv_lock);
      result = m_sync_wait.load() ? 0 : 1;
      m_sync_wait.store(0);
      UpdateWaiting();
      break;
    }
    {
      // The owner sees what this pump dispatches only under its dispatch lock (taken
      // before the receive lock, the order every pumping thread keeps).
      CSGuard dl(m_owner ? m_owner->DispatchLock() : nullptr);
      ProcessEvent(60000);
    }
    if (first && show_indicator) {
      ConnectingIndicator().Show(kIndicatorTimeoutMs);
      shown = true;
    }
    // A reply taken in this pump wins over a time-out measured after it.
    if (!m_sync_wait.load()) {
      result = 1;
      break;
    }
    // The thread's owner is shutting down: give up as if the time-out had passed.
    if (TicksSince(start) > timeout_ms || ZBThread::StopRequested()) {
      CSGuard rl(&m_recv_lock);
      result = m_sync_wait.load() ? 0 : 1;
      m_sync_wait.store(0);
      UpdateWaiting();
      break;
    }
    SleepMs(10);
    if (!m_sync_wait.load()) {
      result = 1;
      break;
    }
  }
  if (shown) ConnectingIndicator().Stop();
  return result;
}

int CGameSession::SendAsync(Packet& packet, void* user_data, SessionReplyCallback callback) {
  // The receive lock is held across the send and the registration, so the reply cannot
  // be dispatched by another thread before it is recognised as the reply.
  CSGuard rl(&m_recv_lock);
  ExpireAsync();
  if (m_async.size() >= kMaxAsync) {
    Log(LOG_WARNING, "[WARNING]: CGameSession::SendAsync| %zu requests outstanding: %d refused", m_async.size(),
        packet.id);
    return 0;
  }
  // A waited-for request of the same id would take this one's reply.
  if (m_sync_wait.load() && m_sync_id == packet.id) return 0;
  if (SendPacket(&packet, 0) <= 0) return 0;
  const uint32_t now = GetTickMs();
  m_async.push_back({packet.id, callback, user_data, now});
  m_send_time.store(now);
  UpdateWaiting();
  ConnectingIndicator().Show(kIndicatorTimeoutMs);
  return 1;
}

int CGameSession::SendNoWait(Packet& packet) { return SendPacket(&packet, 0) > 0 ? 1 : 0; }

int GamePacketThreadSession::OnAppPacket(Packet* packet) {
  if (IsWaiting() && packet->id == AwaitedId()) return CGameSession::OnAppPacket(packet);
  return 1;
}

IGameSession* CreateGameSession(int index, ISessionOwner* owner) { return new CGameSession(index, owner); }
