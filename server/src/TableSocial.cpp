// A table's social side: reporting a player during a round, the host's kick between
// rounds, and showing a seat again when its player's picture changed.
#include <cstring>
#include <string>

#include "ServerImpl.h"
#include "Table.h"
#include "net/messages/VXItemRules.h"
#include "net/messages/VXTableMessages.h"
#include "net/messages/VXType_user_info.h"

namespace tsrv {

namespace {

// Chips a report costs the reporter, passed to the store together with the report.
constexpr int64_t kReportPrice = 3000;
// At least this many seated players are needed for a report to be taken.
constexpr int kReportMinSeats = 3;
constexpr int kKickMinRounds = 10;  // a player is kicked only after more rounds than this

}  // namespace

// Reports another seated player during a round. The reply carries the target's account name
// whenever that seat is filled, also on refusal. The store takes the price and refuses a repeat or
// a short balance. On success the reporter's seat copy is refreshed and the new user info is sent
// back.
void Table::OnReport(const ConnPtr& c, int target) {
  const int seat = c->seat;
  VXMsg_table_report m;
  const bool target_seated = target >= 0 && target < kMaxSeats && seats_[target].kind != SeatSlot::kEmpty;
  if (target_seated) std::snprintf(m.name, sizeof(m.name), "%s", seats_[target].account.account_id.c_str());
  auto refuse = [&](const char* why) {
    srv_->TraceF("table %lld seat %d report of seat %d refused: %s", static_cast<long long>(no_), seat, target, why);
    m.ok = 0;
    SendRecord(c, m);
  };
  int seated = 0;
  for (const auto& s : seats_)
    if (s.kind != SeatSlot::kEmpty) ++seated;
  if (state() != 2) return refuse("no round in play");
  if (seated < kReportMinSeats) return refuse("fewer than three players");
  if (!target_seated || target == seat) return refuse("no player there");
  const int64_t reporter = seats_[seat].account.id;
  const int64_t reported = seats_[target].account.id;
  auto balance = srv_->store.Report(reporter, reported, no_, kReportPrice, srv_->Now());
  if (!balance) return refuse("reported today already, or not enough chips");
  auto after = srv_->store.FindById(reporter);
  if (!after) return refuse("no account");
  seats_[seat].account = *after;
  m.ok = 1;
  FillUserInfo(*after, m.user_info);
  SendRecord(c, m);
  srv_->TraceF("table %lld seat %d reports seat %d (account %lld): %lld chips, balance %lld",
               static_cast<long long>(no_), seat, target, static_cast<long long>(reported),
               static_cast<long long>(kReportPrice), static_cast<long long>(*balance));
}

// Lets the host remove a human player between rounds, outside tournaments, once the player has
// more than kKickMinRounds games, spending one kick item. The kicked account goes into kicked_ and
// the player's connection is detached if it still points here. The seat is then left, and the
// kicked player gets a leave notice marked kicked.
void Table::OnKick(const ConnPtr& c, int target) {
  auto self = shared_from_this();  // the table outlives the seat changes below
  const int seat = c->seat;
  auto refuse = [&](const char* why) {
    srv_->TraceF("table %lld seat %d kick of seat %d refused: %s", static_cast<long long>(no_), seat, target, why);
    SendRecord(c, VXMsg_table_items{});
  };
  if (tour_id_ > 0) return refuse("a tournament's seats are its entrants'");
  if (state() > 1) return refuse("a round is in play");
  if (HostSeat() != seat) return refuse("not the host");
  if (target < 0 || target >= kMaxSeats || target == seat || seats_[target].kind != SeatSlot::kHuman)
    return refuse("no player there");
  auto victim = srv_->store.FindById(seats_[target].account.id);
  if (!victim) return refuse("no account");
  if (victim->games <= kKickMinRounds) return refuse("the player has played ten rounds or fewer");
  auto after = srv_->store.UseItem(seats_[seat].account.id, kItemKick, "kick");
  if (!after) return refuse("no kick item");
  seats_[seat].account = *after;
  kicked_.insert(victim->id);
  auto vc = seats_[target].conn.lock();
  // Cleared before Leave, so the connection no longer names this table or seat when the seat is
  // emptied.
  if (vc && vc->table.get() == this) {
    vc->table.reset();
    vc->seat = -1;
  }
  Leave(target);
  if (vc && vc->open()) {
    VXMsg_room_leave_event out;
    out.ok = 1;
    FillUserInfo(*victim, out.user_info);
    out.kicked = 1;
    SendRecord(vc, out);
  }
  VXMsg_table_items m;
  m.ok = 1;
  uint8_t block[kUserInfoSize];
  FillUserInfo(*after, block);
  // The reply holds only the inventory part of a full user-info block, copied out at
  // kUserInventory.
  std::memcpy(m.items, block + kUserInventory, sizeof(m.items));
  SendRecord(c, m);
  srv_->TraceF("table %lld seat %d kicks seat %d (account %lld); kick items left %d", static_cast<long long>(no_),
               seat, target, static_cast<long long>(victim->id), after->items[kItemKick]);
}

// After an account's data changed, reloads it into every human seat it holds and shows that seat
// to the rest of the table again. If the reload fails, the old copy is shown.
void Table::RefreshSeat(int64_t account) {
  for (int s = 0; s < kMaxSeats; ++s) {
    SeatSlot& slot = seats_[s];
    if (slot.kind != SeatSlot::kHuman || slot.account.id != account) continue;
    if (auto fresh = srv_->store.FindById(account)) slot.account = *fresh;
    SendSeatToOthers(s);
  }
}

}  // namespace tsrv
