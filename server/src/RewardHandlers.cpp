// Rewards paid by the server: the day bonus credited at the master login, the play
// missions paid when a settled round completes them, the coupons (175/14), the operator's
// grants (174 after a master login) and the online reward (153, answered with 175/15).
#include <chrono>
#include <cstring>
#include <set>

#include "Rewards.h"
#include "ServerImpl.h"
#include "Wire.h"
#include "net/messages/VXGlobalMessages.h"
#include "net/messages/VXProtocolTable.h"
#include "net/messages/VXType_user_info.h"

namespace tsrv {

namespace {

constexpr size_t kCouponField = 16;  // the code's text field in the request and the reply

}  // namespace

int64_t Server::Impl::Now() const { return ServerNow(cfg.clock_offset_days); }

VXType_day_bonus Server::Impl::ClaimDayBonus(Account* a) {
  VXType_day_bonus rec;
  rec.SetItemKind(-1);  // no item: the calendar pays chips and rubies
  if (!cfg.day_bonus) return rec;
  const int64_t today = ServerDay(Now());
  auto claim = store.ClaimDayBonus(a->id, today);
  if (!claim) {
    TraceF("day bonus of account %lld not credited: the database refused it", static_cast<long long>(a->id));
    return rec;
  }
  rec.SetDay(claim->day_index);
  rec.SetLoginDays(claim->streak);
  if (!claim->granted) {
    TraceF("day bonus of account %lld: claimed already on day %lld", static_cast<long long>(a->id),
           static_cast<long long>(today));
    return rec;
  }
  rec.SetRubies(claim->reward.rubies);
  rec.SetChips(claim->reward.chips);
  if (auto fresh = store.FindById(a->id)) {
    fresh->is_new = a->is_new;
    *a = *fresh;
  }
  TraceF("day bonus of account %lld: calendar day %d (%d days in a row): %lld chips, %d rubies",
         static_cast<long long>(a->id), claim->day_index + 1, claim->streak,
         static_cast<long long>(claim->reward.chips), claim->reward.rubies);
  return rec;
}

void Server::Impl::SendMissionNotices(const ConnPtr& c, const std::vector<MissionDue>& paid,
                                      const Account& after) {
  for (const MissionDue& m : paid) {
    VXMsg_bonus notice;
    notice.head.SetKind(VX_BONUS_MISSION);
    notice.head.SetValue(m.type);
    notice.head.SetAmount(m.reward.chips);
    FillUserInfo(after, notice.user_info);
    SendRecord(c, notice);
  }
}

// 175/14: int32 14, text 16 (the code). Answered with int32 14, then int32 1, the code
// (16 bytes), int32 rubies and int64 chips granted, int32 ruby balance, int64 chip
// balance; or int32 0 and the error code.
void Server::Impl::OnCoupon(const ConnPtr& c, int32_t sub, Packet& p) {
  char field[kCouponField + 1] = {};
  int32_t result = kCouponInvalid;
  Reward granted;
  std::optional<std::string> code;
  if (p.ReadBytes(field, kCouponField)) code = CouponCode(field, kCouponField);
  if (code) result = store.RedeemCoupon(c->account, *code, ServerDate(Now()), &granted);
  Packet r(VX_PROTOCOL_SERVICE);
  r.WriteInt32(sub);
  if (result != kCouponOk) {
    // An unknown code is not written down: a player may have typed anything there.
    if (result == kCouponInvalid)
      TraceF("coupon refused for account %lld: no such coupon", static_cast<long long>(c->account));
    else
      TraceF("coupon %s refused for account %lld: error %d", code->c_str(), static_cast<long long>(c->account),
             result);
    r.WriteInt32(0);
    r.WriteInt32(result);
    c->Send(r);
    return;
  }
  auto a = store.FindById(c->account);
  TraceF("coupon %s redeemed by account %lld: %lld chips, %d rubies", code->c_str(),
         static_cast<long long>(c->account), static_cast<long long>(granted.chips), granted.rubies);
  char echo[kCouponField] = {};
  std::memcpy(echo, code->data(), code->size());
  r.WriteInt32(1);
  r.WriteBytes(echo, sizeof(echo));
  r.WriteInt32(granted.rubies);
  r.WriteInt64(granted.chips);
  r.WriteInt32(a ? a->rubies : 0);
  r.WriteInt64(a ? a->chips : 0);
  c->Send(r);
}

void Server::Impl::PayGrants(const ConnPtr& c, int64_t account) {
  for (const ServerConfig::Grant& g : cfg.grants) {
    const Reward reward{g.chips, g.rubies};
    if (!store.PayGrant(account, g.name, reward)) continue;
    auto a = store.FindById(account);
    if (!a) continue;
    TraceF("grant %s paid to account %lld: %lld chips, %d rubies", g.name.c_str(), static_cast<long long>(account),
           static_cast<long long>(g.chips), g.rubies);
    // 174: ok 1, the rubies and chips granted, and the account head with the new balances.
    uint8_t block[kUserInfoSize];
    FillUserInfo(*a, block);
    Packet r(VX_PROTOCOL_REWARD);
    r.WriteInt32(1);
    r.WriteInt32(g.rubies);
    r.WriteInt64(g.chips);
    r.WriteBytes(block, kAccountHeadSize);
    c->Send(r);
  }
}

int Server::Impl::AddGrantsNow(const std::vector<ServerConfig::Grant>& grants) {
  std::vector<ServerConfig::Grant> fresh;
  for (const ServerConfig::Grant& g : grants) {
    bool known = false;
    for (const ServerConfig::Grant& k : cfg.grants) known = known || k.name == g.name;
    if (known) continue;
    cfg.grants.push_back(g);
    fresh.push_back(g);
  }
  // One connection per player: the game server's when there is one.
  std::set<int64_t> reached;
  int paid = 0;
  for (Role role : {Role::kGame, Role::kTour, Role::kMaster}) {
    for (const auto& [account, weak] : online[static_cast<int>(role)]) {
      auto c = weak.lock();
      if (!c || !c->open() || !c->logged_in || !reached.insert(account).second) continue;
      for (const ServerConfig::Grant& g : fresh) {
        const Reward reward{g.chips, g.rubies};
        if (!store.PayGrant(account, g.name, reward)) continue;
        auto a = store.FindById(account);
        if (!a) continue;
        ++paid;
        TraceF("grant %s paid to account %lld online: %lld chips, %d rubies", g.name.c_str(),
               static_cast<long long>(account), static_cast<long long>(g.chips), g.rubies);
        // 175/11: ok 1, the rubies and chips granted, the ruby and chip balances, and the
        // 80 bytes of the account block at byte 316.
        uint8_t block[kUserInfoSize];
        FillUserInfo(*a, block);
        Packet r(VX_PROTOCOL_SERVICE);
        r.WriteInt32(VX_SERVICE_GRANT_11);
        r.WriteInt32(1);
        r.WriteInt32(g.rubies);
        r.WriteInt64(g.chips);
        r.WriteInt32(a->rubies);
        r.WriteInt64(a->chips);
        r.WriteBytes(block + kUserServiceBlock, kServiceBlockBytes);
        c->Send(r);
      }
    }
  }
  TraceF("grants added: %zu new, %d paid to players online", fresh.size(), paid);
  return paid;
}

void Server::Impl::ScheduleServicePrompt(const ConnPtr& c) {
  if (cfg.online_reward_ms < 0) return;
  // A timer of its own: the connection's one timer belongs to the login notice.
  auto timer = std::make_shared<asio::steady_timer>(io, std::chrono::milliseconds(cfg.online_reward_ms));
  std::weak_ptr<Connection> weak = c;
  const int64_t account = c->account;
  timer->async_wait([this, timer, weak, account](const asio::error_code& ec) {
    auto conn = weak.lock();
    if (ec || !conn || !conn->open() || !conn->logged_in || conn->account != account) return;
    OfferOnlineReward(conn);
  });
}

void Server::Impl::OfferOnlineReward(const ConnPtr& c) {
  if (store.OnlineRewardPaid(c->account, ServerDay(Now()))) return;
  auto it = prompts.find(c->account);
  if (it != prompts.end()) {
    auto old = it->second.conn.lock();
    if (old && old != c && old->open() && old->logged_in) return;  // offered on another live connection
  }
  // 153: the value the answer must carry (never 0), and an int32 0.
  const int32_t value = 1 + static_cast<int32_t>(rng() % 0x7FFFFFFEu);
  prompts[c->account] = Prompt{value, c};
  Packet p(VX_PROTOCOL_SERVICE_PROMPT);
  p.WriteInt32(value);
  p.WriteInt32(0);
  c->Send(p);
  TraceF("service prompt (153) to account %lld: the online reward is offered", static_cast<long long>(c->account));
}

// 175/15: int32 15, int32 the prompt's value. Answered with int32 15, then int32 1, int32
// rubies and int64 chips paid, and the account head; or int32 0 alone (nothing paid).
void Server::Impl::OnPromptAnswer(const ConnPtr& c, int32_t sub, Packet& p) {
  int32_t value = 0;
  const bool read = p.ReadInt32(&value);
  const Reward reward{cfg.online_reward_chips, cfg.online_reward_rubies};
  const char* why = "no prompt with this value";
  bool paid = false;
  auto it = prompts.find(c->account);
  if (read && value != 0 && it != prompts.end() && it->second.value == value) {
    prompts.erase(it);  // a prompt is answered once
    paid = store.PayOnlineReward(c->account, ServerDay(Now()), reward);
    if (!paid) why = "paid already today";
  }
  std::optional<Account> a;
  if (paid) a = store.FindById(c->account);
  Packet r(VX_PROTOCOL_SERVICE);
  r.WriteInt32(sub);
  if (!a) {
    TraceF("account %lld answered the service prompt (175/15): refused: %s", static_cast<long long>(c->account),
           why);
    r.WriteInt32(0);
    c->Send(r);
    return;
  }
  TraceF("account %lld answered the service prompt (175/15): online reward paid: %lld chips, %d rubies",
         static_cast<long long>(c->account), static_cast<long long>(reward.chips), reward.rubies);
  uint8_t block[kUserInfoSize];
  FillUserInfo(*a, block);
  r.WriteInt32(1);
  r.WriteInt32(reward.rubies);
  r.WriteInt64(reward.chips);
  r.WriteBytes(block, kAccountHeadSize);
  c->Send(r);
}

}  // namespace tsrv
