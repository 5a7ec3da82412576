// The payment gateway call: the verify form (every value URL-encoded, the fields in
// their fixed order), which gateway addresses may be called, the reason code read from
// the answer, and a failed call that ends at once with a reason instead of hanging.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/GameBillMOL.h"

#ifdef TOLVAN_HAVE_HTTPLIB
#include <httplib.h>
#endif

namespace {

// The back URL holds ':', '/', '?', '&' and '=', and the signature holds '+', '/' and '=', so the
// encoding of each is exercised.
VXType_mol_verify Record() {
  VXType_mol_verify r;
  r.mref_id = "TV0123456789abcdef01234567";
  r.merchantid = "tolvan-local";
  r.gateway_url = "https://127.0.0.1:1/payment/verify";
  r.gameid = "TOLVAN";
  r.cus_id = "42";
  r.back_url = "https://127.0.0.1:1/payment/back?a=1&b=2";
  r.signature = "Ab-_9+/=";
  return r;
}

// Cuts the body at each '&'. When find returns npos, substr runs to the end and the last piece is
// taken. This split is exact only because encoded values contain no raw '&'.
std::vector<std::string> Split(const std::string& body) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    const size_t amp = body.find('&', start);
    out.push_back(body.substr(start, amp - start));
    if (amp == std::string::npos) break;
    start = amp + 1;
  }
  return out;
}

TEST(BillMOLForm, FieldsInTheirOrderEveryValueEncoded) {
  // The PIN holds '+', '&', '=' and '%', and each must be encoded or it would split the form or
  // decode differently. The fixed r=command/verify comes first, and cardno is sent empty.
  const std::string body = BuildMolVerifyBody(Record(), "molpoint", "MP0000000001", "5555+6666&77=8%9");
  EXPECT_EQ(Split(body), (std::vector<std::string>{
                             "r=command%2Fverify",
                             "merchantid=tolvan-local",
                             "mref_id=TV0123456789abcdef01234567",
                             "gameid=TOLVAN",
                             "cus_id=42",
                             "back_url=https%3A%2F%2F127.0.0.1%3A1%2Fpayment%2Fback%3Fa%3D1%26b%3D2",
                             "signature=Ab-_9%2B%2F%3D",
                             "channel=molpoint",
                             "cardno=",
                             "serial_no=MP0000000001",
                             "pin_no=5555%2B6666%2677%3D8%259",
                         }));
}

TEST(BillMOLForm, OneFieldChannelsSendAnEmptySerialAndSpacesAndThaiSurvive) {
  // A null serial becomes an empty serial_no field that keeps its place, so there are still 11
  // fields.
  const std::string body = BuildMolVerifyBody(Record(), "truemoney", nullptr, "1111&2222+3333");
  const auto fields = Split(body);
  ASSERT_EQ(fields.size(), 11u);
  EXPECT_EQ(fields[9], "serial_no=");
  EXPECT_EQ(fields[10], "pin_no=1111%262222%2B3333");
  // A space becomes %20, not '+', and a non-ASCII character is encoded as each of its UTF-8 bytes.
  const auto spaced = Split(BuildMolVerifyBody(Record(), "zest", "a b", "ก"));
  EXPECT_EQ(spaced[9], "serial_no=a%20b");
  EXPECT_EQ(spaced[10], "pin_no=%E0%B8%81");
}

// https is allowed for any host, plain http only for 127.x.x.x, localhost or [::1]. The whole host
// is judged, so 127.0.0.1.example.com fails. Other schemes, empty text and non-URLs are refused.
TEST(BillMOLGateway, OnlyHttpsOrLoopbackHttpIsCalled) {
  struct Case {
    const char* url;
    bool allowed;
  } cases[] = {
      {"https://pay.example.com/verify", true}, {"https://127.0.0.1:8443/payment/verify", true},
      {"http://127.0.0.1:8080/payment/verify", true}, {"http://127.3.4.5/x", true},
      {"http://localhost:80/x", true},          {"http://[::1]:80/x", true},
      {"http://pay.example.com/verify", false}, {"http://127.0.0.1.example.com/x", false},
      {"ftp://127.0.0.1/x", false},             {"file:///etc/passwd", false},
      {"", false},                              {"not a url", false},
  };
  for (const Case& c : cases) EXPECT_EQ(GatewayUrlAllowed(c.url), c.allowed) << c.url;
}

// The code is read from a JSON object as a number or a numeric string; a missing key, non-numeric
// text, a non-object or an unparsable body all give -1.
TEST(BillMOLGateway, ReasonCodeOfTheAnswer) {
  struct Case {
    const char* body;
    int code;
  } cases[] = {
      {R"({"reason_code": 0, "message": "ok"})", 0}, {R"({"reason_code": 101})", 101},
      {R"({"reason_code": "107"})", 107},           {R"({"message": "no code"})", -1},
      {R"({"reason_code": "abc"})", -1},            {"not json", -1},
      {"[1, 2]", -1},                               {"", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseReasonCode(c.body), c.code) << c.body;
}

TEST(BillMOLGateway, TheCaFileComesFromTheEnvironmentFirst) {
  // The final 1 replaces any value already set; the variable is removed afterwards, so later tests
  // see the default.
  setenv("TOLVAN_GATEWAY_CA", "/tmp/some-ca.pem", 1);
  EXPECT_EQ(GatewayCaFile(), "/tmp/some-ca.pem");
  unsetenv("TOLVAN_GATEWAY_CA");
}

TEST(BillMOLGateway, AFailedCallEndsWithItsReason) {
  std::string why;
  // Plain http to a non-loopback host ends with kBillFailed and a reason.
  EXPECT_EQ(Game_Interface_BillMOL("http://pay.example.com/verify", "r=command%2Fverify", &why), kBillFailed);
  EXPECT_FALSE(why.empty());

  // A loopback port nobody listens on: refused at once.
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(s, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Binding to port 0 lets the system pick a free loopback port; after close nothing listens
  // there, so the connect below is refused at once.
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  socklen_t len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  close(s);
  const std::string url = "https://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/payment/verify";
  why.clear();
  EXPECT_EQ(Game_Interface_BillMOL(url.c_str(), "r=command%2Fverify", &why), kBillFailed);
  EXPECT_FALSE(why.empty());
}

#ifdef TOLVAN_HAVE_HTTPLIB
// A gateway on 127.0.0.1 speaking TLS with a self-signed certificate; it keeps the PIN
// it received and answers reason 101.
class TlsGateway {
 public:
  TlsGateway(const std::string& cert, const std::string& key) : m_server(cert.c_str(), key.c_str()) {
    m_server.Post("/payment/verify", [this](const httplib::Request& req, httplib::Response& res) {
      {
        std::lock_guard<std::mutex> g(m_lock);
        m_pins.push_back(req.get_param_value("pin_no"));
      }
      res.set_content(R"({"reason_code": 101, "message": "used"})", "application/json");
    });
    // If binding fails the port is not above zero, and the wait loop below is skipped.
    m_port = m_server.bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server.listen_after_bind(); });
    while (m_port > 0 && !m_server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // stop makes listen_after_bind return, so the join cannot block.
  ~TlsGateway() {
    m_server.stop();
    m_thread.join();
  }
  std::string Url() const { return "https://127.0.0.1:" + std::to_string(m_port) + "/payment/verify"; }
  std::vector<std::string> Pins() {
    std::lock_guard<std::mutex> g(m_lock);
    return m_pins;
  }

 private:
  httplib::SSLServer m_server;
  int m_port = -1;
  std::thread m_thread;
  std::mutex m_lock;
  std::vector<std::string> m_pins;
};

bool MakeCertificate(const std::filesystem::path& dir, const std::string& name) {
  const std::string cmd = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
                          " -subj /CN=tolvan-test -addext subjectAltName=IP:127.0.0.1 -keyout '" +
                          (dir / (name + ".key")).string() + "' -out '" + (dir / (name + ".pem")).string() +
                          "' >/dev/null 2>&1";
  // A nonzero status, as when openssl is absent, makes the test skip instead of fail.
  return std::system(cmd.c_str()) == 0;
}

// The gateway's certificate is checked against the CA file handed to the game: the
// trusted one gets the form through (the PIN exactly as typed), another is refused
// before anything is sent.
TEST(BillMOLGateway, TheCertificateIsVerifiedAgainstTheHandedCa) {
  char tmpl[] = "/tmp/tolvan-bill-XXXXXX";
  // mkdtemp replaces XXXXXX in place and creates the directory, so tmpl then holds its path.
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::filesystem::path dir = tmpl;
  if (!MakeCertificate(dir, "gateway") || !MakeCertificate(dir, "other")) GTEST_SKIP() << "no openssl";
  TlsGateway gateway((dir / "gateway.pem").string(), (dir / "gateway.key").string());
  const std::string body = BuildMolVerifyBody(Record(), "truemoney", "", "1111&2222+3333");

  // Trusting the gateway's own certificate lets the call through: 101 is the code the gateway
  // answers, and the PIN arrives exactly as typed once the form is decoded.
  setenv("TOLVAN_GATEWAY_CA", (dir / "gateway.pem").c_str(), 1);
  std::string why;
  EXPECT_EQ(Game_Interface_BillMOL(gateway.Url().c_str(), body, &why), 101) << why;
  EXPECT_EQ(gateway.Pins(), std::vector<std::string>{"1111&2222+3333"});

  setenv("TOLVAN_GATEWAY_CA", (dir / "other.pem").c_str(), 1);
  why.clear();
  // With an unrelated certificate as the CA the check fails, so the call gives kBillFailed with a
  // reason and the gateway records no new PIN.
  EXPECT_EQ(Game_Interface_BillMOL(gateway.Url().c_str(), body, &why), kBillFailed);
  EXPECT_FALSE(why.empty());
  EXPECT_EQ(gateway.Pins().size(), 1u);  // nothing reached the untrusted gateway
  unsetenv("TOLVAN_GATEWAY_CA");
  std::filesystem::remove_all(dir);
}
#endif

}  // namespace
