#pragma once
// The shop as a game client uses it: purchases (175/1, 175/2), the top-up's verify record
// (173) and the form the client posts to the payment gateway over HTTPS.
#include <httplib.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "JsonText.h"
#include "ProtocolClient.h"
#include "net/messages/VXProtocolTable.h"

// What a purchase reply says.
struct PurchaseReply {
  bool arrived = false;
  int32_t sub = -1;
  int32_t ok = 0;
  int64_t granted = 0;
  int32_t rubies = 0;
  int64_t chips = 0;
  int32_t character = 0;
  int32_t items[23] = {};
};

// Sends 175 with `sub` (1 chip pack, 2 item) and `index`, and reads its reply.
inline PurchaseReply Buy(ProtocolClient& c, int32_t sub, int32_t index) {
  Packet p(VX_PROTOCOL_SERVICE);
  p.WriteInt32(sub);
  p.WriteInt32(index);
  c.Send(p);
  PurchaseReply r;
  auto rep = c.RecvId(VX_PROTOCOL_SERVICE, 5000);
  if (!rep) return r;
  r.arrived = rep->ReadInt32(&r.sub) && rep->ReadInt32(&r.ok);
  if (!r.ok) return r;
  int32_t ignored = 0;
  rep->ReadInt32(&ignored);
  rep->ReadInt64(&r.granted);
  rep->ReadInt32(&r.rubies);
  rep->ReadInt64(&r.chips);
  if (sub == 2) {
    rep->ReadInt32(&r.character);
    for (auto& n : r.items) rep->ReadInt32(&n);
  }
  return r;
}

// The verify record of a 173 reply.
struct VerifyFields {
  int32_t result = -1;
  std::string mref_id, merchant_id, url, game_id, cus_id, back_url, signature;
};

inline std::string FixedText(Packet& p, size_t width) {
  std::vector<char> buf(width + 1, 0);
  if (!p.ReadBytes(buf.data(), width)) return std::string("<short>");
  return std::string(buf.data());
}

inline VerifyFields RequestVerify(ProtocolClient& c, int32_t sub = 3) {
  Packet p(VX_PROTOCOL_BILLING);
  p.WriteInt32(sub);
  p.WriteBytes(nullptr, 12);
  c.Send(p);
  VerifyFields f;
  auto rep = c.RecvId(VX_PROTOCOL_BILLING, 5000);
  if (!rep || !rep->ReadInt32(&f.result) || f.result == 0) return f;
  int32_t ignored = 0;
  rep->ReadInt32(&ignored);
  f.mref_id = FixedText(*rep, 255);
  f.merchant_id = FixedText(*rep, 255);
  f.url = FixedText(*rep, 255);
  f.game_id = FixedText(*rep, 12);
  f.cus_id = FixedText(*rep, 24);
  f.back_url = FixedText(*rep, 255);
  f.signature = FixedText(*rep, 52);
  if (rep->read_pos != rep->PayloadLength()) f.result = -2;  // not the layout the client reads
  return f;
}

// Percent-encodes everything but the unreserved characters, as a form value must be.
inline std::string FormEncode(const std::string& s) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char ch : s) {
    if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-' ||
        ch == '_' || ch == '.' || ch == '~') {
      out.push_back(static_cast<char>(ch));
    } else {
      out.push_back('%');
      out.push_back(kHex[ch >> 4]);
      out.push_back(kHex[ch & 15]);
    }
  }
  return out;
}

// The form the game posts to the gateway, field by field in the game's order.
inline std::vector<std::pair<std::string, std::string>> TopUpForm(const VerifyFields& v, const std::string& channel,
                                                                   const std::string& serial, const std::string& pin) {
  return {{"r", "command/verify"}, {"merchantid", v.merchant_id}, {"mref_id", v.mref_id},
          {"gameid", v.game_id},   {"cus_id", v.cus_id},          {"back_url", v.back_url},
          {"signature", v.signature}, {"channel", channel},        {"cardno", ""},
          {"serial_no", serial},   {"pin_no", pin}};
}

inline std::string FormBody(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string body;
  for (const auto& [k, v] : fields) {
    if (!body.empty()) body += "&";
    body += k + "=" + FormEncode(v);
  }
  return body;
}

// The path and port of an https://127.0.0.1:PORT/path address.
inline bool SplitGatewayUrl(const std::string& url, int* port, std::string* path) {
  const std::string head = "https://127.0.0.1:";
  if (url.compare(0, head.size(), head) != 0) return false;
  const size_t slash = url.find('/', head.size());
  if (slash == std::string::npos) return false;
  *port = std::atoi(url.substr(head.size(), slash - head.size()).c_str());
  *path = url.substr(slash);
  return *port > 0;
}

// Posts `body` to the gateway trusting `ca_file`; the answer's reason code, or -1000 when
// no answer came (a refused connection or certificate), -2000 when it was not JSON.
inline int PostTopUp(const std::string& url, const std::string& ca_file, const std::string& body) {
  int port = 0;
  std::string path;
  if (!SplitGatewayUrl(url, &port, &path)) return -3000;
  httplib::SSLClient https("127.0.0.1", port);
  https.set_ca_cert_path(ca_file.c_str());
  https.enable_server_certificate_verification(true);
  https.set_connection_timeout(5);
  auto res = https.Post(path.c_str(), body, "application/x-www-form-urlencoded");
  if (!res) return -1000;
  Json::Value v = ParseJson(res->body);
  if (!v.isObject() || !v.isMember("reason_code")) return -2000;
  return v["reason_code"].asInt();
}

// One number from the database (a second connection beside the server's).
inline int64_t QueryNumber(const std::string& db, const std::string& sql) {
  sqlite3* h = nullptr;
  int64_t out = -1;
  if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(h, 2000);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
      out = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
  }
  sqlite3_close(h);
  return out;
}
