// The server's frame: the listening ports of the roles, accepting and sweeping
// connections, the bot-only tables started at launch, and the public interface.
#include "Server.h"

#include <algorithm>

#include "PaymentGateway.h"
#include "SecureWebServer.h"
#include "ServerImpl.h"
#include "Table.h"
#include "TlsCertificates.h"
#include "Tournaments.h"
#include "framework/Paths.h"

namespace tsrv {

// A seed of 0 in the configuration means a fresh random seed, so seed 0 itself can never be chosen
// for a replayable run; the sweep timer runs on the main loop `io`.
Server::Impl::Impl(ServerConfig c) : cfg(std::move(c)), sweep(io) {
  rng.seed(cfg.seed ? cfg.seed : std::random_device{}());
}

Server::Impl::~Impl() = default;

// The handler re-arms itself after every accept, including one that failed, and stops only on
// operation_aborted, which is what closing the acceptor produces. `conns` holds the shared pointer
// that keeps each new Connection alive. A failed no_delay is ignored, and `peer` stays empty when
// the remote endpoint cannot be read.
void Server::Impl::Accept(int role) {
  acc[role]->async_accept([this, role](const asio::error_code& ec, tcp::socket s) {
    if (ec == asio::error::operation_aborted) return;
    if (!ec) {
      asio::error_code ig;
      s.set_option(tcp::no_delay(true), ig);
      asio::error_code pe;
      const auto remote = s.remote_endpoint(pe);
      auto c = std::make_shared<Connection>(this, std::move(s), static_cast<Role>(role));
      if (!pe) c->peer = remote.address().to_string();
      conns.insert(c);
      Count(&ServerStats::connections);
      c->Begin();
    }
    Accept(role);
  });
}

// Runs once a second until the timer is cancelled. Both connections and tables are copied out
// before they are acted on, so Close and ExpireHeld never run while `conns` or `tables` is being
// iterated. Silence is compared in milliseconds: with idle_seconds 180, a connection is closed
// once more than 180000 ms have passed since it last received anything.
void Server::Impl::SweepIdle() {
  sweep.expires_after(std::chrono::seconds(1));
  sweep.async_wait([this](const asio::error_code& ec) {
    if (ec) return;
    std::vector<ConnPtr> idle;
    for (const auto& c : conns)
      if (Elapsed(c->last_rx_) > cfg.idle_seconds * 1000) idle.push_back(c);
    for (const auto& c : idle) c->Close("idle connection closed");
    // Held seats whose grace period ran out are given up.
    std::vector<std::shared_ptr<Table>> all;
    for (const auto& [no, t] : tables) all.push_back(t);
    for (const auto& t : all) t->ExpireHeld();
    SweepIdle();
  });
}

// The shared owner is found by a linear scan for the raw pointer; a pointer not in `conns` is
// ignored. The `online` entry is erased only while it still points to this connection, so a newer
// login of the same account keeps its entry.
void Server::Impl::OnClosed(Connection* raw) {
  ConnPtr c;
  for (const auto& x : conns)
    if (x.get() == raw) c = x;
  if (!c) return;
  DropTable(c);
  // A player whose game-server connection ends may log in on the master again.
  if (c->logged_in && c->role() != Role::kMaster) LeavePass(c, Role::kMaster);
  int r = static_cast<int>(c->role());
  auto it = online[r].find(c->account);
  if (it != online[r].end() && it->second.lock() == c) online[r].erase(it);
  // Let the pending handlers finish before the object goes.
  asio::post(io, [this, c] { conns.erase(c); });
}
// ---------------------------------------------------------------------------------------

Server::Server(ServerConfig config) : impl_(std::make_unique<Impl>(std::move(config))) {}

// Shutdown order: the web side and the shop go first, then the main loop and the table loops stop.
// The loops' threads are joined before the writer drains its queue, and the tables are shut down
// last.
Server::~Server() {
  if (impl_->web) impl_->web->Stop();
  impl_->StopShop();
  Stop();
  // The bot tables' loops end first; then the writer writes what is queued (its results
  // are posted to loops that no longer run, and dropped with them).
  if (impl_->loops) impl_->loops->Join();
  impl_->writer.Stop();
  if (impl_->tours) impl_->tours->Stop();
  for (auto& [no, t] : impl_->tables) t->Shutdown();
  for (auto& t : impl_->bot_tables) t->Shutdown();
}

// Ports set to -1 are skipped. For port 0 the port the system picked is read back into `ports`.
// Any asio exception while opening, binding or listening becomes `*error`. Bot tables are spread
// round-robin: with 5 tables on 2 loops, tables 0, 2 and 4 run on loop 0 and tables 1 and 3 on
// loop 1. Each table's first round is posted before the loops start, so it runs once they do.
// `bot_table_rounds` gets one slot per bot table, and a negative count gives none.
bool Server::Start(std::string* error) {
  Impl& m = *impl_;
  m.store.SetStartRubies(m.cfg.start_rubies);
  m.store.SetShootRules(m.cfg.shoot_tickets, m.cfg.clock_offset_days);
  if (!m.store.Open(m.cfg.db_path, m.cfg.start_chips, error)) return false;
  if (!m.writer.Start(m.cfg.db_path, m.cfg.start_chips, error)) return false;
  int want[3] = {m.cfg.master_port, m.cfg.game_port, m.cfg.tour_port};
  try {
    auto addr = asio::ip::make_address(m.cfg.bind);
    for (int r = 0; r < 3; ++r) {
      if (want[r] < 0) continue;
      m.acc[r] = std::make_unique<tcp::acceptor>(m.io);
      tcp::endpoint ep(addr, static_cast<unsigned short>(want[r]));
      m.acc[r]->open(ep.protocol());
      m.acc[r]->set_option(tcp::acceptor::reuse_address(true));
      m.acc[r]->bind(ep);
      m.acc[r]->listen();
      m.ports[r] = m.acc[r]->local_endpoint().port();
      m.Accept(r);
    }
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return false;
  }
  if (m.cfg.http_port >= 0) {
    m.web = std::make_unique<WebServer>();
    const std::string kit = m.cfg.kit_dir.empty() ? FindResourceDir(ExecutableDir()) : m.cfg.kit_dir;
    if (!m.web->Start(m.cfg.bind, m.cfg.http_port, kit, m.host(), m.cfg.social, error)) {
      m.web.reset();
      return false;
    }
  }
  if (!m.StartShop(error)) return false;
  m.SweepIdle();
  // The tournament server's events.
  if (m.ports[2] > 0) {
    m.tours = std::make_unique<Tournaments>(&m);
    m.tours->Start();
  }
  // Bot-only tables.
  {
    std::lock_guard<std::mutex> lk(m.stats_mu);
    m.stats.bot_table_rounds.assign(static_cast<size_t>(std::max(0, m.cfg.bot_tables)), 0);
  }
  // Shared out over the table loops, each table on one loop for good.
  if (m.cfg.bot_tables > 0) m.loops = std::make_unique<TableLoops>(m.cfg.table_loops, m.rng());
  for (int i = 0; i < m.cfg.bot_tables; ++i) {
    const size_t loop = static_cast<size_t>(i) % m.loops->size();
    auto t = std::make_shared<Table>(&m, m.loops->io(loop), m.loops->rng(loop), m.next_table++,
                                     m.cfg.bot_table_stake, 0, true);
    m.TraceF("table %lld created: stake %lld, normal game, bots only", static_cast<long long>(t->no()),
             static_cast<long long>(m.cfg.bot_table_stake));
    t->bot_index = static_cast<size_t>(i);
    for (int s = 0; s < kMaxSeats; ++s) {
      auto b = m.store.Bot(m.NextBot());
      if (b) t->SeatBot(s, *b);
    }
    asio::post(m.loops->io(loop), [t] { t->StartRound(); });
    m.bot_tables.push_back(std::move(t));
  }
  if (m.loops) m.loops->Start();
  return true;
}

// Without the work guard, run() would return as soon as the loop had no pending work. With it,
// only Stop ends the call.
void Server::Run() {
  auto guard = asio::make_work_guard(impl_->io);
  impl_->io.run();
}

void Server::Stop() {
  impl_->io.stop();
  if (impl_->loops) impl_->loops->Stop();
}

// The grants are moved onto the main loop, and `done` is called from that loop's thread, not from
// the caller's.
void Server::AddGrants(std::vector<ServerConfig::Grant> grants, std::function<void(int)> done) {
  Impl* m = impl_.get();
  asio::post(m->io, [m, grants = std::move(grants), done = std::move(done)] {
    int n = m->AddGrantsNow(grants);
    if (done) done(n);
  });
}

void Server::DropConnections(std::function<void(int)> done) {
  Impl* m = impl_.get();
  asio::post(m->io, [m, done] {
    int n = m->DropAll();
    if (done) done(n);
  });
}

int Server::master_port() const { return impl_->ports[0]; }
int Server::game_port() const { return impl_->ports[1]; }
int Server::tour_port() const { return impl_->ports[2]; }
// -1 when the web side was never started or its start failed (it is reset then).
int Server::http_port() const { return impl_->web ? impl_->web->port() : -1; }
int Server::https_port() const { return impl_->secure_web ? impl_->secure_web->port() : -1; }
std::string Server::ca_file() const { return impl_->certs ? impl_->certs->ca_file() : std::string(); }

// The counters are copied under stats_mu, and the turn and move counts come from their atomics at
// that same moment.
ServerStats Server::Stats() const {
  std::lock_guard<std::mutex> lk(impl_->stats_mu);
  ServerStats st = impl_->stats;
  st.turns = impl_->turns.load(std::memory_order_relaxed);
  st.moves = impl_->moves.load(std::memory_order_relaxed);
  return st;
}

// The result is the predicate's value: true once `rounds` were settled, false when the timeout
// passed first.
bool Server::WaitForRounds(uint64_t rounds, int timeout_ms) const {
  std::unique_lock<std::mutex> lk(impl_->stats_mu);
  return impl_->stats_cv.wait_for(lk, std::chrono::milliseconds(timeout_ms),
                                  [&] { return impl_->stats.rounds >= rounds; });
}

}  // namespace tsrv
