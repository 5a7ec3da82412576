// Rewards paid by the server: the day bonus credited at the master login, the play
// missions paid when a settled round completes them, and the coupons (175/14).
#include <cstring>

#include "Rewards.h"
#include "ServerImpl.h"
#include "net/messages/VXGlobalMessages.h"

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

std::vector<MissionDue> Server::Impl::PayMissions(int64_t account) {
  auto a = store.FindById(account);
  if (!a || a->is_bot) return {};
  const std::vector<MissionDue> due = MissionsDue(*a);
  if (due.empty()) return {};
  std::vector<MissionDue> paid = store.PayMissions(account, due);
  for (const MissionDue& m : paid)
    TraceF("mission %d paid to account %lld: %lld chips, %d rubies", m.type, static_cast<long long>(account),
           static_cast<long long>(m.reward.chips), m.reward.rubies);
  if (paid.size() != due.size())
    TraceF("missions of account %lld: %zu due, %zu paid", static_cast<long long>(account), due.size(),
           paid.size());
  return paid;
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

}  // namespace tsrv
