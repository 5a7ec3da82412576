// The service request (175) every role takes from a logged-in player: one message id
// whose first int32 names the sub-command. Each sub-command the server serves is a row
// here and a handler in the file of its subject; the reply repeats the sub-command, then
// an ok word.
#include "ServerImpl.h"
#include "net/messages/VXProtocolTable.h"

namespace tsrv {

namespace {

using S = Server::Impl;

struct SubRoute {
  int32_t sub;
  S::SubHandler handler;
};

const SubRoute kSubRoutes[] = {
    {VX_SERVICE_BUY_CHIPS, &S::BuyChipPack},  // ShopHandlers.cpp
    {VX_SERVICE_BUY_ITEM, &S::BuyItem},       // ShopHandlers.cpp
    {VX_SERVICE_COUPON, &S::OnCoupon},        // RewardHandlers.cpp
    {VX_SERVICE_PROMPT_ANSWER, &S::OnPromptAnswer},  // RewardHandlers.cpp
    {VX_SERVICE_LIKE, &S::OnLike},            // ProfileHandlers.cpp
};

}  // namespace

void Server::Impl::OnService(const ConnPtr& c, Packet& p) {
  int32_t sub = 0;
  if (!p.ReadInt32(&sub)) {
    c->Close("service request without its sub-command");
    return;
  }
  for (const SubRoute& r : kSubRoutes) {
    if (r.sub == sub) {
      (this->*(r.handler))(c, sub, p);
      return;
    }
  }
  // Not served here: refused (the client changes nothing on ok 0), so that a client
  // waiting for the answer is not left waiting.
  Trace("service sub-command not served", sub);
  Packet r(VX_PROTOCOL_SERVICE);
  r.WriteInt32(sub);
  r.WriteInt32(0);
  c->Send(r);
}

}  // namespace tsrv
