// The master role: the entry point that logs players in and tells them where the game
// servers are.
#include <iterator>

#include "ServerImpl.h"
#include "ShopCatalogue.h"

namespace tsrv {

// The master's part of the login reply: status, returning-user flag, where the
// registrations are kept, the day bonus credited by this login, the service server's
// address, the blocks of the account that this server keeps empty, the unread mail count,
// and the shop's catalogue: the card price lists in the place of the bonus records, the
// item table in the 556-byte block and the chip packs after the last block (RULES.md,
// "Shop").
void Server::Impl::WriteMasterLogin(Packet& rep, const Account& a, const VXType_day_bonus& day_bonus) {
  rep.WriteInt32(0);                      // status
  rep.WriteInt32(a.is_new ? 0 : 1);       // returning user
  rep.WriteInt32(1);                      // registrations are kept locally
  rep.WriteBytes(day_bonus.raw, day_bonus.kSize);
  ServerInfo svc = MakeServerInfo(host(), ports[0], 3, 0);
  rep.WriteBytes(svc.raw, sizeof(svc.raw));
  rep.WriteBytes(nullptr, 452);           // profile block
  rep.WriteInt32(store.UnreadMail(a.id));   // unread mail, as 181 counts it
  ShopCatalogue::WriteCardPriceLists(rep);  // bonus records: the five card price lists
  rep.WriteInt32(static_cast<int32_t>(std::size(kMissions)));  // item slots: the missions
  WriteMissionRecords(rep);
  ShopCatalogue::WriteItemTable(rep);     // the 556-byte block
  rep.WriteBytes(nullptr, 52);
  ShopCatalogue::WriteChipPacks(rep);     // 204 bytes after the blocks
}

void Server::Impl::OnServerAddress(const ConnPtr& c, Packet& p) {
  int32_t kind = -1, zero = 0, selector = -1;
  if (!p.ReadInt32(&kind) || !p.ReadInt32(&zero)) {
    c->Close("short server address request");
    return;
  }
  p.ReadInt32(&selector);
  Packet r(kMsgServerAddress);
  int port = (kind == 1 || kind == 2) ? ports[kind] : -1;
  if (port <= 0) {
    r.WriteInt32(0);
    r.WriteBytes(nullptr, sizeof(ServerInfo));
  } else {
    r.WriteInt32(1);
    // The player's login there is taken only with this pass: the master's own login's,
    // or, for a client coming from another game server that did not log in here, the
    // one that server left.
    if (c->logged_in)
      LeavePass(c, static_cast<Role>(kind));
    else
      CarryPass(c, static_cast<Role>(kind));
    ServerInfo si = MakeServerInfo(host(), port, kind, selector);
    r.WriteBytes(si.raw, sizeof(si.raw));
  }
  c->Send(r);
}

}  // namespace tsrv
