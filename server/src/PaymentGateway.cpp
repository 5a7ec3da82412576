/*
 * Creates signed verify records for top-up orders and judges the verify requests that come back,
 * crediting rubies for accepted test cards. NewOrder stores the order through the caller's Store,
 * then signs the record's fields with key_. Answer recomputes that signature over the posted
 * fields, looks up the card in kTestCards and the order in the gateway's own store_, then credits.
 * Open must run first, since it loads key_ that both sides sign with, and SetBaseUrl before
 * NewOrder, since it fills url_ and back_url_. store_ is touched only under mu_.
 */
#include "PaymentGateway.h"

#include <httplib.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <iterator>

#include "ShopCatalogue.h"

namespace tsrv {

namespace {

// The test cards: one-field channels name a card by its PIN alone (the serial field is
// not sent), two-field channels by serial and PIN. Each is taken once per database.
constexpr TestCard kTestCards[] = {
    {"truemoney-1", "truemoney", "", "11112222333344", 50},
    {"truemoney-2", "truemoney", "", "11112222333355", 150},
    {"truemoney-3", "truemoney", "", "1111&2222+3333", 90},
    {"dtachappy-1", "dtachappy", "", "20001000200010", 100},
    {"dtachappy-2", "dtachappy", "", "20001000200020", 300},
    {"12call-1", "12call", "", "3000300030003", 50},
    {"12call-2", "12call", "", "3000300030004", 300},
    {"zest-1", "zest", "ZS0000000001", "4444&5555+66", 300},
    {"zest-2", "zest", "ZS0000000002", "44445555", 50},
    {"molpoint-1", "molpoint", "MP0000000001", "5555+6666&77=8%9", 1000},
    {"molpoint-2", "molpoint", "MP0000000002", "55556666", 100},
};

// Each byte becomes two lowercase digits, high nibble first: 0xA5 gives 10 → 'a' and 5 → '5', so
// "a5".
std::string Hex(const unsigned char* p, size_t n) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    out.push_back(kDigits[p[i] >> 4]);
    out.push_back(kDigits[p[i] & 15]);
  }
  return out;
}

// Random bytes from OpenSSL's generator as hex; empty when it fails.
std::string RandomHex(size_t bytes) {
  unsigned char buf[64];
  // At most 64 bytes fit the buffer; a larger request returns empty, exactly like a generator
  // failure, so callers treat empty as failure. For example, 32 bytes give 64 hex digits.
  if (bytes > sizeof(buf) || RAND_bytes(buf, static_cast<int>(bytes)) != 1) return std::string();
  return Hex(buf, bytes);
}

bool SameText(const std::string& a, const std::string& b) {
  // Lengths are compared openly, but the contents go through CRYPTO_memcmp, whose time does not
  // depend on where the first difference lies.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

PaymentGateway::PaymentGateway(std::function<void(int64_t)> on_credit) : on_credit_(std::move(on_credit)) {}

const TestCard* PaymentGateway::TestCards(size_t* count) {
  *count = std::size(kTestCards);
  return kTestCards;
}

bool PaymentGateway::Open(const std::string& db_path, std::string* error) {
  std::lock_guard<std::mutex> lk(mu_);
  if (!store_.Open(db_path, 0, error)) return false;
  const std::string fresh = RandomHex(32);
  // Open fails here rather than going on without a candidate key.
  if (fresh.empty()) {
    if (error) *error = "no random bytes for the gateway's key";
    return false;
  }
  // Kept in the database, so a record signed before a restart is still good after it.
  key_ = store_.KeepSecret("gateway_key", fresh);
  return true;
}

void PaymentGateway::SetBaseUrl(const std::string& base_url) {
  // Only back_url_ goes into the signature; url_ is just where the client posts.
  url_ = base_url + kPath;
  back_url_ = base_url + "/payment/back";
}

std::string PaymentGateway::Sign(const std::string& key, const VerifyRecord& r) {
  // Newline separators keep field boundaries in the signed text, so shifting characters from one
  // field to the next changes the MAC. url and signature are not signed.
  const std::string text =
      r.merchant_id + "\n" + r.mref_id + "\n" + r.game_id + "\n" + r.customer_id + "\n" + r.back_url;
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int mac_len = 0;
  if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
            reinterpret_cast<const unsigned char*>(text.data()), text.size(), mac, &mac_len))
    return std::string();
  // Room for the base64 of the largest digest plus the NUL that EVP_EncodeBlock writes. SHA-256's
  // 32 bytes encode to 44 characters ending in one '=', which leaves 43 after the loop below,
  // within kSignature's 52.
  unsigned char b64[4 * ((EVP_MAX_MD_SIZE + 2) / 3) + 1];
  const int n = EVP_EncodeBlock(b64, mac, static_cast<int>(mac_len));
  // base64url without padding: nothing in it needs escaping in a form.
  std::string out;
  for (int i = 0; i < n; ++i) {
    const char ch = static_cast<char>(b64[i]);
    if (ch == '=') break;
    out.push_back(ch == '+' ? '-' : ch == '/' ? '_' : ch);
  }
  return out;
}

std::optional<VerifyRecord> PaymentGateway::NewOrder(Store& store, int64_t account) const {
  VerifyRecord r;
  // 12 random bytes give 24 hex digits, so mref_id has 26 characters. The order is stored before
  // it is signed; if storing fails, the caller gets nothing.
  const std::string id = RandomHex(12);
  if (id.empty()) return std::nullopt;
  r.mref_id = "TV" + id;
  if (!store.AddTopUpOrder(r.mref_id, account)) return std::nullopt;
  r.merchant_id = kMerchantId;
  r.url = url_;
  r.game_id = kGameId;
  // Decimal text, which Answer compares with the stored order's account turned back to text.
  r.customer_id = std::to_string(account);
  r.back_url = back_url_;
  r.signature = Sign(key_, r);
  return r;
}

std::multimap<std::string, std::string> PaymentGateway::ParseForm(const std::string& body) {
  std::multimap<std::string, std::string> form;
  size_t start = 0;
  // Because of `<=`, a trailing pair is read even without a final '&'; empty pairs are skipped.
  // For example, "a=1&&b" yields a → "1" and b → "".
  while (start <= body.size()) {
    size_t end = body.find('&', start);
    if (end == std::string::npos) end = body.size();
    if (end > start) {
      const std::string pair = body.substr(start, end - start);
      const size_t eq = pair.find('=');
      // A pair without '=' is all key, with an empty value.
      const std::string key = pair.substr(0, eq);
      const std::string value = eq == std::string::npos ? std::string() : pair.substr(eq + 1);
      form.emplace(httplib::detail::decode_url(key, true), httplib::detail::decode_url(value, true));
    }
    start = end + 1;
  }
  return form;
}

int PaymentGateway::Answer(const std::multimap<std::string, std::string>& form, std::string* why) {
  auto refuse = [why](int code, const char* text) {
    if (why) *why = text;
    return code;
  };
  // Every field once; a field given twice is as bad as one missing.
  auto field = [&form](const char* name, std::string* out) {
    // A count other than 1 rejects a missing field and a duplicated one alike.
    if (form.count(name) != 1) return false;
    *out = form.find(name)->second;
    return true;
  };
  VerifyRecord r;
  std::string command, channel_name, serial, pin;
  if (!field("r", &command) || !field("merchantid", &r.merchant_id) || !field("mref_id", &r.mref_id) ||
      !field("gameid", &r.game_id) || !field("cus_id", &r.customer_id) || !field("back_url", &r.back_url) ||
      !field("signature", &r.signature) || !field("channel", &channel_name) || !field("serial_no", &serial) ||
      !field("pin_no", &pin) || form.count("cardno") > 1)
    return refuse(kReasonBadInput, "a field is missing or given twice");
  if (command != "command/verify") return refuse(kReasonBadInput, "not a verify command");
  if (r.merchant_id != kMerchantId) return refuse(kReasonBadMerchant, "unknown merchant");
  if (r.game_id != kGameId) return refuse(kReasonBadGame, "unknown game");
  // The signature is recomputed from the posted fields, so changing any signed field, the order id
  // included, fails here, before any card lookup.
  if (!SameText(r.signature, Sign(key_, r))) return refuse(kReasonBadSignature, "bad signature");
  const int channel = ShopCatalogue::ChannelByName(channel_name);
  if (channel < 0) return refuse(kReasonBadChannel, "unknown channel");

  const bool two_fields = ShopCatalogue::TwoFieldChannel(channel);
  // On one-field channels the serial is never checked.
  if (pin.empty() || (two_fields && serial.empty())) return refuse(kReasonBadInput, "no card given");
  const TestCard* card = nullptr;
  bool serial_found = false;
  // serial_found means some card of the channel matched the serial (for one-field channels, any
  // card of the channel). So a known serial with the wrong PIN gives 100, while an unknown serial
  // gives 107.
  for (const TestCard& c : kTestCards) {
    if (channel_name != c.channel) continue;
    if (two_fields && serial != c.serial) continue;
    serial_found = true;
    if (pin == c.pin) card = &c;
  }
  if (!card) {
    if (two_fields && !serial_found) return refuse(kReasonSerialNotFound, "serial not found");
    return refuse(kReasonInvalidPin, "invalid PIN");
  }
  const auto price = ShopCatalogue::FindCardPrice(channel, card->baht);
  if (!price) return refuse(kReasonNotFound, "the card's amount is not on the channel's list");

  // The lock covers the order lookup, the credit and the on_credit_ callback, which therefore runs
  // with mu_ held.
  std::lock_guard<std::mutex> lk(mu_);
  const auto account = store_.TopUpOrderAccount(r.mref_id);
  // The order must exist and belong to the posted cus_id.
  if (!account || std::to_string(*account) != r.customer_id) return refuse(kReasonBadOrder, "unknown order");
  const std::string reason = "topup " + channel_name + " " + std::to_string(card->baht) + " THB";
  // The credit is the price's rubies plus its bonus; each CreditTopUp outcome maps to one reason
  // code.
  switch (store_.CreditTopUp(r.mref_id, card->name, price->rubies + price->bonus, reason)) {
    case TopUpResult::kCredited:
      break;
    case TopUpResult::kOrderUnknown:
      return refuse(kReasonBadOrder, "order paid or expired");
    case TopUpResult::kCardUsed:
      return refuse(kReasonCardUsed, "card already used");
    case TopUpResult::kFailed:
      return refuse(kReasonNotFound, "not stored");
  }
  if (why) *why = reason + ": " + std::to_string(price->rubies + price->bonus) + " rubies";
  if (on_credit_) on_credit_(*account);
  return kReasonOk;
}

}  // namespace tsrv
