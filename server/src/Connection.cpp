/*
 * Cuts a client's byte stream into packets for the server's dispatcher and queues outgoing packets
 * for one asynchronous write at a time. ReadMore and WriteNext re-arm themselves from their
 * completion handlers, which hold a shared pointer so the connection outlives pending operations.
 * Close sets open_ false, and every later read, send or timer callback checks it and does nothing.
 */
#include "Connection.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "ServerImpl.h"

namespace tsrv {

namespace {

// 4u << 20 is 4194304 bytes of queued output; Send closes the connection once the queued total
// goes above it.
constexpr size_t kMaxPendingOut = 4u << 20;  // a peer that reads nothing is dropped
constexpr size_t kReadChunk = 16384;

}  // namespace

void SendAccountBlock(const ConnPtr& c, uint16_t id, const Account& a) {
  Packet r(id);
  // Only the registration reply puts an ok word of 1 before the account block.
  if (id == kMsgRegist) r.WriteInt32(1);
  uint8_t block[GameVXPlayer::kProfileSize];
  FillUserInfo(a, block);
  r.WriteBytes(block, sizeof(block));
  c->Send(r);
}

void Connection::Begin() { ReadMore(); }

void Connection::ReadMore() {
  if (!open_) return;
  // Each read asks for a whole kReadChunk after the unconsumed bytes; with fewer than 16384 bytes
  // free, the connection is closed instead.
  if (rbuf_.size() - rlen_ < kReadChunk) {
    Close("receive buffer full");
    return;
  }
  auto self = shared_from_this();
  sock_.async_read_some(asio::buffer(rbuf_.data() + rlen_, kReadChunk),
                        [self](const asio::error_code& ec, size_t n) {
                          if (ec) {
                            self->Close(nullptr);
                            return;
                          }
                          self->rlen_ += n;
                          self->last_rx_ = Clock::now();
                          self->Consume();
                          // Consume may have closed the connection; ReadMore then stops at its
                          // open_ check.
                          self->ReadMore();
                        });
}

void Connection::Consume() {
  size_t off = 0;
  // Keeps the connection alive through Dispatch, whose handlers may close it.
  auto self = shared_from_this();
  while (open_) {
    uint16_t length = 0;
    Frame f = CheckFrame(rbuf_.data() + off, rlen_ - off, &length);
    if (f == Frame::kIncomplete) break;
    if (f == Frame::kBad) {
      srv_->Count(&ServerStats::closed_bad);
      Close("malformed packet header");
      return;
    }
    auto p = std::make_unique<Packet>();
    if (!ParseFrame(rbuf_.data() + off, length, p.get())) {
      srv_->Count(&ServerStats::closed_bad);
      Close("packet rejected");
      return;
    }
    off += length;
    if (p->enciphered == 1) p->Decipher(kSessionKey, std::strlen(kSessionKey));
    srv_->Dispatch(self, *p);
  }
  // Frames are parsed in place; only the trailing partial frame is moved to the front, once, after
  // the loop.
  if (off > 0 && open_) {
    std::memmove(rbuf_.data(), rbuf_.data() + off, rlen_ - off);
    rlen_ -= off;
  }
}

void Connection::RecordPacket(const Packet& p) const {
  // One file a packet, as the client's message fuzzer reads its input: the client's
  // state (0 title screen, 1 lobby, 2 at a table without a seat, 3 seated), one packet
  // record (kind 0, id and payload length as 16-bit little-endian), the payload.
  static std::atomic<uint64_t> serial{0};
  uint8_t state = 1;
  // On the master, the login packet itself is recorded with state 0. Example: id 0x01F4 with a
  // 20-byte payload gives the head {state, 0, 0xF4, 0x01, 20, 0}.
  if (role_ == Role::kMaster)
    state = logged_in && p.id != VX_PROTOCOL_LOGIN ? 1 : 0;
  else if (table)
    state = seat >= 0 ? 3 : 2;
  const size_t n = p.PayloadLength();
  const uint8_t head[6] = {state,
                           0,
                           static_cast<uint8_t>(p.id & 0xFF),
                           static_cast<uint8_t>(p.id >> 8),
                           static_cast<uint8_t>(n & 0xFF),
                           static_cast<uint8_t>(n >> 8)};
  // The process id and a process-wide serial keep file names distinct when several processes share
  // the folder.
  const std::string path = srv_->cfg.record_packets_dir + "/" + std::to_string(::getpid()) + "-" +
                           std::to_string(serial.fetch_add(1)) + "-" + std::to_string(p.id) + ".pkt";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    Log(LOG_WARNING, "[WARNING]: tolvan-server | packet not recorded: %s cannot be written", path.c_str());
    return;
  }
  std::fwrite(head, 1, sizeof(head), f);
  std::fwrite(p.payload, 1, n, f);
  std::fclose(f);
}

void Connection::Send(Packet& p) {
  if (!open_) return;
  p.mark = 0;
  // Recording comes before enciphering, so the files hold the plain payload.
  if (!srv_->cfg.record_packets_dir.empty()) RecordPacket(p);
  if (srv_->cfg.encipher) p.Encipher(kSessionKey, std::strlen(kSessionKey));
  std::vector<uint8_t> bytes(p.length);
  // The queue owns each serialized buffer until its write completes; a packet that fails to
  // serialize is dropped.
  if (p.SerializeTo(bytes.data(), bytes.size()) == 0) return;
  out_bytes_ += bytes.size();
  outq_.push_back(std::move(bytes));
  if (out_bytes_ > kMaxPendingOut) {
    Close("peer does not read");
    return;
  }
  // Only one write is in flight; its handler pops the front buffer and starts the next, keeping
  // packets in order.
  if (!writing_) WriteNext();
}

void Connection::WriteNext() {
  if (outq_.empty() || !open_) {
    writing_ = false;
    return;
  }
  writing_ = true;
  auto self = shared_from_this();
  asio::async_write(sock_, asio::buffer(outq_.front()),
                    [self](const asio::error_code& ec, size_t n) {
                      if (ec) {
                        self->Close(nullptr);
                        return;
                      }
                      self->out_bytes_ -= n;
                      self->outq_.pop_front();
                      self->WriteNext();
                    });
}

void Connection::After(int ms, std::function<void(const ConnPtr&)> fn) {
  if (!open_) return;
  // A weak pointer lets a pending timer not keep the connection alive; expires_after cancels the
  // earlier wait, whose handler then returns on its error code.
  std::weak_ptr<Connection> w = shared_from_this();
  timer_.expires_after(std::chrono::milliseconds(ms));
  timer_.async_wait([w, fn = std::move(fn)](const asio::error_code& ec) {
    if (ec) return;
    if (auto c = w.lock())
      if (c->open_) fn(c);
  });
}

void Connection::Close(const char* why) {
  if (!open_) return;
  // Cleared first so a Close re-entered from OnClosed or a completion handler returns at once.
  open_ = false;
  timer_.cancel();
  if (why) srv_->Warn(why);
  asio::error_code ec;
  sock_.shutdown(tcp::socket::shutdown_both, ec);
  sock_.close(ec);
  srv_->OnClosed(this);
}

}  // namespace tsrv
