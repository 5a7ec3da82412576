// The shop: the catalogue in the master's login reply as the client reads it, chip packs
// and items judged and applied in one transaction with the ledger (a refused purchase
// changes nothing), the inventory rules of items, packs and characters, and a process
// killed in the middle of a purchase leaving balances and ledger agreeing.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "LiveServer.h"
#include "PaymentGateway.h"
#include "ProfileBlock.h"
#include "ProtocolClient.h"
#include "Rewards.h"
#include "ServerProcess.h"
#include "Session.h"
#include "ShopCatalogue.h"
#include "ShopSession.h"
#include "Store.h"
#include "net/messages/VXItemRules.h"

using tsrv::ShopCatalogue;

namespace {

int32_t Int32(Packet& p) {
  int32_t v = INT32_MIN;
  p.ReadInt32(&v);
  return v;
}
int64_t Int64(Packet& p) {
  int64_t v = INT64_MIN;
  p.ReadInt64(&v);
  return v;
}

// The ledger agrees with the balances: every chip, ruby and counted item in an account came
// through a ledger row (no rounds are played in these tests, so per account too).
void ExpectLedgerAgrees(const std::string& db, int64_t account, const char* when) {
  SCOPED_TRACE(when);
  const std::string a = std::to_string(account);
  EXPECT_EQ(QueryNumber(db, "SELECT chips FROM accounts WHERE id = " + a),
            QueryNumber(db, "SELECT COALESCE(SUM(amount), 0) FROM ledger WHERE account = " + a));
  EXPECT_EQ(QueryNumber(db, "SELECT rubies FROM accounts WHERE id = " + a),
            QueryNumber(db, "SELECT COALESCE(SUM(rubies), 0) FROM ledger WHERE account = " + a));
  for (int slot = 0; slot < kItemFirstCharacter; ++slot) {
    const std::string s = std::to_string(slot);
    EXPECT_EQ(QueryNumber(db, "SELECT COALESCE(SUM(count), 0) FROM items WHERE account = " + a + " AND slot = " + s),
              QueryNumber(db, "SELECT COALESCE(SUM(item_count), 0) FROM ledger WHERE account = " + a + " AND item = " + s))
        << "slot " << slot;
  }
}

}  // namespace

// The master's login reply carries the catalogue where RULES.md puts it: the five card
// price lists as the bonus records, the item table as the 556-byte block, the chip packs
// after the last block. Every test card's amount is on its channel's list.
TEST(Shop, LoginReplyCarriesTheCatalogue) {
  LiveServer live(QuickConfig("shop_catalogue"));
  ProtocolClient c;
  std::unique_ptr<Packet> r;
  ASSERT_TRUE(LoginOnMaster(c, live.master(), "catalogue", nullptr, &r));
  ASSERT_EQ(Int32(*r), 0);  // status
  std::vector<uint8_t> skip(4 + 4 + 28 + 492 + 452 + 4);
  ASSERT_TRUE(r->ReadBytes(skip.data(), skip.size()));

  ASSERT_EQ(Int32(*r), 5) << "one price list per card channel";
  std::vector<std::vector<int32_t>> baht(5);
  for (int ch = 0; ch < 5; ++ch) {
    SCOPED_TRACE(ShopCatalogue::ChannelName(ch));
    const int32_t n = Int32(*r);
    ASSERT_GE(n, 1);
    ASSERT_LE(n, 20);
    int32_t cols[3][20];
    for (auto& col : cols)
      for (int32_t& v : col) v = Int32(*r);
    for (int i = 0; i < 20; ++i) {
      if (i < n) {
        EXPECT_GT(cols[0][i], 0);
        EXPECT_GT(cols[1][i], 0);
        EXPECT_GE(cols[2][i], 0);
        if (i > 0) {
          EXPECT_GT(cols[0][i], cols[0][i - 1]) << "prices ascend";
        }
        baht[ch].push_back(cols[0][i]);
      } else {
        EXPECT_EQ(cols[0][i] | cols[1][i] | cols[2][i], 0) << "entry " << i << " past the count";
      }
    }
  }
  const int32_t slots = Int32(*r);
  std::vector<uint8_t> slot_bytes(static_cast<size_t>(slots) * 20);
  ASSERT_TRUE(r->ReadBytes(slot_bytes.data(), slot_bytes.size()));

  ASSERT_EQ(Int32(*r), 23) << "the item table's count";
  for (int i = 0; i < 23; ++i) {
    SCOPED_TRACE(i);
    const int32_t rubies = Int32(*r);
    Int32(*r);
    const int64_t chips = Int64(*r);
    const int32_t quantity = Int32(*r);
    Int32(*r);
    if (i == 1 || i == 11 || i == 12) {
      EXPECT_EQ(rubies, 0) << "the card change and the two free characters are never sold";
      EXPECT_EQ(chips, 0);
      EXPECT_FALSE(ShopCatalogue::FindItem(i));
      continue;
    }
    if (i <= 5) {
      EXPECT_EQ(rubies, 0) << "game items cost chips";
      EXPECT_GT(chips, 0);
    } else {
      EXPECT_GT(rubies, 0) << "packs and characters cost rubies";
      EXPECT_EQ(chips, 0);
    }
    EXPECT_GT(quantity, 0);
    if (i >= 11) {
      EXPECT_EQ(quantity, 30) << "characters are sold for 30 days";
    }
  }
  uint8_t block52[52];
  ASSERT_TRUE(r->ReadBytes(block52, sizeof(block52)));

  const int32_t packs = Int32(*r);
  ASSERT_GE(packs, 1);
  ASSERT_LE(packs, 10);
  int32_t prices[10];
  int64_t chips[10], bonus[10];
  for (auto& v : prices) v = Int32(*r);
  for (auto& v : chips) v = Int64(*r);
  for (auto& v : bonus) v = Int64(*r);
  for (int i = 0; i < packs; ++i) {
    EXPECT_GT(prices[i], 0) << i;
    EXPECT_GT(chips[i], 0) << i;
    EXPECT_GE(bonus[i], 0) << i;
  }
  EXPECT_EQ(r->read_pos, r->PayloadLength()) << "the chip packs end the reply";

  size_t n = 0;
  const tsrv::TestCard* cards = tsrv::PaymentGateway::TestCards(&n);
  for (size_t i = 0; i < n; ++i) {
    const int ch = ShopCatalogue::ChannelByName(cards[i].channel);
    ASSERT_GE(ch, 0) << cards[i].name;
    EXPECT_NE(std::find(baht[ch].begin(), baht[ch].end(), cards[i].baht), baht[ch].end()) << cards[i].name;
  }
}

// Purchases one after another on the game server, each judged against the balances of
// the moment: the reply's balances are the database's, a refused purchase changes
// nothing, and the ledger accounts for every chip, ruby and item.
TEST(Shop, PurchasesAreJudgedAndAppliedAtomically) {
  // The first master login credits day 1 of the login calendar: the buyer then holds
  // 20 000 chips and 100 rubies.
  auto cfg = QuickConfig("shop_buy");
  cfg.start_chips = 20000 - tsrv::kDayBonusCalendar[0].chips;
  cfg.start_rubies = 100 - tsrv::kDayBonusCalendar[0].rubies;
  LiveServer live(cfg);
  ProtocolClient game;
  MasterAccount who;
  ASSERT_TRUE(EnterThroughMaster(live.master(), "buyer", game, &who));
  tsrv::Store db;
  ASSERT_TRUE(db.Open(cfg.db_path, 0, nullptr));
  {
    const auto start = db.FindByAccountId(who.account_id);
    ASSERT_TRUE(start);
    ASSERT_EQ(start->chips, 20000);
    ASSERT_EQ(start->rubies, 100);
  }
  const int64_t now = std::time(nullptr);

  struct Case {
    const char* what;
    int32_t sub, index;
    bool ok;
    int32_t rubies_after;
    int64_t chips_after;
  } cases[] = {
      {"a kick item for exactly the 20 000 chips held", 2, 3, true, 100, 0},
      {"an auto arrow for 5 000 chips with none left", 2, 0, false, 100, 0},
      {"chip pack 0: 10 rubies for 100 000 chips", 1, 0, true, 90, 100000},
      {"chip pack 5 costs 500 rubies", 1, 5, false, 90, 100000},
      {"chip pack past the last", 1, ShopCatalogue::ChipPackCount(), false, 90, 100000},
      {"chip pack -1", 1, -1, false, 90, 100000},
      {"the card change is not for sale", 2, 1, false, 90, 100000},
      {"item 23 does not exist", 2, 23, false, 90, 100000},
      {"item -1 does not exist", 2, -1, false, 90, 100000},
      {"emoticon pack 6 for 30 rubies", 2, 6, true, 60, 100000},
      {"emoticon pack 6 is owned already", 2, 6, false, 60, 100000},
      {"character 0 is every player's: not for sale", 2, 11, false, 60, 100000},
      {"character 2 for 50 rubies", 2, 13, true, 10, 100000},
      {"character 3 for 50 rubies with 10 left", 2, 14, false, 10, 100000},
      {"an auto arrow for 5 000 chips", 2, 0, true, 10, 95000},
  };
  int64_t ledger_rows = QueryNumber(cfg.db_path, "SELECT COUNT(*) FROM ledger");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto before = db.FindByAccountId(who.account_id);
    ASSERT_TRUE(before);
    const PurchaseReply r = Buy(game, c.sub, c.index);
    ASSERT_TRUE(r.arrived);
    EXPECT_EQ(r.sub, c.sub);
    EXPECT_EQ(r.ok != 0, c.ok);
    const auto after = db.FindByAccountId(who.account_id);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->rubies, c.rubies_after);
    EXPECT_EQ(after->chips, c.chips_after);
    if (!c.ok) {
      EXPECT_EQ(after->items, before->items) << "a refused purchase changes nothing";
      EXPECT_EQ(QueryNumber(cfg.db_path, "SELECT COUNT(*) FROM ledger"), ledger_rows);
      continue;
    }
    ++ledger_rows;
    EXPECT_EQ(QueryNumber(cfg.db_path, "SELECT COUNT(*) FROM ledger"), ledger_rows) << "one ledger row";
    EXPECT_EQ(r.rubies, after->rubies) << "the reply carries the balances stored";
    EXPECT_EQ(r.chips, after->chips);
    if (c.sub == 1) {
      const auto pack = ShopCatalogue::FindChipPack(c.index);
      EXPECT_EQ(r.granted, pack->chips + pack->bonus);
    } else {
      EXPECT_EQ(r.granted, 0);
      for (int i = 0; i < kItemCount; ++i) {
        const int32_t stored = IsCharacterItem(i)
                                   ? tsrv::CharacterDaysLeft(*after, i - kItemFirstCharacter, std::time(nullptr))
                                   : after->items[static_cast<size_t>(i)];
        EXPECT_EQ(r.items[i], stored) << "the reply carries the inventory stored: item " << i;
      }
    }
  }
  const auto end = db.FindByAccountId(who.account_id);
  EXPECT_EQ(end->items[3], 3) << "kick: 3 uses";
  EXPECT_EQ(end->items[0], 5) << "auto arrow: 5 uses";
  EXPECT_EQ(end->items[6], 1) << "the pack is owned";
  EXPECT_GE(end->character_since[2], now) << "character 2: bought now, owned 30 days from its stamp";
  EXPECT_LE(end->character_since[2], now + 60);
  EXPECT_EQ(end->items[13], 0) << "a character is no counted item";
  EXPECT_EQ(QueryNumber(cfg.db_path, "SELECT item_count FROM ledger WHERE reason = 'item 13'"), 30)
      << "the purchase's ledger row counts its days";
  EXPECT_EQ(db.TotalChips(), db.LedgerTotal());
  EXPECT_EQ(db.TotalRubies(), db.LedgerRubies());
  ExpectLedgerAgrees(cfg.db_path, who.user_number, "after the purchases");
}

// Rubies from a coupon pay for an item like any others: the coupon (175/14) and the
// purchase (175/2) travel on the one service request, each answered under its own
// sub-command, and the starting, day-bonus, coupon and purchase rows of the ledger add
// up to the balances.
TEST(Shop, CouponRubiesPayForAnItem) {
  constexpr int32_t kCouponRubies = 5;  // RUBY05, one of the coupons every database has
  const int32_t price = ShopCatalogue::FindItem(6)->rubies;
  auto cfg = QuickConfig("shop_coupon_rubies");
  cfg.start_rubies = price - kCouponRubies - tsrv::kDayBonusCalendar[0].rubies;
  LiveServer live(cfg);
  ProtocolClient game;
  MasterAccount who;
  ASSERT_TRUE(EnterThroughMaster(live.master(), "coupon-buyer", game, &who));

  const PurchaseReply short_of = Buy(game, 2, 6);
  ASSERT_TRUE(short_of.arrived);
  EXPECT_EQ(short_of.sub, 2);
  EXPECT_EQ(short_of.ok, 0) << "the rubies held fall short of the pack by the coupon's";

  Packet p(VX_PROTOCOL_SERVICE);
  p.WriteInt32(VX_SERVICE_COUPON);
  char code[16] = "ruby05";
  p.WriteBytes(code, sizeof(code));
  game.Send(p);
  auto r = game.RecvId(VX_PROTOCOL_SERVICE, 5000);
  ASSERT_TRUE(r);
  EXPECT_EQ(Int32(*r), VX_SERVICE_COUPON);
  ASSERT_EQ(Int32(*r), 1) << "the coupon is redeemed";
  char echo[16] = {};
  ASSERT_TRUE(r->ReadBytes(echo, sizeof(echo)));
  EXPECT_STREQ(echo, "RUBY05");
  EXPECT_EQ(Int32(*r), kCouponRubies);
  EXPECT_EQ(Int64(*r), 0);
  EXPECT_EQ(Int32(*r), price) << "the ruby balance after the coupon";

  const PurchaseReply bought = Buy(game, 2, 6);
  ASSERT_TRUE(bought.arrived);
  EXPECT_EQ(bought.sub, 2);
  ASSERT_EQ(bought.ok, 1);
  EXPECT_EQ(bought.rubies, 0);
  EXPECT_EQ(bought.items[6], 1);

  tsrv::Store db;
  ASSERT_TRUE(db.Open(cfg.db_path, 0, nullptr));
  EXPECT_EQ(db.FindByAccountId(who.account_id)->rubies, 0);
  EXPECT_EQ(db.TotalChips(), db.LedgerTotal());
  EXPECT_EQ(db.TotalRubies(), db.LedgerRubies());
  ExpectLedgerAgrees(cfg.db_path, who.user_number, "after the coupon and the purchase");
}

// The inventory a purchase of a counted item leaves: uses add up, a pack is owned once;
// characters are bought as days, never as a count.
TEST(Shop, InventoryRulesOfItemsAndPacks) {
  struct Case {
    const char* what;
    int index;
    int32_t before;
    bool ok;
    int64_t after;
  } cases[] = {
      {"auto arrow: 5 more uses", 0, 2, true, 7},
      {"a negative count counts as none", 0, -4, true, 5},
      {"uses past the 32-bit count", 5, INT32_MAX - 10, false, 0},
      {"a pack not owned", 6, 0, true, 1},
      {"a pack owned", 10, 1, false, 0},
      {"a pack owned twice over", 7, 2, false, 0},
      {"a character has no count", 13, 0, false, 0},
      {"the card change", 1, 0, false, 0},
      {"no such item", 23, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto n = ShopCatalogue::CountAfterPurchase(c.index, c.before);
    ASSERT_EQ(n.has_value(), c.ok);
    if (c.ok) {
      EXPECT_EQ(*n, c.after);
    }
  }
}

// A character's purchase adds its days by the rule of the server's grants and the gifts:
// from now when it is not owned, after the days left when it is; the inventory shows the
// whole days left, and the ledger row counts the days bought.
TEST(Shop, CharacterPurchasesAddDaysByTheOneRule) {
  constexpr int64_t kNow = 1700000000;
  constexpr int64_t kDay = 86400;
  const std::string db = TempDb("shop_character_days");
  tsrv::Store st;
  st.SetStartRubies(1000);
  ASSERT_TRUE(st.Open(db, 0, nullptr));
  const int64_t id = st.LoginDevice("character-buyer", "C")->id;
  auto buy = [&](int character, int64_t now) {
    tsrv::Purchase p;
    p.rubies_cost = 50;
    p.item_slot = kItemFirstCharacter + character;
    p.character_days = 30;
    p.now = now;
    p.reason = "item " + std::to_string(p.item_slot);
    return st.Buy(id, p, nullptr);
  };
  struct Case {
    const char* what;
    int character;
    int64_t now;
    bool ok;
    int64_t stamp_after;  // the character's time stamp
    int32_t days_left;    // at `now`
  } cases[] = {
      {"never owned: from now", 4, kNow, true, kNow, 30},
      {"owned 10 more days: 30 days after those", 4, kNow + 20 * kDay, true, kNow + 30 * kDay, 40},
      {"lapsed 20 days ago: from now", 4, kNow + 80 * kDay, true, kNow + 80 * kDay, 30},
      {"character 1 is every player's: no days to buy", 1, kNow, false, 0, 0},
      {"no such character", 12, kNow, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto before = st.FindById(id);
    const auto after = buy(c.character, c.now);
    ASSERT_EQ(after.has_value(), c.ok);
    if (!c.ok) {
      EXPECT_EQ(st.FindById(id)->rubies, before->rubies) << "a refused purchase changes nothing";
      continue;
    }
    EXPECT_EQ(after->rubies, before->rubies - 50);
    EXPECT_EQ(after->character_since[static_cast<size_t>(c.character)], c.stamp_after);
    EXPECT_EQ(tsrv::CharacterDaysLeft(*after, c.character, c.now), c.days_left);
    EXPECT_TRUE(st.SelectCharacter(id, c.character, c.now));
  }
  // A grant after the purchases follows the same rule: 30 more days after the days left.
  ASSERT_TRUE(st.GrantCharacterDays(id, 4, 30, kNow + 81 * kDay));
  EXPECT_EQ(st.FindById(id)->character_since[4], kNow + 110 * kDay);
  EXPECT_EQ(QueryNumber(db, "SELECT SUM(item_count) FROM ledger WHERE item = " +
                                std::to_string(kItemFirstCharacter + 4)),
            4 * 30)
      << "three purchases and a grant of 30 days each";
  EXPECT_EQ(st.TotalRubies(), st.LedgerRubies());
}

namespace {

// Runs `work` in a child process whose Store stops dead (SIGKILL) at `step`; true when
// the child died there.
template <class Work>
bool KilledAt(const std::string& db, const char* step, Work work) {
  const pid_t pid = fork();
  if (pid == 0) {
    tsrv::Store st;
    if (!st.Open(db, 0, nullptr)) _exit(2);
    st.SetStepHook([step](const char* at) {
      if (std::strcmp(at, step) == 0) raise(SIGKILL);
    });
    work(st);
    _exit(3);  // the step was never reached
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

}  // namespace

// A process killed between the steps of a purchase or a top-up credit: the database
// holds either all of it or none, and the next one goes through.
TEST(Shop, KilledBetweenTheStepsOfAPurchaseLeavesNothingHalfDone) {
  const std::string db = TempDb("shop_killed_steps");
  int64_t account = 0;
  {
    tsrv::Store st;
    st.SetStartRubies(500);
    ASSERT_TRUE(st.Open(db, 50000, nullptr));
    auto a = st.LoginDevice("killed", "K");
    ASSERT_TRUE(a);
    account = a->id;
    ASSERT_TRUE(st.AddTopUpOrder("order-1", account));
  }
  auto item_purchase = [account](tsrv::Store& st) {
    tsrv::Purchase buy;
    buy.chips_cost = 5000;
    buy.item_slot = 0;
    buy.item_count = [](int32_t before) { return std::optional<int32_t>(before + 5); };
    buy.reason = "item 0";
    st.Buy(account, buy, nullptr);
  };
  auto pack_purchase = [account](tsrv::Store& st) {
    tsrv::Purchase buy;
    buy.rubies_cost = 10;
    buy.chips_granted = 100000;
    buy.reason = "chip pack 0";
    st.Buy(account, buy, nullptr);
  };
  auto character_purchase = [account](tsrv::Store& st) {
    tsrv::Purchase buy;
    buy.rubies_cost = 50;
    buy.item_slot = kItemFirstCharacter + 4;
    buy.character_days = 30;
    buy.now = std::time(nullptr);
    buy.reason = "item 15";
    st.Buy(account, buy, nullptr);
  };
  auto top_up = [](tsrv::Store& st) { st.CreditTopUp("order-1", "zest-1", 345, "topup zest 300 THB"); };
  struct Case {
    const char* step;
    std::function<void(tsrv::Store&)> work;
  } cases[] = {
      {"balances written", item_purchase},
      {"item written", item_purchase},
      {"ledger written", item_purchase},
      {"balances written", pack_purchase},
      {"ledger written", pack_purchase},
      {"item written", character_purchase},
      {"ledger written", character_purchase},
      {"rubies written", top_up},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    ASSERT_TRUE(KilledAt(db, c.step, c.work)) << "the child did not stop at the step";
    tsrv::Store st;
    ASSERT_TRUE(st.Open(db, 0, nullptr));
    EXPECT_TRUE(st.IntegrityOk());
    auto a = st.FindById(account);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->chips, 50000) << "nothing of the purchase was kept";
    EXPECT_EQ(a->rubies, 500);
    EXPECT_EQ(a->items[0], 0);
    EXPECT_EQ(a->character_since[4], 0) << "no days of the character were kept";
    EXPECT_EQ(st.TotalChips(), st.LedgerTotal());
    EXPECT_EQ(st.TotalRubies(), st.LedgerRubies());
  }
  // Nothing was left locked or marked: the purchase and the card go through now.
  tsrv::Store st;
  ASSERT_TRUE(st.Open(db, 0, nullptr));
  tsrv::Purchase buy;
  buy.chips_cost = 5000;
  buy.item_slot = 0;
  buy.item_count = [](int32_t before) { return std::optional<int32_t>(before + 5); };
  buy.reason = "item 0";
  auto a = st.Buy(account, buy, nullptr);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->chips, 45000);
  EXPECT_EQ(a->items[0], 5);
  EXPECT_EQ(st.CreditTopUp("order-1", "zest-1", 345, "topup zest 300 THB"), tsrv::TopUpResult::kCredited);
  EXPECT_EQ(st.FindById(account)->rubies, 845);
  ExpectLedgerAgrees(db, account, "after the purchase and the credit");
}

// The real server, killed with SIGKILL while a player's purchases stream in: on the same
// file afterwards every purchase the player was told of is there, and the ledger agrees
// with the balances and the inventory.
TEST(Shop, ServerKilledMidPurchasesKeepsLedgerAndBalancesAgreeing) {
  const std::string db = TempDb("shop_killed_server");
  ServerProcess srv;
  ASSERT_TRUE(srv.Start({"--db", db, "--master-port", "0", "--game-port", "0", "--no-http", "--no-https",
                         "--start-rubies", "100000", "--start-chips", "0", "--log-level", "1"}));
  const std::string line = srv.WaitLine("tolvan-server: master", 10000);
  int master = 0, game_port = 0;
  ASSERT_EQ(std::sscanf(line.c_str(), "tolvan-server: master 127.0.0.1:%d, game 127.0.0.1:%d", &master, &game_port), 2)
      << line;
  ProtocolClient game;
  MasterAccount who;
  ASSERT_TRUE(EnterThroughMaster(master, "streaming-buyer", game, &who));
  // Chip packs and items for chips, sent without waiting for the answers.
  constexpr int kRequests = 400;
  for (int i = 0; i < kRequests; ++i) {
    Packet p(VX_PROTOCOL_SERVICE);
    p.WriteInt32(i % 3 == 0 ? 1 : 2);
    p.WriteInt32(i % 3 == 0 ? 0 : (i % 3 == 1 ? 0 : 5));
    game.Send(p);
  }
  int confirmed = 0;
  while (confirmed < 40) {
    auto r = game.RecvId(VX_PROTOCOL_SERVICE, 5000);
    ASSERT_TRUE(r);
    int32_t sub = 0, ok = 0;
    r->ReadInt32(&sub);
    r->ReadInt32(&ok);
    if (ok) ++confirmed;
  }
  srv.Signal(SIGKILL);
  srv.Stop();

  tsrv::Store st;
  ASSERT_TRUE(st.Open(db, 0, nullptr));
  EXPECT_TRUE(st.IntegrityOk());
  const std::string a = std::to_string(who.user_number);
  EXPECT_GE(QueryNumber(db, "SELECT COUNT(*) FROM ledger WHERE account = " + a), 1 + confirmed)
      << "every purchase answered was committed first";
  EXPECT_EQ(st.TotalChips(), st.LedgerTotal());
  EXPECT_EQ(st.TotalRubies(), st.LedgerRubies());
  ExpectLedgerAgrees(db, who.user_number, "after the kill");
}
