// The card top-up: 173's verify record naming the server's own HTTPS gateway, the
// gateway's checks (signature, order, channel, card, each test card taken once) with its
// reason codes, the credit pushed to the player, TLS with the server's own CA, and no
// card data in the server's trace.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "LiveServer.h"
#include "PaymentGateway.h"
#include "ProtocolClient.h"
#include "ServerProcess.h"
#include "Session.h"
#include "ShopSession.h"
#include "Store.h"
#include "TlsCertificates.h"
#include "net/messages/VXType_user_info.h"

namespace fs = std::filesystem;

namespace {

// The certificate files a server keeps beside its database, removed with the test.
class CertFiles {
 public:
  explicit CertFiles(const std::string& db) : base_(tsrv::TlsCertificates::BaseForDatabase(db)) { Remove(); }
  ~CertFiles() { Remove(); }
  void Remove() {
    for (const char* end : {"-ca.pem", "-ca-key.pem", "-tls.pem", "-tls-key.pem", "-tls.lock"}) fs::remove(base_ + end);
  }
  std::string ca() const { return base_ + "-ca.pem"; }

 private:
  std::string base_;
};

tsrv::ServerConfig GatewayConfig(const char* name) {
  auto cfg = QuickConfig(name);
  cfg.https_port = 0;
  return cfg;
}

int32_t RubiesInBlock(const Packet& p) {
  int32_t v = 0;
  std::memcpy(&v, p.payload + kUserRuby, 4);
  return v;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// 173 answers a logged-in player with a new order's signed record whose gateway is this
// server's HTTPS side; another sub-command, or a server without that side, gets result 0.
TEST(ShopGateway, VerifyRecordNamesTheServersOwnGateway) {
  auto cfg = GatewayConfig("gw_record");
  CertFiles files(cfg.db_path);
  LiveServer live(cfg);
  ASSERT_GT(live.server().https_port(), 0);
  ProtocolClient game;
  MasterAccount who;
  ASSERT_TRUE(EnterThroughMaster(live.master(), "record", game, &who));

  const VerifyFields a = RequestVerify(game);
  const VerifyFields b = RequestVerify(game);
  ASSERT_EQ(a.result, 1) << "-2: the reply is not the 1108-byte record after two int32";
  EXPECT_EQ(a.url, "https://127.0.0.1:" + std::to_string(live.server().https_port()) + "/payment/verify");
  EXPECT_EQ(a.merchant_id, "tolvan-local");
  EXPECT_EQ(a.game_id, "TOLVAN");
  EXPECT_EQ(a.cus_id, std::to_string(who.user_number));
  EXPECT_FALSE(a.mref_id.empty());
  EXPECT_NE(a.mref_id, b.mref_id) << "every request is a new order";
  EXPECT_NE(a.signature, b.signature);
  EXPECT_FALSE(a.back_url.empty());
  ASSERT_FALSE(a.signature.empty());
  EXPECT_LT(a.signature.size(), 52u);
  EXPECT_EQ(a.signature.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
            std::string::npos)
      << "nothing in the signature needs escaping";
  EXPECT_EQ(RequestVerify(game, 4).result, 0);

  auto off = QuickConfig("gw_record_off");
  LiveServer without(off);
  ProtocolClient g2;
  ASSERT_TRUE(EnterThroughMaster(without.master(), "record-off", g2, &who));
  EXPECT_EQ(RequestVerify(g2).result, 0) << "no HTTPS side, no order";
}

// The gateway judges each verify form: the signature covers the merchant, order, game,
// customer and back address; the card must be one of the test cards of that channel and
// is taken once; a paid order is not paid again. A refusal changes no balance; a credit
// is one transaction with its ledger row and reaches the player's connection as 152.
TEST(ShopGateway, ChecksTheSignatureTheOrderAndTheCardOnce) {
  auto cfg = GatewayConfig("gw_checks");
  CertFiles files(cfg.db_path);
  LiveServer live(cfg);
  const std::string ca = live.server().ca_file();
  ProtocolClient game;
  MasterAccount who;
  ASSERT_TRUE(EnterThroughMaster(live.master(), "topper", game, &who));
  tsrv::Store db;
  ASSERT_TRUE(db.Open(cfg.db_path, 0, nullptr));
  auto rubies = [&] { return db.FindByAccountId(who.account_id)->rubies; };

  using Form = std::vector<std::pair<std::string, std::string>>;
  auto set = [](Form& f, const std::string& key, const std::string& value) {
    for (auto& [k, v] : f)
      if (k == key) v = value;
  };
  struct Case {
    const char* what;
    const char* channel;
    const char* serial;
    const char* pin;
    std::function<void(Form&)> change;
    int reason;
  } refusals[] = {
      {"signature altered", "zest", "ZS0000000001", "4444&5555+66",
       [](Form& f) {
         for (auto& [k, v] : f)
           if (k == "signature") v[0] = v[0] == 'A' ? 'B' : 'A';
       },
       103},
      {"another customer under this order's signature", "zest", "ZS0000000001", "4444&5555+66",
       [&](Form& f) { set(f, "cus_id", "999999"); }, 103},
      {"another back address under this order's signature", "zest", "ZS0000000001", "4444&5555+66",
       [&](Form& f) { set(f, "back_url", "https://example.com/"); }, 103},
      {"another merchant", "zest", "ZS0000000001", "4444&5555+66", [&](Form& f) { set(f, "merchantid", "other"); },
       104},
      {"another game", "zest", "ZS0000000001", "4444&5555+66", [&](Form& f) { set(f, "gameid", "OTHER"); }, 106},
      {"not a verify command", "zest", "ZS0000000001", "4444&5555+66",
       [&](Form& f) { set(f, "r", "command/refund"); }, 105},
      {"no PIN field", "zest", "ZS0000000001", "4444&5555+66",
       [](Form& f) { f.pop_back(); }, 105},
      {"the order given twice", "zest", "ZS0000000001", "4444&5555+66",
       [](Form& f) { f.push_back({"mref_id", "TV0"}); }, 105},
      // A repeated field is refused even when both copies agree and the card is good.
      {"the PIN given twice with the same value", "zest", "ZS0000000001", "4444&5555+66",
       [](Form& f) { f.push_back(f.back()); }, 105},
      {"the order given twice with the same value", "zest", "ZS0000000001", "4444&5555+66",
       [](Form& f) { f.insert(f.begin() + 2, f[2]); }, 105},
      {"an empty PIN", "zest", "ZS0000000001", "", nullptr, 105},
      {"unknown channel", "visa", "ZS0000000001", "4444&5555+66", nullptr, 108},
      {"unknown serial", "zest", "ZS9999999999", "4444&5555+66", nullptr, 107},
      {"the serial of another channel", "molpoint", "ZS0000000001", "4444&5555+66", nullptr, 107},
      {"the right serial with a wrong PIN", "zest", "ZS0000000001", "4444&5555+67", nullptr, 100},
      {"a one-field channel's unknown PIN", "truemoney", "", "99998888777766", nullptr, 100},
      {"the PIN cut at its '&'", "zest", "ZS0000000001", "4444", nullptr, 100},
  };
  for (const Case& c : refusals) {
    SCOPED_TRACE(c.what);
    const VerifyFields v = RequestVerify(game);
    ASSERT_EQ(v.result, 1);
    Form form = TopUpForm(v, c.channel, c.serial, c.pin);
    if (c.change) c.change(form);
    EXPECT_EQ(PostTopUp(v.url, ca, FormBody(form)), c.reason);
    EXPECT_EQ(rubies(), 0) << "a refusal credits nothing";
  }

  // The PIN holding '&' and '+' reaches the gateway exactly when the form encodes it.
  VerifyFields v = RequestVerify(game);
  EXPECT_EQ(PostTopUp(v.url, ca, FormBody(TopUpForm(v, "zest", "ZS0000000001", "4444&5555+66"))), 0);
  EXPECT_EQ(rubies(), 345) << "300 THB: 300 rubies and 45 bonus";
  std::unique_ptr<Packet> update = game.RecvId(VX_PROTOCOL_ACCOUNT_UPDATE, 5000);
  ASSERT_TRUE(update) << "the player is told the new balance";
  EXPECT_EQ(RubiesInBlock(*update), 345);
  EXPECT_EQ(db.TotalRubies(), db.LedgerRubies());
  EXPECT_EQ(db.TotalChips(), db.LedgerTotal());

  // The same card on a new order: used. The paid order with another card: not again.
  VerifyFields again = RequestVerify(game);
  EXPECT_EQ(PostTopUp(again.url, ca, FormBody(TopUpForm(again, "zest", "ZS0000000001", "4444&5555+66"))), 101);
  EXPECT_EQ(PostTopUp(v.url, ca, FormBody(TopUpForm(v, "zest", "ZS0000000002", "44445555"))), 102);
  EXPECT_EQ(rubies(), 345);

  // A one-field channel: the PIN names the card, the serial is left empty.
  VerifyFields one = RequestVerify(game);
  EXPECT_EQ(PostTopUp(one.url, ca, FormBody(TopUpForm(one, "truemoney", "", "1111&2222+3333"))), 0);
  EXPECT_EQ(rubies(), 345 + 95);
  // The card's PIN sent as typed, without encoding: '+' turns to a space and '&' ends
  // the field, so it is not the card's PIN.
  VerifyFields raw = RequestVerify(game);
  std::string body = FormBody(TopUpForm(raw, "molpoint", "MP0000000001", ""));
  body += "5555+6666&77=8%9";
  EXPECT_EQ(PostTopUp(raw.url, ca, body), 100);
  EXPECT_EQ(PostTopUp(raw.url, ca, FormBody(TopUpForm(raw, "molpoint", "MP0000000001", "5555+6666&77=8%9"))), 0);
  EXPECT_EQ(rubies(), 345 + 95 + 1300);
  EXPECT_EQ(db.TotalRubies(), db.LedgerRubies());
}

// The gateway reads its form with every pair kept: identical pairs stay two, values are
// URL-decoded with "+" a space, a field without "=" is an empty value.
TEST(ShopGateway, FormParserKeepsEveryPair) {
  using Fields = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    const char* body;
    Fields want;
  } cases[] = {
      {"pin_no=4444&pin_no=4444", {{"pin_no", "4444"}, {"pin_no", "4444"}}},
      {"a=1+2%2B3%263&b=&c", {{"a", "1 2+3&3"}, {"b", ""}, {"c", ""}}},
      {"&&x=%3D=&", {{"x", "=="}}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const auto form = tsrv::PaymentGateway::ParseForm(c.body);
    Fields got(form.begin(), form.end());
    Fields want = c.want;
    std::sort(want.begin(), want.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want);
  }
}

// The HTTPS side's certificate is signed by the server's own CA, kept beside the
// database: a client trusting that CA connects, one trusting only the system's store or
// another CA is refused, and a restart keeps the CA (a client keeps trusting it).
TEST(ShopGateway, TlsWithTheServersOwnCa) {
  auto cfg = GatewayConfig("gw_tls");
  CertFiles files(cfg.db_path);
  const std::string other_base = TempDb("gw_tls_other_ca");
  CertFiles other_files(other_base);
  tsrv::TlsCertificates other(tsrv::TlsCertificates::BaseForDatabase(other_base));
  ASSERT_TRUE(other.Prepare("127.0.0.1", nullptr));
  cfg.ca_out = (fs::temp_directory_path() / ("tolvan_gw_ca_copy_" + std::to_string(::getpid()) + ".pem")).string();
  std::string ca_text;
  {
    LiveServer live(cfg);
    const int port = live.server().https_port();
    ASSERT_GT(port, 0);
    EXPECT_EQ(live.server().ca_file(), files.ca());
    ca_text = ReadFile(files.ca());
    ASSERT_NE(ca_text.find("BEGIN CERTIFICATE"), std::string::npos);
    EXPECT_EQ(ReadFile(cfg.ca_out), ca_text) << "--ca-out gets a copy of the CA";

    struct Case {
      const char* what;
      std::string ca_file;  // empty: the system's trust store
      bool connects;
    } cases[] = {
        {"trusting the server's CA", files.ca(), true},
        {"trusting the copy", cfg.ca_out, true},
        {"trusting the system's store only", "", false},
        {"trusting another CA", other.ca_file(), false},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      httplib::SSLClient https("127.0.0.1", port);
      if (!c.ca_file.empty()) https.set_ca_cert_path(c.ca_file.c_str());
      https.enable_server_certificate_verification(true);
      https.set_connection_timeout(5);
      auto res = https.Get("/payment/back");
      EXPECT_EQ(static_cast<bool>(res), c.connects);
      if (res) {
        EXPECT_EQ(res->status, 200);
      }
    }
    httplib::Client plain("127.0.0.1", port);
    plain.set_connection_timeout(5);
    plain.set_read_timeout(5);
    auto res = plain.Get("/payment/back");
    EXPECT_TRUE(!res || res->status != 200) << "no plain HTTP on the HTTPS port";
  }
  {
    LiveServer again(cfg);
    EXPECT_EQ(ReadFile(files.ca()), ca_text) << "the CA is kept across restarts";
    httplib::SSLClient https("127.0.0.1", again.server().https_port());
    https.set_ca_cert_path(cfg.ca_out.c_str());
    https.enable_server_certificate_verification(true);
    EXPECT_TRUE(https.Get("/payment/back"));
  }
  fs::remove(cfg.ca_out);
}

// With the trace on, the server writes its orders and the gateway's answers, but never a
// card's serial or PIN, typed or encoded.
TEST(ShopGateway, NoCardDataInTheTrace) {
  const std::string db = TempDb("gw_trace");
  CertFiles files(db);
  const std::string ca_copy = db + ".ca-copy.pem";
  ServerProcess srv;
  ASSERT_TRUE(srv.Start({"--db", db, "--master-port", "0", "--game-port", "0", "--no-http", "--https-port", "0",
                         "--ca-out", ca_copy, "--log-level", "3"}));
  const std::string line = srv.WaitLine("tolvan-server: master", 10000);
  int master = 0;
  ASSERT_EQ(std::sscanf(line.c_str(), "tolvan-server: master 127.0.0.1:%d", &master), 1) << line;
  EXPECT_NE(line.find(", gateway https://127.0.0.1:"), std::string::npos) << line;
  ProtocolClient c;
  ASSERT_TRUE(LoginOnMaster(c, master, "traced"));

  size_t n = 0;
  const tsrv::TestCard* cards = tsrv::PaymentGateway::TestCards(&n);
  struct Try {
    const char* channel;
    std::string serial, pin;
    int reason;
  } tries[] = {
      {"zest", "ZS0000000001", "4444&5555+66", 0},
      {"zest", "ZS0000000001", "4444&5555+66", 101},
      {"molpoint", "MP0000000001", "5555+6666&77=8%0", 100},
      {"truemoney", "", "1111&2222+3333", 0},
      {"12call", "", "3000300030009", 100},
  };
  for (const Try& t : tries) {
    const VerifyFields v = RequestVerify(c);
    ASSERT_EQ(v.result, 1);
    EXPECT_EQ(PostTopUp(v.url, ca_copy, FormBody(TopUpForm(v, t.channel, t.serial, t.pin))), t.reason) << t.pin;
    ASSERT_FALSE(srv.WaitLineWith("payment gateway: order " + v.mref_id, 5000).empty()) << "the answer is traced";
  }
  if (srv.output().find("credited by the payment gateway") == std::string::npos) {
    ASSERT_FALSE(srv.WaitLineWith("credited by the payment gateway", 5000).empty());
  }
  srv.Stop();
  const std::string& out = srv.output();
  std::vector<std::string> secrets;
  for (size_t i = 0; i < n; ++i) {
    for (const std::string& s : {std::string(cards[i].serial), std::string(cards[i].pin)}) {
      if (s.empty()) continue;
      secrets.push_back(s);
      secrets.push_back(FormEncode(s));
    }
  }
  for (const Try& t : tries) secrets.push_back(t.pin);
  for (const std::string& s : secrets) EXPECT_EQ(out.find(s), std::string::npos) << "found \"" << s << "\" in:\n" << out;
  fs::remove(ca_copy);
}
