// Tournaments on a live server: sit-and-go and scheduled events played to the end by bots
// with every place paid once from the pool and the chips conserved, a player's entry,
// refund and refusals, the lists, rankings and pushes.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <set>
#include <string>

#include "LiveServer.h"
#include "ServerProcess.h"
#include "Store.h"
#include "TourSession.h"
#include "net/messages/VXTournamentPrizes.h"

namespace {

constexpr int kEndMs = 60000;

// A quick tournament server: bots at once, no seating pause, a stake that takes the
// stacks in a few rounds.
tsrv::ServerConfig TourConfig(const char* db) {
  auto cfg = QuickConfig(db);
  cfg.tour_port = 0;
  cfg.day_bonus = false;
  cfg.tour_bot_fill_ms = 0;
  cfg.tour_seat_ms = 0;
  cfg.tour_stack = 1000;
  cfg.tour_stake = 2500;
  cfg.tour_level_rounds = 1;
  cfg.turn_seconds = 1;
  return cfg;
}

tsrv::TourTemplate Sng(int64_t fee, int32_t units) {
  tsrv::TourTemplate t;
  t.kind = 2;
  t.fee = fee;
  t.capacity = 4;
  t.units = units;
  return t;
}

tsrv::TourTemplate Mtt(int32_t kind, int64_t fee, int32_t places, int first_s, int32_t bots) {
  tsrv::TourTemplate t;
  t.kind = kind;
  t.fee = fee;
  t.capacity = places;
  t.first_s = first_s;
  t.every_s = 0;
  t.bots = bots;
  return t;
}

// What the database says once the server stopped.
struct Books {
  int64_t balances = 0, house = 0, created = 0;
  bool ledger_ok = false, rubies_ok = false;
};

Books ReadBooks(const std::string& db) {
  Books b;
  tsrv::Store st;
  EXPECT_TRUE(st.Open(db, 0, nullptr));
  b.balances = st.TotalChips();
  b.house = st.TourHouseTake();
  b.ledger_ok = st.TotalChips() == st.LedgerTotal();
  b.rubies_ok = st.TotalRubies() == st.LedgerRubies();
  return b;
}

int64_t StartChipsCreated(const std::string& db) {
  // Chips only enter the game as the starting balances (no day bonus, no shop here).
  sqlite3* h = nullptr;
  int64_t v = -1;
  if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, "SELECT COALESCE(SUM(amount),0) FROM ledger WHERE reason = 'start'", -1, &st,
                           nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      v = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
  }
  sqlite3_close(h);
  return v;
}

// Prize rows in the ledger per tournament: count and chips.
std::map<int32_t, std::pair<int, int64_t>> PrizeRows(const std::string& db) {
  std::map<int32_t, std::pair<int, int64_t>> out;
  sqlite3* h = nullptr;
  if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return out;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(h, "SELECT reason, amount FROM ledger WHERE reason LIKE 'tournament prize %'", -1, &st,
                         nullptr) == SQLITE_OK) {
    while (sqlite3_step(st) == SQLITE_ROW) {
      const std::string reason = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      const int32_t id = std::stoi(reason.substr(std::strlen("tournament prize ")));
      out[id].first += 1;
      out[id].second += sqlite3_column_int64(st, 1);
    }
  }
  sqlite3_finalize(st);
  sqlite3_close(h);
  return out;
}

// Checks a finished tournament's places: ranks 1..entrants once each, every prize as the
// shared table computes it from the record, paid once.
void ExpectPaidByTheTable(tsrv::Store& st, const VXType_tournament_info& rec, int entrants) {
  const auto places = st.TourRanking(rec.TournamentId());
  ASSERT_EQ(static_cast<int>(places.size()), entrants);
  std::set<int64_t> accounts;
  for (int i = 0; i < entrants; ++i) {
    SCOPED_TRACE("rank " + std::to_string(i + 1));
    EXPECT_EQ(places[static_cast<size_t>(i)].rank, i + 1);
    EXPECT_EQ(places[static_cast<size_t>(i)].prize, VXTournamentPrizes::Chips(rec, i + 1));
    EXPECT_EQ(places[static_cast<size_t>(i)].rubies, VXTournamentPrizes::ExtraUnits(rec, i + 1));
    accounts.insert(places[static_cast<size_t>(i)].account);
  }
  EXPECT_EQ(static_cast<int>(accounts.size()), entrants) << "one place per entrant";
}

}  // namespace

// A sit-and-go that bots fill on their own plays to one winner: four places, the pool of
// four fees paid 75 % / 25 % with the extra units, once; the chips add up.
TEST(ServerTournament, SitAndGoOfFourBotsPlaysToItsWinner) {
  auto cfg = TourConfig("tour_sng");
  cfg.tour_timetable = {Sng(1000, 3)};
  cfg.tour_bots_alone = true;
  cfg.tour_bot_fill_ms = 300;
  LiveServer live(cfg);
  TourPlayer watcher;
  ASSERT_TRUE(watcher.Enter(live.master(), "sng-watch"));
  auto listed = watcher.List();
  ASSERT_FALSE(listed.empty());
  const int32_t id = listed.front().TournamentId();
  VXType_tournament_info started, finished;
  ASSERT_TRUE(watcher.WaitStatus(id, 5, kEndMs, &started));
  EXPECT_EQ(started.Entrants(), 4);
  EXPECT_EQ(started.PrizePool(), 4000);
  ASSERT_TRUE(watcher.WaitStatus(id, 6, kEndMs, &finished));
  {
    // The ranking scene's exchanges: the finished events (170) and one's ranking (171).
    ProtocolClient svc;
    ASSERT_TRUE(svc.Connect(live.master()));
    Packet p(VX_PROTOCOL_TOURNAMENT_LIST);
    for (int32_t v : {0, 0, 999, 10}) p.WriteInt32(v);
    svc.Send(p);
    auto r = svc.RecvId(VX_PROTOCOL_TOURNAMENT_LIST, 5000);
    ASSERT_TRUE(r);
    int32_t skip = 0, n = 0;
    for (int i = 0; i < 4; ++i) r->ReadInt32(&skip);
    ASSERT_TRUE(r->ReadInt32(&n));
    bool found = false;
    for (int32_t i = 0; i < n; ++i) {
      VXType_tournament_info t;
      ASSERT_TRUE(r->ReadBytes(t.raw, sizeof(t.raw)));
      if (t.TournamentId() == id) found = t.Status() == 6;
    }
    EXPECT_TRUE(found) << "the finished event is listed";
    ProtocolClient rank;
    ASSERT_TRUE(rank.Connect(live.master()));
    Packet q(VX_PROTOCOL_TOURNAMENT_RANKING);
    q.WriteFixedText(watcher.who.account_id.c_str(), 30);
    q.WriteInt32(watcher.who.user_number);
    q.WriteInt32(0);
    q.WriteInt32(0);
    q.WriteInt32(id);
    rank.Send(q);
    auto rr = rank.RecvId(VX_PROTOCOL_TOURNAMENT_RANKING, 5000);
    ASSERT_TRUE(rr);
    ASSERT_TRUE(rr->ReadInt32(&n));
    ASSERT_EQ(n, 4);
    for (int32_t i = 0; i < n; ++i) {
      VXType_tournament_result row;
      ASSERT_TRUE(rr->ReadBytes(row.raw, sizeof(row.raw)));
      EXPECT_EQ(row.Rank(), i + 1);
      EXPECT_EQ(row.Chips(), VXTournamentPrizes::Chips(finished, i + 1));
      EXPECT_NE(row.raw[4], 0) << "the account id";
    }
    // The tournament server's login reply lists the winner.
    ProtocolClient master, tour;
    MasterAccount late;
    ASSERT_TRUE(LoginOnMaster(master, live.master(), "sng-late", &late));
    ServerInfo at = AskGameServer(master, 2);
    ASSERT_TRUE(LeaveServer(master));
    ASSERT_TRUE(tour.Connect(at.Port()));
    Packet lp(145);
    lp.WriteMarker();
    lp.WriteFixedText(late.account_id.c_str(), 30);
    lp.WriteInt32(late.user_number);
    tour.Send(lp);
    auto lr = tour.RecvId(145, 5000);
    ASSERT_TRUE(lr);
    int32_t result = -1, winners = 0;
    ServerInfo si;
    uint8_t block[kUserInfoSize];
    ASSERT_TRUE(lr->ReadInt32(&result) && result == 0 && lr->ReadBytes(si.raw, sizeof(si.raw)) &&
                lr->ReadBytes(block, sizeof(block)) && lr->ReadInt32(&winners));
    ASSERT_GE(winners, 1);
    VXType_tournament_result top;
    ASSERT_TRUE(lr->ReadBytes(top.raw, sizeof(top.raw)));
    EXPECT_EQ(top.Rank(), 1);
    EXPECT_GT(top.Chips(), 0);
  }
  live.StopNow();
  tsrv::Store st;
  ASSERT_TRUE(st.Open(cfg.db_path, 0, nullptr));
  ExpectPaidByTheTable(st, finished, 4);
  const auto prizes = PrizeRows(cfg.db_path);
  ASSERT_TRUE(prizes.count(id));
  EXPECT_EQ(prizes.at(id).first, 2) << "two places paid, once each";
  EXPECT_EQ(prizes.at(id).second, 4000) << "the whole pool";
  const Books b = ReadBooks(cfg.db_path);
  EXPECT_TRUE(b.ledger_ok);
  EXPECT_TRUE(b.rubies_ok);
  EXPECT_EQ(b.balances + b.house, StartChipsCreated(cfg.db_path)) << "chips created only as starting balances";
}

// A scheduled event of twelve bots: three tables that thin out and merge to one, twelve
// places, the prize table's shares of the pool paid once (the places beyond the entrants
// stay with the house), chips conserved.
TEST(ServerTournament, ScheduledEventOfTwelveBotsPlaysToItsWinner) {
  auto cfg = TourConfig("tour_mtt");
  cfg.tour_timetable = {Mtt(0, 1000, 16, 2, 12)};
  LiveServer live(cfg);
  TourPlayer watcher;
  ASSERT_TRUE(watcher.Enter(live.master(), "mtt-watch"));
  auto listed = watcher.List();
  ASSERT_EQ(listed.size(), 1u);
  const int32_t id = listed.front().TournamentId();
  EXPECT_EQ(listed.front().Kind(), 0);
  VXType_tournament_info started, finished;
  ASSERT_TRUE(watcher.WaitStatus(id, 5, kEndMs, &started));
  EXPECT_EQ(started.Entrants(), 12);
  EXPECT_EQ(started.EntrantsSecond(), 12) << "all bots";
  ASSERT_TRUE(watcher.WaitStatus(id, 6, kEndMs, &finished));
  // The pushes in play: three tables at first, one at the end, never more players than
  // before.
  int first_tables = -1, last_tables = -1, last_in = 13;
  for (Packet* p : watcher.Seen(VX_PROTOCOL_TOURNAMENT_TABLE)) {
    VXMsg_tournament_table m;
    Packet copy(*p);
    if (!m.Read(copy) || m.info.TournamentId() != id || m.info.Status() != 5) continue;
    if (first_tables < 0) first_tables = m.progress.Get(4);
    last_tables = m.progress.Get(4);
    EXPECT_LE(m.progress.Get(0), last_in);
    last_in = m.progress.Get(0);
  }
  EXPECT_EQ(first_tables, 3);
  EXPECT_EQ(last_tables, 1) << "the tables merged as players went out";
  live.StopNow();
  tsrv::Store st;
  ASSERT_TRUE(st.Open(cfg.db_path, 0, nullptr));
  ExpectPaidByTheTable(st, finished, 12);
  const auto prizes = PrizeRows(cfg.db_path);
  ASSERT_TRUE(prizes.count(id));
  EXPECT_EQ(prizes.at(id).first, 12);
  EXPECT_EQ(prizes.at(id).second, 6000 + 3000 + 1200 + 600 + 8 * 120);
  const Books b = ReadBooks(cfg.db_path);
  EXPECT_TRUE(b.ledger_ok);
  EXPECT_EQ(b.house, 12000 - prizes.at(id).second);
  EXPECT_EQ(b.balances + b.house, StartChipsCreated(cfg.db_path));
}

// A player's sit-and-go: the fee leaves the balance, bots fill it, the seating call (168,
// status 5) comes; left to the server, the player's seat plays to the end and the result
// (202) names the place and prize, which the database agrees with.
TEST(ServerTournament, PlayerEntersSitAndGoAndGetsItsResult) {
  auto cfg = TourConfig("tour_player");
  cfg.tour_timetable = {Sng(1000, 0)};
  LiveServer live(cfg);
  TourPlayer me;
  ASSERT_TRUE(me.Enter(live.master(), "sng-player"));
  const int64_t before = me.who.chips;
  const int32_t id = me.List().front().TournamentId();
  TourAnswer reg = me.Ask(VX_PROTOCOL_TOURNAMENT_REGIST, id);
  ASSERT_EQ(reg.result, 1);
  EXPECT_EQ(reg.outcome, 0);
  EXPECT_EQ(reg.chips, before - 1000);
  EXPECT_EQ(reg.record.TournamentId(), id);
  EXPECT_EQ(reg.record.EntrantsFirst(), 1);
  ASSERT_TRUE(me.WaitStatus(id, 6, kEndMs));
  auto seating = me.Seen(VX_PROTOCOL_TOURNAMENT_NOTICE);
  ASSERT_FALSE(seating.empty());
  VXMsg_tournament_notice call;
  ASSERT_TRUE(call.Read(*seating.front()));
  EXPECT_EQ(call.record.Status(), 5);
  auto outs = me.Seen(VX_PROTOCOL_TOURNAMENT_OUT);
  ASSERT_EQ(outs.size(), 1u) << "one result";
  VXMsg_tournament_out out;
  ASSERT_TRUE(out.Read(*outs.front()));
  const int32_t rank = out.result.Rank();
  EXPECT_GE(rank, 1);
  EXPECT_LE(rank, 4);
  EXPECT_EQ(out.result.Chips(), VXTournamentPrizes::Chips(2, 4000, rank));
  int64_t shown = 0;
  std::memcpy(&shown, out.user_info + kUserChips, 8);
  EXPECT_EQ(shown, before - 1000 + out.result.Chips()) << "the account block carries the prize";
  live.StopNow();
  tsrv::Store st;
  ASSERT_TRUE(st.Open(cfg.db_path, 0, nullptr));
  auto a = st.FindByAccountId(me.who.account_id);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->chips, shown);
}

// Refusals change nothing: a fee larger than the balance, a second registration, a full
// or started event, a cancel without an entry. A cancel gives the fee back; a scheduled
// event without enough entrants is cancelled at its start time and refunds its entrants.
TEST(ServerTournament, RefusalsChangeNothingAndCancelRefunds) {
  auto cfg = TourConfig("tour_refuse");
  cfg.tour_timetable = {Mtt(1, 5000, 16, 3600, 0), Sng(200000, 0), Mtt(1, 700, 8, 2, 0), Mtt(1, 100, 2, 3600, 0)};
  cfg.tour_bot_fill_ms = 3600000;  // bots never come here
  LiveServer live(cfg);
  TourPlayer me;
  ASSERT_TRUE(me.Enter(live.master(), "tour-refuse"));
  const int64_t start = me.who.chips;
  auto list = me.List();
  ASSERT_EQ(list.size(), 4u);
  std::map<int64_t, int32_t> by_fee;
  for (const auto& t : list) by_fee[t.EntryFee()] = t.TournamentId();
  const int32_t later = by_fee[5000], dear = by_fee[200000], soon = by_fee[700], small = by_fee[100];

  // Two others fill the two places of the small event: a third is refused.
  TourPlayer first, second;
  ASSERT_TRUE(first.Enter(live.master(), "tour-refuse-1"));
  ASSERT_TRUE(second.Enter(live.master(), "tour-refuse-2"));
  ASSERT_EQ(first.Ask(VX_PROTOCOL_TOURNAMENT_REGIST, small).result, 1);
  ASSERT_EQ(second.Ask(VX_PROTOCOL_TOURNAMENT_REGIST, small).result, 1);
  const TourAnswer full = me.Ask(VX_PROTOCOL_TOURNAMENT_REGIST, small);
  EXPECT_EQ(full.result, 0);
  EXPECT_EQ(full.refusal, 3) << "full";

  const TourAnswer too_dear = me.Ask(VX_PROTOCOL_TOURNAMENT_REGIST, dear);
  EXPECT_EQ(too_dear.result, 0) << "fee larger than the balance";
  EXPECT_EQ(too_dear.refusal, 5);
  const TourAnswer none = me.Ask(VX_PROTOCOL_TOURNAMENT_REGIST, 999999);
  EXPECT_EQ(none.result, 0);
  const TourAnswer not_in = me.Ask(VX_PROTOCOL_TOURNAMENT_CANCEL, later);
  EXPECT_EQ(not_in.result, 0);

  const TourAnswer in = me.Ask(VX_PROTOCOL_TOURNAMENT_REGIST, later);
  ASSERT_EQ(in.result, 1);
  EXPECT_EQ(in.chips, start - 5000);
  EXPECT_EQ(in.record.PrizePool(), 5000);
  const TourAnswer twice = me.Ask(VX_PROTOCOL_TOURNAMENT_REGIST, later);
  EXPECT_EQ(twice.result, 0) << "registered already";
  {
    // The registrations (172) and the details (169), service exchanges on the master.
    ProtocolClient svc;
    ASSERT_TRUE(svc.Connect(live.master()));
    Packet p(VX_PROTOCOL_TOURNAMENT_REGISTRATIONS);
    p.WriteFixedText(me.who.account_id.c_str(), 30);
    p.WriteInt32(me.who.user_number);
    p.WriteInt32(0);
    svc.Send(p);
    auto r = svc.RecvId(VX_PROTOCOL_TOURNAMENT_REGISTRATIONS, 5000);
    ASSERT_TRUE(r);
    int32_t n = 0, first = 0;
    ASSERT_TRUE(r->ReadInt32(&n));
    ASSERT_EQ(n, 1);
    ASSERT_TRUE(r->ReadInt32(&first));
    EXPECT_EQ(first, later);
    ProtocolClient det;
    ASSERT_TRUE(det.Connect(live.master()));
    Packet d(VX_PROTOCOL_TOURNAMENT_DETAILS);
    d.WriteInt32(0);
    d.WriteInt32(later);
    det.Send(d);
    auto dr = det.RecvId(VX_PROTOCOL_TOURNAMENT_DETAILS, 5000);
    ASSERT_TRUE(dr);
    int32_t ok = 0, skip = 0, len = 0;
    ASSERT_TRUE(dr->ReadInt32(&ok) && dr->ReadInt32(&skip) && dr->ReadInt32(&skip) && dr->ReadInt32(&len));
    EXPECT_EQ(ok, 1);
    EXPECT_GT(len, 0);
    EXPECT_LT(len, 6144) << "the details buffer holds it with its terminator";
  }
  const TourAnswer out = me.Ask(VX_PROTOCOL_TOURNAMENT_CANCEL, later);
  ASSERT_EQ(out.result, 1);
  EXPECT_EQ(out.outcome, 0);
  EXPECT_EQ(out.chips, start) << "the fee comes back";
  EXPECT_EQ(out.record.Entrants(), 0);
  EXPECT_EQ(out.record.PrizePool(), 0);

  // The event starting in two seconds with one entrant is cancelled and refunds.
  const TourAnswer soon_in = me.Ask(VX_PROTOCOL_TOURNAMENT_REGIST, soon);
  ASSERT_EQ(soon_in.result, 1);
  ASSERT_TRUE(me.WaitStatus(soon, 1, 10000));
  bool cancel_notice = false;
  for (Packet* p : me.Seen(VX_PROTOCOL_TOURNAMENT_NOTICE)) {
    VXMsg_tournament_notice n;
    Packet copy(*p);
    if (n.Read(copy) && n.record.TournamentId() == soon && n.record.Status() == 1) cancel_notice = true;
  }
  EXPECT_TRUE(cancel_notice) << "168 with status 1 to the registered player";
  const TourAnswer started = me.Ask(VX_PROTOCOL_TOURNAMENT_REGIST, soon);
  EXPECT_EQ(started.result, 0) << "no longer open";

  live.StopNow();
  tsrv::Store st;
  ASSERT_TRUE(st.Open(cfg.db_path, 0, nullptr));
  auto a = st.FindByAccountId(me.who.account_id);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->chips, start);
  EXPECT_TRUE(st.TourEntries(a->id).empty());
  EXPECT_EQ(st.TourHouseTake(), 200) << "the two fees of the small event, still open";
  EXPECT_EQ(st.TotalChips(), st.LedgerTotal());
}

// The store pays a place once: a second place for the same entrant, a second holder of a
// rank, or a place without an entry is refused with nothing moved.
TEST(ServerTournament, StorePaysEachPlaceOnce) {
  const std::string db = TempDb("tour_store");
  tsrv::Store st;
  ASSERT_TRUE(st.Open(db, 100000, nullptr));
  auto a = st.LoginDevice("tour-store-a", "");
  auto b = st.LoginDevice("tour-store-b", "");
  ASSERT_TRUE(a && b);
  ASSERT_TRUE(st.TourEnter(7, a->id, 1000));
  ASSERT_TRUE(st.TourEnter(7, b->id, 1000));
  EXPECT_FALSE(st.TourEnter(7, a->id, 1000)) << "entered already";
  EXPECT_FALSE(st.TourEnter(8, a->id, 1000000)) << "fee over the balance";
  auto paid = st.TourPlaceAt(7, {a->id, 1, 1500, 2});
  ASSERT_TRUE(paid);
  EXPECT_EQ(paid->chips, 100000 - 1000 + 1500);
  EXPECT_EQ(paid->rubies, 2);
  EXPECT_FALSE(st.TourPlaceAt(7, {a->id, 2, 500, 0})) << "placed already";
  EXPECT_FALSE(st.TourPlaceAt(7, {b->id, 1, 1500, 0})) << "rank taken";
  EXPECT_FALSE(st.TourPlaceAt(9, {b->id, 1, 1500, 0})) << "no entry";
  EXPECT_FALSE(st.TourRefund(7, a->id)) << "a placed entrant keeps its place";
  EXPECT_EQ(st.FindById(a->id)->chips, 100000 - 1000 + 1500);
  EXPECT_EQ(st.TotalChips(), st.LedgerTotal());
  EXPECT_EQ(st.TotalRubies(), st.LedgerRubies());
  // A server stopped mid-event: the unplaced entrant gets the fee back at the next start.
  EXPECT_EQ(st.TourRefundUnfinished(), 1);
  EXPECT_EQ(st.FindById(b->id)->chips, 100000);
  EXPECT_EQ(st.TourRefundUnfinished(), 0);
}

// Entering the event's table (204 naming the tournament): refused before the start and
// for someone not in it; in play the answer is the player's own table (tournament at byte
// 20), then the tournament (199) and the whole table (206). A started event cannot be
// cancelled. The master's login reply of a player in play names the tournament.
TEST(ServerTournament, PlayerEntersItsTableOnlyWhileInPlay) {
  auto cfg = TourConfig("tour_enter");
  cfg.tour_timetable = {Sng(1000, 0)};
  cfg.tour_bot_fill_ms = 200;
  cfg.tour_seat_ms = 60000;  // the first deal waits: the table is entered before it
  LiveServer live(cfg);
  TourPlayer me, other;
  ASSERT_TRUE(me.Enter(live.master(), "enter-me"));
  ASSERT_TRUE(other.Enter(live.master(), "enter-other"));
  const int32_t id = me.List().front().TournamentId();
  auto enter = [&](TourPlayer& who) {
    VXMsg_room_enter_request req;
    req.room.Put(0, -1);
    req.room.Put(4, -1);
    req.room.Put(8, -1);
    req.room.Put(20, id);
    req.room.Put(28, 4);
    Packet p;
    Build_Packet(req, p);
    who.conn.Send(p);
    VXMsg_room_enter_reply rep;
    auto r = who.conn.RecvId(VX_PROTOCOL_ROOM_ENTER, 5000, &who.seen);
    if (!r || !rep.Read(*r)) rep.result = -1;
    return rep;
  };
  ASSERT_EQ(me.Ask(VX_PROTOCOL_TOURNAMENT_REGIST, id).result, 1);
  EXPECT_EQ(enter(me).result, 0) << "not started yet";
  ASSERT_TRUE(me.WaitStatus(id, 5, 10000));
  EXPECT_EQ(enter(other).result, 0) << "not an entrant";
  const auto in = enter(me);
  ASSERT_EQ(in.result, 1);
  EXPECT_EQ(in.room.Get(20), id);
  auto tt = me.conn.RecvId(VX_PROTOCOL_TOURNAMENT_TABLE, 5000, &me.seen);
  ASSERT_TRUE(tt);
  VXMsg_tournament_table table_tour;
  ASSERT_TRUE(table_tour.Read(*tt));
  EXPECT_EQ(table_tour.info.TournamentId(), id);
  EXPECT_EQ(table_tour.progress.Get(0), 4) << "entrants still in";
  auto whole = me.conn.RecvId(VX_PROTOCOL_TABLE_INFO, 5000, &me.seen);
  ASSERT_TRUE(whole);
  VXMsg_table_info info;
  ASSERT_TRUE(info.Read(*whole));
  EXPECT_EQ(info.entry_count, 4);
  const TourAnswer late = me.Ask(VX_PROTOCOL_TOURNAMENT_CANCEL, id);
  EXPECT_EQ(late.result, 0) << "started";

  // Logging in on the master again (this ends the tournament connection): the account
  // block says the player is in a tournament, and which.
  ProtocolClient master;
  ASSERT_TRUE(master.Connect(live.master()));
  Packet hello;
  Build_Packet(VXMsg_hello_request{}, hello);
  master.Send(hello);
  ASSERT_TRUE(master.RecvId(VX_PROTOCOL_HELLO, 5000));
  VXMsg_login_request login;
  std::snprintf(login.token, sizeof(login.token), "%s", "enter-me");
  Packet lp;
  Build_Packet(login, lp);
  master.Send(lp);
  auto r = master.RecvId(VX_PROTOCOL_LOGIN, 5000);
  ASSERT_TRUE(r);
  int32_t result = -1;
  ServerInfo si;
  uint8_t block[kUserInfoSize];
  ASSERT_TRUE(r->ReadInt32(&result) && result == 0 && r->ReadBytes(si.raw, sizeof(si.raw)) &&
              r->ReadBytes(block, sizeof(block)));
  int32_t kind = 0, tour = 0;
  std::memcpy(&kind, block + kUserSeatedKind, 4);
  std::memcpy(&tour, block + kUserTournamentId, 4);
  EXPECT_EQ(kind, 2);
  EXPECT_EQ(tour, id);
}

// The default timetable: two sit-and-go events open, and a scheduled event that starts
// within minutes of launch.
TEST(ServerTournament, DefaultTimetableShowsEventsSoon) {
  auto cfg = QuickConfig("tour_default");
  cfg.tour_port = 0;
  cfg.day_bonus = false;
  LiveServer live(cfg);
  TourPlayer me;
  ASSERT_TRUE(me.Enter(live.master(), "tour-default"));
  const auto list = me.List();
  int sng = 0, scheduled_soon = 0;
  const int64_t now = static_cast<int64_t>(std::time(nullptr));
  for (const auto& t : list) {
    EXPECT_EQ(t.Status(), 4);
    if (t.Kind() >= 2) ++sng;
    if (t.Kind() <= 1 && t.StartTime() - now <= 5 * 60) ++scheduled_soon;
  }
  EXPECT_EQ(sng, 2);
  EXPECT_EQ(scheduled_soon, 1);
}

// The program reads the timetable and the tournament options, and refuses bad lines.
TEST(ServerTournament, ProgramReadsTheTournamentOptions) {
  struct Case {
    std::vector<std::string> args;
    int exit_code;  // -1: it runs
  } cases[] = {
      {{"--tour-sng", "500,4,3", "--tour-mtt", "1,1000,16,60,600,8", "--tour-bot-fill-ms", "0",
        "--tour-bots-alone", "--tour-stack", "2000", "--tour-stake", "100", "--tour-level-rounds", "2",
        "--tour-seat-ms", "1000"},
       -1},
      {{"--tour-sng", "500,5,0"}, 2},        // five places at a table of four
      {{"--tour-sng", "500,4"}, 2},          // a field missing
      {{"--tour-mtt", "2,1000,16,60,600,8"}, 2},  // kind 2 is a sit-and-go
      {{"--tour-mtt", "1,1000,16,60,600,20"}, 2}, // more bots than places
      {{"--tour-stake", "10"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    ServerProcess sp;
    std::vector<std::string> args = {"--master-port", "0", "--game-port", "0", "--tour-port", "0", "--no-http",
                                     "--no-https", "--db", TempDb("tour_options")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    if (!sp.Start(args)) GTEST_SKIP() << "TOLVAN_SERVER_BIN not set";
    if (c.exit_code < 0) {
      EXPECT_FALSE(sp.WaitLine("tolvan-server: master", 10000).empty()) << sp.output();
    } else {
      EXPECT_EQ(sp.WaitExit(10000), c.exit_code) << sp.output();
    }
  }
}
