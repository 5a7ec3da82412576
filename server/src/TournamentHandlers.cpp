// Tournament requests: the lists, rankings and details (service exchanges on the master's
// port), registering, cancelling and entering (on the tournament server), and the hooks
// of a tournament table's rounds. The events themselves are Tournaments.cpp.
#include "ServerImpl.h"
#include "Tournaments.h"
#include "net/messages/VXProtocolTable.h"

namespace tsrv {

// 170: on the tournament server (int32 0) the events open or in play; as a service
// exchange (int32 0, 0, 999, count) the finished ones, newest first.
void Server::Impl::OnTourList(const ConnPtr& c, Packet& p) {
  if (c->role() == Role::kTour) {
    if (!c->logged_in) {
      c->Close("request before login");
      return;
    }
    if (tours) {
      tours->OnList(c);
    } else {
      Packet r(VX_PROTOCOL_TOURNAMENT_LIST);
      r.WriteInt32(0);
      c->Send(r);
    }
    return;
  }
  int32_t skip = 0, count = 10;
  for (int i = 0; i < 3; ++i) p.ReadInt32(&skip);
  p.ReadInt32(&count);
  if (tours) {
    tours->OnFinished(c, count);
    return;
  }
  Packet r(VX_PROTOCOL_TOURNAMENT_LIST);
  for (int i = 0; i < 5; ++i) r.WriteInt32(0);
  c->Send(r);
}

// 171: the account (id and number), two zeros and the tournament: its final ranking.
void Server::Impl::OnTourRanking(const ConnPtr& c, Packet& p) {
  auto a = ServiceAccount(c, p);
  if (!a) return;
  int32_t zero = 0, id = 0;
  p.ReadInt32(&zero);
  p.ReadInt32(&zero);
  if (!p.ReadInt32(&id)) {
    c->Close("short tournament ranking request");
    return;
  }
  if (tours) {
    tours->OnRanking(c, id);
    return;
  }
  Packet r(VX_PROTOCOL_TOURNAMENT_RANKING);
  r.WriteInt32(0);
  c->Send(r);
}

// 169: int32 0 and the tournament: its details text.
void Server::Impl::OnTourDetails(const ConnPtr& c, Packet& p) {
  int32_t zero = 0, id = 0;
  if (!p.ReadInt32(&zero) || !p.ReadInt32(&id)) {
    c->Close("short tournament details request");
    return;
  }
  if (tours) {
    tours->OnDetails(c, id);
    return;
  }
  Packet r(VX_PROTOCOL_TOURNAMENT_DETAILS);
  r.WriteInt32(0);
  c->Send(r);
}

void Server::Impl::OnTourRegister(const ConnPtr& c, Packet& p) {
  int32_t id = 0;
  if (!p.ReadInt32(&id)) {
    c->Close("short tournament registration");
    return;
  }
  if (tours) tours->OnRegister(c, id);
}

void Server::Impl::OnTourCancel(const ConnPtr& c, Packet& p) {
  int32_t id = 0;
  if (!p.ReadInt32(&id)) {
    c->Close("short tournament cancellation");
    return;
  }
  if (tours) tours->OnCancel(c, id);
}

int64_t Server::Impl::TourStack(int32_t tour, int64_t account) {
  return tours ? tours->Stack(tour, account) : 0;
}

bool Server::Impl::TourSettle(int32_t tour, const std::vector<SeatSettlement>& rows) {
  return tours && tours->Settle(tour, rows);
}

void Server::Impl::TourRoundOver(int32_t tour, int64_t table) {
  if (tours) tours->RoundOver(tour, table);
}

}  // namespace tsrv
