// The shop scenes: which offers each page lists from the catalogue, the balance rule a
// buy tap passes (64-bit chips), the bonus multiplier, the top-up form's checks and the
// gateway's reason codes as messages, and the purchase popup's one pending request.
#include <climits>
#include <thread>

#include "app/GameAfterFrame.h"
#include "framework/StringUtil.h"
#include "net/messages/VXProtocolTable.h"
#include "scenes/VXSItem_shop.h"
#include "scenes/VXScene_item_buy.h"
#include "scenes/VXScene_shop.h"
#include "scenes/VXScene_table_shop.h"
#include "ui/GLInputText.h"
#include "unit/scenes/SceneTestSupport.h"

namespace scene_test {
namespace {

// The catalogue holds three chip packs, items 0 and 2 to 10 and 13 to 22, and card channels 0, 2
// and 3 with 2, 1 and 4 rows. Records left default (items 1, 11 and 12) are not on sale and drop
// out of every page.
VXShopCatalogue SampleCatalogue() {
  VXShopCatalogue c;
  c.chip_pack_count = 3;
  c.chip_packs[0] = {10, 100000, 0};
  c.chip_packs[1] = {30, 300000, 15000};
  c.chip_packs[2] = {50, 500000, 50000};
  c.item_count = 23;
  for (int i : {0, 2, 3, 4, 5}) c.items[i] = {0, 5000 + i, 5};
  for (int i = 6; i <= 10; ++i) c.items[i] = {30, 0, 1};
  for (int i = 13; i <= 22; ++i) c.items[i] = {50, 0, 30};  // 1, 11 and 12 not for sale
  c.cards[0].count = 2;
  c.cards[0].baht[0] = 50, c.cards[0].rubies[0] = 50;
  c.cards[0].baht[1] = 90, c.cards[0].rubies[1] = 90, c.cards[0].bonus[1] = 5;
  c.cards[2].count = 1;
  c.cards[3].count = 4;
  return c;
}

// Reduces offers to their catalogue indexes so that a page can be compared with a plain list.
std::vector<int> Indices(const std::vector<VXShopOffer>& offers) {
  std::vector<int> out;
  for (const auto& o : offers) out.push_back(o.index);
  return out;
}

TEST(ShopOffers, EachPageListsItsRecordsInOrderLeavingOutWhatIsNotSold) {
  const VXShopCatalogue c = SampleCatalogue();
  // Page 1 lists the packs, page 2 the chip items with 5 moved first, page 3 records 13 to 22 and
  // page 4 records 6 to 10. The popular table equals page 2, and the all table has 15 offers.
  EXPECT_EQ(Indices(OffersOfPage(c, 1)), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(Indices(OffersOfPage(c, 2)), (std::vector<int>{5, 0, 2, 3, 4}));
  EXPECT_EQ(Indices(OffersOfPage(c, 3)), (std::vector<int>{13, 14, 15, 16, 17, 18, 19, 20, 21, 22}));
  EXPECT_EQ(Indices(OffersOfPage(c, 4)), (std::vector<int>{6, 7, 8, 9, 10}));
  EXPECT_EQ(Indices(OffersOfPage(c, kTablePopular)), (std::vector<int>{5, 0, 2, 3, 4}));
  EXPECT_EQ(OffersOfPage(c, kTableAll).size(), 15u);
  const auto packs = OffersOfPage(c, 1);
  // A pack's quantity is -1 and its bonus is the record's third value, so pack 1 has 15000. An
  // empty catalogue gives an empty page.
  EXPECT_EQ(packs[1].kind, VXShopOffer::kChipPack);
  EXPECT_EQ(packs[1].quantity, -1);
  EXPECT_EQ(packs[1].bonus, 15000);
  EXPECT_TRUE(OffersOfPage(VXShopCatalogue(), 2).empty());
}

TEST(ShopOffers, BalancesAreComparedInSixtyFourBits) {
  VXShopOffer item;  // a game item sold for chips
  item.kind = VXShopOffer::kItem;
  item.index = 3;
  item.chips = 5000000000LL;
  VXShopOffer pack;
  pack.kind = VXShopOffer::kChipPack;
  pack.index = 0;
  pack.ruby_price = 30;
  pack.chips = 5000000000LL;  // chips granted: never compared with the balance
  VXShopOffer character;
  character.index = 13;
  character.ruby_price = 50;
  struct Case {
    const VXShopOffer* offer;
    int64_t chips;
    int32_t rubies;
    int want;
  } cases[] = {
      {&item, 5000000000LL, 0, 0},  {&item, 4999999999LL, 0, 86}, {&item, 705032704LL, 100, 86},  // low word alone
      {&pack, 0, 30, 0},            {&pack, 0, 29, 133},           {&character, 0, 50, 0},
      {&character, 9000000000LL, 49, 133},
  };
  // Chip shortfalls give 86 and ruby shortfalls 133; a balance equal to the price passes.
  // 705032704 is 5000000000 minus 2^32, the price's low word, so a 32-bit compare would pass where
  // the 64-bit one refuses. A character is judged on rubies alone, even with 9000000000 chips.
  for (const Case& k : cases)
    EXPECT_EQ(CheckBalances(*k.offer, k.chips, k.rubies), k.want) << k.offer->index << " " << k.chips;
}

TEST(ShopOffers, BonusMultiplier) {
  struct Case {
    int64_t base, bonus;
    const char* text;
  } cases[] = {{100, 15, "x 1.15"}, {100, 3, "x 1.03"}, {100, 100, "x 2"}, {100, 0, ""},
               {0, 10, ""},         {300000, 15000, "x 1.05"}, {3000000000LL, 3000000000LL, "x 2"},
               // Catalogue amounts near the int64 limit: no overflow, exact where it fits.
               {INT64_MAX, INT64_MAX, "x 2"}, {INT64_MAX / 2, INT64_MAX / 4, "x 1.49"},
               {1, 7311004656803512320LL, ""}, {1, INT64_MAX, ""}};
  // The text is "x " plus 1 + bonus/base to two decimals, cut rather than rounded and without
  // trailing zeros. For example, 300000 and 15000 give 1.05, and INT64_MAX/2 with INT64_MAX/4
  // gives 1.4999…, shown as 1.49. No bonus or no base gives "", as do both huge bonuses over a
  // base of 1.
  for (const Case& k : cases) EXPECT_EQ(BonusMultiplier(k.base, k.bonus), k.text) << k.base << "+" << k.bonus;
  // IconFrame steps at 100 and 1600: 100 is frame 0, 101 frame 1, 1600 frame 4 and 1601 frame 5.
  EXPECT_EQ(VXSItem_shop_mol::IconFrame(100), 0);
  EXPECT_EQ(VXSItem_shop_mol::IconFrame(101), 1);
  EXPECT_EQ(VXSItem_shop_mol::IconFrame(1600), 4);
  EXPECT_EQ(VXSItem_shop_mol::IconFrame(1601), 5);
}

TEST(ShopTopUp, TheFormWantsMoreThanFiveCharactersPerField) {
  struct Case {
    bool two;
    const char* serial;
    const char* code;
    int want;
  } cases[] = {
      {false, "", "12345", 11},      {false, "", "123456", 0},        {false, "", "", 11},
      {true, "ZS0001", "12345", 12}, {true, "ZS000", "123456", 12},   {true, "ZS0001", "123456", 0},
      {false, "", "กขคงจ", 11},      {false, "", "1111&2222+3333", 0},
  };
  // With one field the code needs at least six characters, else 11; with two, both fields need
  // six, else 12. Characters are counted, not bytes: five Thai letters take fifteen UTF-8 bytes
  // yet fail. Punctuation is accepted.
  for (const Case& k : cases)
    EXPECT_EQ(VXScene_shop::CheckTopUpFields(k.two, k.serial, k.code), k.want) << k.serial << "/" << k.code;
}

TEST(ShopTopUp, ReasonCodesBecomeTheirMessages) {
  InitLanguageMessages(kLanguageEditionThai);
  const std::string heading = LangMessage(7);
  // Codes 100 to 109 map to messages 13 to 22 (code - 87), under heading message 7 and a blank
  // line. Other codes give the heading alone, and of these cases only -1 appends its non-empty
  // detail.
  for (int code = 100; code <= 109; ++code)
    EXPECT_EQ(VXScene_shop::TopUpFailureText(code, ""), heading + "\n\n" + LangMessage(code - 87)) << code;
  EXPECT_EQ(VXScene_shop::TopUpFailureText(99, "ignored"), heading);
  EXPECT_EQ(VXScene_shop::TopUpFailureText(110, ""), heading);
  EXPECT_EQ(VXScene_shop::TopUpFailureText(-1, ""), heading);
  EXPECT_EQ(VXScene_shop::TopUpFailureText(-1, "SSL peer certificate was not OK"),
            heading + "\n\nSSL peer certificate was not OK");
}

class ShopSceneTest : public SceneFixture {
 protected:
  // Every ShopSceneTest shares the sample catalogue and a wallet of 100 rubies and 20000 chips.
  // The scene hooks are recorded so that hide requests can be checked.
  void SetUp() override {
    SceneFixture::SetUp();
    GameHooks h = logic->Hooks();
    h.scenes = &scenes;
    logic->SetHooks(h);
    data->m_catalogue = SampleCatalogue();
    data->SetUser32(kUserRuby, 100);
    data->SetUser64(kUserChips, 20000);
  }
  void Login() {
    sessions[0]->connected = true;
    sessions[0]->logged_in = true;
  }
  // Creates the scene, shows it on `page` and steps 300 ms past the 250 ms fade-in, so the scene
  // takes taps.
  template <class Scene>
  void Open(Scene& s, int id, int page) {
    ASSERT_EQ(s.Create(id, 0), 1);
    s.Show(1, page);
    Advance(300);
    s.Update();
  }
  static void Tap(GameScene& s, int x, int y) {
    s.OnTouchDown(0, x, y);
    s.OnTouchUp(0, x, y);
  }
  // Taps one pixel inside the top-left corner so that the tap lands on this button.
  static void Click(GameScene& s, GLButtonImage* b) { Tap(s, b->m_left + 1, b->m_top + 1); }
  // Builds a service reply: sub-command, result 1, offer index, an int64 300000, then the new ruby
  // and chip balances.
  static Packet Bought(int32_t sub, int32_t index, int32_t rubies, int64_t chips) {
    Packet p(VX_PROTOCOL_SERVICE);
    p.WriteInt32(sub);
    p.WriteInt32(1);
    p.WriteInt32(index);
    p.WriteInt64(300000);
    p.WriteInt32(rubies);
    p.WriteInt64(chips);
    return p;
  }
  SceneRecorder scenes;
};

TEST_F(ShopSceneTest, PageZeroOpensTheFirstCardChannelWithItsForm) {
  VXScene_shop shop;
  Open(shop, kSceneShop, 0);
  // Page 0 opens page 5, the first card channel. Its list shows the two rows of cards[0], the form
  // has the PIN field alone at top 133, and the top-up button is shown.
  EXPECT_EQ(shop.Page(), 5);
  EXPECT_EQ(shop.ListOf(VXScene_shop::kPage + 5)->RowCount(), 2);
  EXPECT_EQ(shop.ListOf(VXScene_shop::kPage + 5)->m_hidden, 0);
  EXPECT_EQ(shop.ListOf(VXScene_shop::kPage + 1)->m_hidden, 1);
  EXPECT_EQ(shop.SelectedTab(), 0);
  EXPECT_EQ(shop.InputOf(VXScene_shop::kSerial)->m_hidden, 1);
  EXPECT_EQ(shop.InputOf(VXScene_shop::kCode)->m_hidden, 0);
  EXPECT_EQ(shop.InputOf(VXScene_shop::kCode)->GetRect().top, 133);
  EXPECT_EQ(shop.ButtonOf(VXScene_shop::kTopup)->m_hidden, 0);

  shop.SetIndex(7);  // 12call: a 16-character PIN
  EXPECT_EQ(shop.InputOf(VXScene_shop::kCode)->CharLimit(), VXScene_shop::kCodeChars12Call);
  shop.SetIndex(8);  // zest: serial and PIN
  EXPECT_EQ(shop.InputOf(VXScene_shop::kSerial)->m_hidden, 0);
  // With the serial field shown, the PIN field moves down to top 169, and the list of page kPage +
  // 8 shows four rows.
  EXPECT_EQ(shop.InputOf(VXScene_shop::kCode)->GetRect().top, 169);
  EXPECT_EQ(shop.InputOf(VXScene_shop::kCode)->CharLimit(), VXScene_shop::kCodeChars);
  EXPECT_EQ(shop.ListOf(VXScene_shop::kPage + 8)->RowCount(), 4);

  // A tab click leaves the card pages: page 1 lists the three packs and hides the form and the
  // top-up button. SetIndex(-1) leaves the page as it was.
  Click(shop, shop.ButtonOf(VXScene_shop::kTab + 1));
  EXPECT_EQ(shop.Page(), 1);
  EXPECT_EQ(shop.SelectedTab(), 1);
  EXPECT_EQ(shop.ListOf(VXScene_shop::kPage + 1)->RowCount(), 3);
  EXPECT_EQ(shop.InputOf(VXScene_shop::kCode)->m_hidden, 1);
  EXPECT_EQ(shop.ButtonOf(VXScene_shop::kTopup)->m_hidden, 1);
  shop.SetIndex(-1);
  EXPECT_EQ(shop.Page(), 1);
}

TEST_F(ShopSceneTest, TopUpWithoutAGameConnectionSaysSoAndSendsNothing) {
  VXScene_shop shop;
  Open(shop, kSceneShop, 0);
  shop.InputOf(VXScene_shop::kCode)->SetText("11112222333344");
  Click(shop, shop.ButtonOf(VXScene_shop::kTopup));
  ASSERT_EQ(notices.boxes.size(), 1u);
  // Without a connection the tap shows message 6 and sends nothing.
  EXPECT_EQ(notices.boxes[0].text, LangMessage(6));
  EXPECT_TRUE(sessions[0]->sent.empty());

  Login();
  shop.InputOf(VXScene_shop::kCode)->SetText("12345");
  Advance(600);
  Click(shop, shop.ButtonOf(VXScene_shop::kTopup));
  ASSERT_EQ(notices.boxes.size(), 2u);
  // Once logged in, a five-character PIN fails the form check with message 11; the earlier 600 ms
  // step lets this tap count as a new click.
  EXPECT_EQ(notices.boxes[1].text, LangMessage(11));
  EXPECT_TRUE(sessions[0]->sent.empty());
}

// The top-up's two waits (the verify record, then the gateway) run on a runner worker
// with the loading overlay up; their answers are handled on the main thread.
class ShopTopUpTest : public ShopSceneTest {
 protected:
  void SetUp() override {
    // Jobs are held and the overlay recorded so that the test decides when the worker runs.
    // Handlers left queued after the frame by other tests are cleared, and the session is logged
    // in.
    ShopSceneTest::SetUp();
    GameHooks h = logic->Hooks();
    h.workers = &workers;
    h.splash = &splash;
    logic->SetHooks(h);
    GameAfterFrame::Clear();
    Login();
  }
  void TearDown() override {
    GameAfterFrame::Clear();
    ShopSceneTest::TearDown();
  }
  // The server's answer to 173: result 1 and a record naming `gateway`.
  static Packet VerifyRecord(const char* gateway) {
    Packet p(VX_PROTOCOL_BILLING);
    p.WriteInt32(1);
    p.WriteInt32(0);
    p.WriteFixedText("TV0001", 255);
    p.WriteFixedText("tolvan-local", 255);
    p.WriteFixedText(gateway, 255);
    p.WriteFixedText("TOLVAN", 12);
    p.WriteFixedText("7", 24);
    p.WriteFixedText("https://127.0.0.1:1/payment/back", 255);
    p.WriteFixedText("signature", 52);
    // read_pos is reset so that the record is read back from its start when the fake session
    // returns it.
    p.read_pos = 0;
    return p;
  }
  HeldWorkers workers;
  SplashRecorder splash;
};

TEST_F(ShopTopUpTest, ARefusedVerifyRecordShowsTheExceptionCode) {
  VXScene_shop shop;
  Open(shop, kSceneShop, 0);
  EXPECT_EQ(shop.InputOf(VXScene_shop::kCode)->m_password, 1) << "the PIN shows asterisks";
  shop.InputOf(VXScene_shop::kCode)->SetText("11112222333344");
  sessions[0]->wait_ok = true;  // the fake's reply buffer holds no record: result 0
  Click(shop, shop.ButtonOf(VXScene_shop::kTopup));
  // The tap only queues a job and raises the overlay; the billing request with its 16 payload
  // bytes goes out when the worker runs.
  EXPECT_TRUE(sessions[0]->sent.empty()) << "nothing is waited for on the main thread";
  ASSERT_EQ(workers.jobs.size(), 1u);
  ASSERT_EQ(splash.shown.size(), 1u);
  workers.RunOnWorker();
  ASSERT_EQ(sessions[0]->sent.size(), 1u);
  const Packet& p = sessions[0]->sent[0];
  EXPECT_EQ(p.id, VX_PROTOCOL_BILLING);
  EXPECT_EQ(p.PayloadLength(), 16u);
  EXPECT_TRUE(notices.boxes.empty()) << "the answer waits for the main thread";
  // The worker's result is queued for the main thread. GameAfterFrame::Run runs that one handler,
  // which takes the overlay down and shows message 49 formatted with 14.
  EXPECT_EQ(GameAfterFrame::Run(), 1u);
  EXPECT_EQ(splash.hidden, 1);
  ASSERT_EQ(notices.boxes.size(), 1u);
  EXPECT_EQ(notices.boxes[0].text, FormatString(LangMessage(49), 14));
  EXPECT_STREQ(shop.InputOf(VXScene_shop::kCode)->GetText(), "11112222333344");  // kept for another try
  EXPECT_TRUE(workers.jobs.empty()) << "no gateway call without a record";
}

TEST_F(ShopTopUpTest, TheGatewayIsCalledOnAWorkerAndOneTopUpIsOutAtATime) {
  VXScene_shop shop;
  Open(shop, kSceneShop, 0);
  shop.InputOf(VXScene_shop::kCode)->SetText("11112222333344");
  // A gateway address the client refuses at once (plain http off the loopback): the
  // call fails without any network.
  sessions[0]->reply = VerifyRecord("http://pay.example.com/payment/verify");
  // On the worker the verify request goes out; its handler, run after the frame, queues the
  // gateway call under a second overlay whose time-out is kGatewayOverlayMs.
  Click(shop, shop.ButtonOf(VXScene_shop::kTopup));
  workers.RunOnWorker();
  EXPECT_EQ(GameAfterFrame::Run(), 1u);
  // The record came: the gateway call is queued, the overlay up again, no box yet.
  ASSERT_EQ(workers.jobs.size(), 1u);
  ASSERT_EQ(splash.shown.size(), 2u);
  EXPECT_EQ(splash.shown[1], VXScene_shop::kGatewayOverlayMs);
  EXPECT_TRUE(notices.boxes.empty());
  // Another tap meanwhile sends nothing.
  Advance(600);
  // While the top-up is out, another tap sends no second verify request and queues no job.
  Click(shop, shop.ButtonOf(VXScene_shop::kTopup));
  EXPECT_EQ(sessions[0]->sent.size(), 1u);
  EXPECT_EQ(workers.jobs.size(), 1u);

  // The gateway call fails without network. Its box, which starts with heading message 7, appears
  // only when the main thread runs the handler, and the PIN is kept.
  workers.RunOnWorker();
  EXPECT_TRUE(notices.boxes.empty()) << "the answer waits for the main thread";
  EXPECT_EQ(GameAfterFrame::Run(), 1u);
  EXPECT_EQ(splash.hidden, 2);
  ASSERT_EQ(notices.boxes.size(), 1u);
  EXPECT_EQ(notices.boxes[0].text.rfind(LangMessage(7), 0), 0u) << notices.boxes[0].text;
  EXPECT_STREQ(shop.InputOf(VXScene_shop::kCode)->GetText(), "11112222333344");  // kept for another try

  // Free again: the next tap asks for a new record.
  Advance(600);
  // With nothing pending, the next tap queues a new verify job.
  Click(shop, shop.ButtonOf(VXScene_shop::kTopup));
  EXPECT_EQ(workers.jobs.size(), 1u);
}

// An offer reaches the popup as its subject: shown with it when the balances allow the
// purchase, an error box and no popup when they do not.
TEST_F(ShopSceneTest, TheShopHandsTheOfferToThePopupWhichChecksTheBalancesFirst) {
  Login();
  VXScene_item_buy popup;
  ASSERT_EQ(popup.Create(kSceneItemBuy, 0), 1);
  VXShopOffer pack = OffersOfPage(data->m_catalogue, 1)[1];
  // One ruby short of pack 1's price, the popup refuses the subject with box 133 and stays hidden.
  // At the price it shows with that offer and raises no new box.
  data->SetUser32(kUserRuby, pack.ruby_price - 1);
  popup.TakeSubject(std::any(pack), true, 0);
  EXPECT_FALSE(popup.IsShow()) << "too few rubies: no popup";
  ASSERT_EQ(notices.boxes.size(), 1u);
  EXPECT_EQ(notices.boxes[0].text, LangMessage(133));
  data->SetUser32(kUserRuby, pack.ruby_price);
  popup.TakeSubject(std::any(pack), true, 0);
  EXPECT_TRUE(popup.IsShow());
  EXPECT_EQ(popup.CurrentOffer().index, pack.index);
  EXPECT_EQ(notices.boxes.size(), 1u);
  // Anything but an offer is refused.
  popup.Show(0, 0);
  Advance(300);
  popup.Update();
  // Hidden after its fade-out, the popup ignores a subject that is not a VXShopOffer.
  popup.TakeSubject(std::any(42), true, 0);
  EXPECT_FALSE(popup.IsShow());
}

TEST_F(ShopSceneTest, TwoTapsOnBuyWhileOnePurchaseIsPendingSendOneRequest) {
  Login();
  VXScene_item_buy popup;
  Open(popup, kSceneItemBuy, 0);
  VXShopOffer pack = OffersOfPage(data->m_catalogue, 1)[1];
  popup.SetOffer(pack);
  Click(popup, popup.ButtonOf(VXScene_item_buy::kBuy));
  Advance(600);
  // This second tap comes 600 ms later, past the click interval, so only the pending purchase
  // stops it. One request leaves, carrying the buy-chips sub-command and index 1.
  Click(popup, popup.ButtonOf(VXScene_item_buy::kBuy));
  ASSERT_EQ(sessions[0]->sent.size(), 1u);
  EXPECT_TRUE(popup.PurchasePending());
  Packet& p = sessions[0]->sent[0];
  p.read_pos = 0;
  int32_t sub = 0, index = 0;
  p.ReadInt32(&sub);
  p.ReadInt32(&index);
  EXPECT_EQ(sub, VX_SERVICE_BUY_CHIPS);
  EXPECT_EQ(index, 1);

  // The reply reaches the central dispatch: balances stored, the banner shown, the
  // popup closed; the next purchase may go.
  Packet reply = Bought(VX_SERVICE_BUY_CHIPS, 1, 70, 320000);
  // Answering through the session runs the central dispatch. The balances become 70 rubies and
  // 320000 chips, a banner shows, Hide(15) reaches the scene hooks and the pending flag clears.
  sessions[0]->Answer(reply);
  EXPECT_FALSE(popup.PurchasePending());
  EXPECT_EQ(data->Rubies(), 70);
  EXPECT_EQ(data->Chips(), 320000);
  ASSERT_EQ(notices.banners.size(), 1u);
  EXPECT_TRUE(scenes.Has("Hide(15)"));
  Advance(600);
  Click(popup, popup.ButtonOf(VXScene_item_buy::kBuy));
  EXPECT_EQ(sessions[0]->sent.size(), 2u);
}

TEST_F(ShopSceneTest, APurchaseWithoutAnswerFreesTheButtonAfterItsTimeOut) {
  Login();
  VXScene_item_buy popup;
  Open(popup, kSceneItemBuy, 0);
  VXShopOffer item = OffersOfPage(data->m_catalogue, 2)[0];  // item 5, for chips
  popup.SetOffer(item);
  Click(popup, popup.ButtonOf(VXScene_item_buy::kBuy));
  ASSERT_EQ(sessions[0]->sent.size(), 1u);
  // 15001 ms without an answer passes the time-out. The next Update clears the pending flag and
  // shows message 6, after which the button sends again.
  Advance(15001);
  popup.Update();
  EXPECT_FALSE(popup.PurchasePending());
  ASSERT_EQ(notices.boxes.size(), 1u);
  EXPECT_EQ(notices.boxes[0].text, LangMessage(6));
  Click(popup, popup.ButtonOf(VXScene_item_buy::kBuy));
  EXPECT_EQ(sessions[0]->sent.size(), 2u);
}

TEST_F(ShopSceneTest, TheTableShopListsItsTwoPages) {
  VXScene_table_shop shop;
  Open(shop, kSceneTableShop, 0);
  // The first page of the table shop has five rows, and the all tab lists fifteen.
  EXPECT_EQ(shop.ListOf(VXScene_table_shop::kRows)->RowCount(), 5);
  Click(shop, shop.ButtonOf(VXScene_table_shop::kAll));
  EXPECT_EQ(shop.Page(), 1);
  EXPECT_EQ(shop.ListOf(VXScene_table_shop::kRows)->RowCount(), 15);
}

}  // namespace
}  // namespace scene_test
