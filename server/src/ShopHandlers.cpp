// The shop on every role: chip packs and items bought (175 sub-commands 1 and 2, routed
// here by ServiceRequests.cpp), the card top-up's verify record (173), the balances pushed
// to a player whose account the payment gateway credited, and the start of the HTTPS side
// that serves the gateway.
#include <cstring>
#include <ctime>
#include <string>

#include "PaymentGateway.h"
#include "ProfileBlock.h"
#include "SecureWebServer.h"
#include "ServerImpl.h"
#include "ShopCatalogue.h"
#include "TlsCertificates.h"
#include "net/messages/VXProtocolTable.h"
#include "net/messages/VXType_user_info.h"

namespace tsrv {

namespace {

constexpr int32_t kBillingVerify = 3;  // 173's only sub-command: the verify record

}  // namespace

bool Server::Impl::StartShop(std::string* error) {
  if (cfg.https_port < 0) return true;
  certs = std::make_unique<TlsCertificates>(TlsCertificates::BaseForDatabase(cfg.db_path));
  if (!certs->Prepare(host(), error)) return false;
  if (!cfg.ca_out.empty() && !certs->WriteCaCopy(cfg.ca_out, error)) return false;
  gateway = std::make_unique<PaymentGateway>([this](int64_t account) {
    // From a web thread: the event loop tells the player.
    asio::post(io, [this, account] { PushAccount(account); });
  });
  if (!gateway->Open(cfg.db_path, error)) return false;
  secure_web = std::make_unique<SecureWebServer>();
  if (!secure_web->Bind(cfg.bind, cfg.https_port, *certs, gateway.get(), error)) return false;
  gateway->SetBaseUrl("https://" + host() + ":" + std::to_string(secure_web->port()));
  secure_web->Listen();
  return true;
}

void Server::Impl::StopShop() {
  if (secure_web) secure_web->Stop();
}

void Server::Impl::PushAccount(int64_t account) {
  auto a = store.FindById(account);
  if (!a) return;
  // The connection the client plays on: a game server's, else the master's.
  for (Role role : {Role::kGame, Role::kTour, Role::kMaster}) {
    auto it = online[static_cast<int>(role)].find(account);
    if (it == online[static_cast<int>(role)].end()) continue;
    auto c = it->second.lock();
    if (!c || !c->open() || !c->logged_in) continue;
    SendAccountBlock(c, kMsgAccountUpdate, *a);
    TraceF("account %lld credited by the payment gateway: rubies %d, sent to the player", static_cast<long long>(account),
           a->rubies);
    return;
  }
  TraceF("account %lld credited by the payment gateway: rubies %d (not online)", static_cast<long long>(account),
         a->rubies);
}

// 173: int32 3 and 12 zero bytes. The answer: int32 1, int32 0 and the verify record of a
// new order; int32 0 alone when no order can be made (no HTTPS side, another
// sub-command, the database refusing it).
void Server::Impl::OnBilling(const ConnPtr& c, Packet& p) {
  int32_t sub = 0;
  p.ReadInt32(&sub);
  std::optional<VerifyRecord> rec;
  if (sub == kBillingVerify && gateway) rec = gateway->NewOrder(store, c->account);
  Packet r(VX_PROTOCOL_BILLING);
  if (!rec) {
    TraceF("top-up order of account %lld refused: %s", static_cast<long long>(c->account),
           !gateway ? "no payment gateway (HTTPS side off)"
           : sub != kBillingVerify ? "not a verify request"
                                   : "not stored");
    r.WriteInt32(0);
    c->Send(r);
    return;
  }
  r.WriteInt32(1);
  r.WriteInt32(0);
  r.WriteFixedText(rec->mref_id.c_str(), VerifyRecord::kMrefId);
  r.WriteFixedText(rec->merchant_id.c_str(), VerifyRecord::kMerchantId);
  r.WriteFixedText(rec->url.c_str(), VerifyRecord::kUrl);
  r.WriteFixedText(rec->game_id.c_str(), VerifyRecord::kGameId);
  r.WriteFixedText(rec->customer_id.c_str(), VerifyRecord::kCustomerId);
  r.WriteFixedText(rec->back_url.c_str(), VerifyRecord::kBackUrl);
  r.WriteFixedText(rec->signature.c_str(), VerifyRecord::kSignature);
  TraceF("top-up order %s for account %lld", rec->mref_id.c_str(), static_cast<long long>(c->account));
  c->Send(r);
}

// 175/1: int32 pack index. The answer: 1, ok, then (ok only) the index, int64 chips
// granted (with the bonus), int32 rubies and int64 chips after.
void Server::Impl::BuyChipPack(const ConnPtr& c, int32_t sub, Packet& p) {
  int32_t index = -1;
  p.ReadInt32(&index);
  const auto pack = ShopCatalogue::FindChipPack(index);
  std::string why = "no such chip pack";
  std::optional<Account> after;
  if (pack) {
    Purchase buy;
    buy.rubies_cost = pack->rubies;
    buy.chips_granted = pack->chips + pack->bonus;
    buy.reason = "chip pack " + std::to_string(index);
    after = store.Buy(c->account, buy, &why);
  }
  Packet r(VX_PROTOCOL_SERVICE);
  r.WriteInt32(sub);
  if (!after) {
    TraceF("account %lld chip pack %d refused: %s", static_cast<long long>(c->account), index, why.c_str());
    r.WriteInt32(0);
    c->Send(r);
    return;
  }
  const int64_t granted = pack->chips + pack->bonus;
  r.WriteInt32(1);
  r.WriteInt32(index);
  r.WriteInt64(granted);
  r.WriteInt32(after->rubies);
  r.WriteInt64(after->chips);
  TraceF("account %lld bought chip pack %d: %d rubies for %lld chips; rubies %d, chips %lld",
         static_cast<long long>(c->account), index, pack->rubies, static_cast<long long>(granted), after->rubies,
         static_cast<long long>(after->chips));
  c->Send(r);
}

// 175/2: int32 item index. The answer: 2, ok, then (ok only) the index, int64 chips
// granted (0), int32 rubies and int64 chips after, int32 the chosen character and the
// 92-byte inventory block (a character's count: its days left). A character's 30 days are
// added by the store's one rule of character days, the one its grants and gifts follow.
void Server::Impl::BuyItem(const ConnPtr& c, int32_t sub, Packet& p) {
  int32_t index = -1;
  p.ReadInt32(&index);
  const auto offer = ShopCatalogue::FindItem(index);
  std::string why = "not for sale";
  std::optional<Account> after;
  if (offer) {
    Purchase buy;
    buy.rubies_cost = offer->rubies;
    buy.chips_cost = offer->chips;
    buy.item_slot = index;
    if (ShopCatalogue::KindOf(index) == ItemKind::kCharacter) {
      buy.character_days = offer->quantity;
      buy.now = static_cast<int64_t>(std::time(nullptr));
    } else {
      buy.item_count = [index](int32_t before) { return ShopCatalogue::CountAfterPurchase(index, before); };
    }
    buy.reason = "item " + std::to_string(index);
    after = store.Buy(c->account, buy, &why);
    if (!after && why == "the item cannot be added" && ShopCatalogue::KindOf(index) == ItemKind::kEmoticonPack)
      why = "the emoticon pack is owned already";
  }
  Packet r(VX_PROTOCOL_SERVICE);
  r.WriteInt32(sub);
  if (!after) {
    TraceF("account %lld item %d refused: %s", static_cast<long long>(c->account), index, why.c_str());
    r.WriteInt32(0);
    c->Send(r);
    return;
  }
  r.WriteInt32(1);
  r.WriteInt32(index);
  r.WriteInt64(0);
  r.WriteInt32(after->rubies);
  r.WriteInt64(after->chips);
  r.WriteInt32(after->character);
  uint8_t inventory[kInventoryBytes];
  FillInventory(*after, inventory, static_cast<int64_t>(std::time(nullptr)));
  r.WriteBytes(inventory, sizeof(inventory));
  int32_t count = 0;
  std::memcpy(&count, inventory + 4 * static_cast<size_t>(index), 4);
  TraceF("account %lld bought item %d: %d rubies, %lld chips; count %d, rubies %d, chips %lld",
         static_cast<long long>(c->account), index, offer->rubies, static_cast<long long>(offer->chips), count,
         after->rubies, static_cast<long long>(after->chips));
  c->Send(r);
}

}  // namespace tsrv
