// Profiles, likes and the character choice, and the table's reports and kicks as the game
// roles receive them (the table judges those).
#include <cstring>
#include <ctime>
#include <string>

#include "ServerImpl.h"
#include "Table.h"
#include "net/messages/VXItemRules.h"
#include "net/messages/VXSocialRecords.h"
#include "net/messages/VXTableMessages.h"
#include "net/messages/VXType_user_info.h"

namespace tsrv {

namespace {

constexpr size_t kIdText = 30;

// The system clock, for time stamps the client compares with its own clock (characters)
// or shows (mail and gifts): never moved by --clock-offset-days, which moves the days.
int64_t ClockNow() { return static_cast<int64_t>(std::time(nullptr)); }

}  // namespace

// 175/18 (routed here by ServiceRequests.cpp): the liked player's account id. Answer: 18,
// ok, then the player's account id, the liker's ruby and chip balances and the cost (a
// like is free: 0). A like counts once per pair and server day (the day bonus's days).
void Server::Impl::OnLike(const ConnPtr& c, int32_t sub, Packet& p) {
  char id[kIdText + 1] = {};
  const bool read = p.ReadBytes(id, kIdText);
  auto to = read ? store.FindByAccountId(id) : std::nullopt;
  auto me = store.FindById(c->account);
  const bool ok = to && me && store.AddLike(me->id, to->id, Now());
  Packet r(VX_PROTOCOL_SERVICE);
  r.WriteInt32(sub);
  r.WriteInt32(ok ? 1 : 0);
  if (ok) {
    r.WriteFixedText(to->account_id.c_str(), kIdText);
    r.WriteInt32(me->rubies);
    r.WriteInt64(me->chips);
    r.WriteInt64(0);
  }
  c->Send(r);
  TraceF("account %lld like of %s: %s", static_cast<long long>(c->account), id, ok ? "taken" : "refused");
}

// 176: character index 0 to 11; taken when the account owns that character. Answer: ok,
// then the character. The player's tablemates see the new picture at once.
void Server::Impl::OnCharacterSelect(const ConnPtr& c, Packet& p) {
  int32_t character = -1;
  const bool ok = p.ReadInt32(&character) && store.SelectCharacter(c->account, character, ClockNow());
  Packet r(VX_PROTOCOL_CHARACTER_SELECT);
  r.WriteInt32(ok ? 1 : 0);
  if (ok) r.WriteInt32(character);
  c->Send(r);
  TraceF("account %lld character %d: %s", static_cast<long long>(c->account), character, ok ? "chosen" : "refused");
  if (ok && c->table) c->table->RefreshSeat(c->account);
}

// 178 (service): a player's account id and 0. Answer: 1 and the player's account block as
// others see it (no user number), or 0 for no such player.
void Server::Impl::OnProfile(const ConnPtr& c, Packet& p) {
  char id[kIdText + 1] = {};
  auto a = p.ReadBytes(id, kIdText) && id[0] ? store.FindByAccountId(id) : std::nullopt;
  Packet r(VX_PROTOCOL_PROFILE);
  r.WriteInt32(a ? 1 : 0);
  if (a) {
    uint8_t block[kUserInfoSize];
    FillPublicUserInfo(*a, block);
    r.WriteBytes(block, sizeof(block));
  }
  c->Send(r);
}

// 211: target seat, -1.
void Server::Impl::OnTableReport(const ConnPtr& c, Packet& p) {
  int32_t target = -1, ignored = 0;
  if (!p.ReadInt32(&target) || !p.ReadInt32(&ignored)) {
    c->Close("short report request");
    return;
  }
  if (c->table) {
    c->table->OnReport(c, target);
    return;
  }
  SendRecord(c, VXMsg_table_report{});  // ok 0: not at a table
}

// 212: target seat.
void Server::Impl::OnTableKick(const ConnPtr& c, Packet& p) {
  int32_t target = -1;
  if (!p.ReadInt32(&target)) {
    c->Close("short kick request");
    return;
  }
  if (c->table) {
    c->table->OnKick(c, target);
    return;
  }
  SendRecord(c, VXMsg_table_items{});  // ok 0: not at a table
}

}  // namespace tsrv
