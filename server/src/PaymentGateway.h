#pragma once
// The prepaid-card payment gateway's stand-in. The game side asks it for a signed verify
// record (message 173); the game client posts that record with the card's serial and PIN
// (form-encoded) to the gateway's address on the HTTPS side; the gateway checks the
// signature, the order and the card against its table of test cards (each taken once),
// credits the account's rubies with a ledger row in one transaction and answers with a
// JSON "reason_code". Card serials and PINs are never logged nor stored.
//
// NewOrder runs on the event loop; Answer on the web side's threads (it has its own
// database connection, used under a lock). The settings do not change after Open.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "Store.h"

namespace tsrv {

// The verify record of a 173 reply: seven zero-padded texts, 1108 bytes.
struct VerifyRecord {
  static constexpr size_t kMrefId = 255, kMerchantId = 255, kUrl = 255, kGameId = 12, kCustomerId = 24,
                          kBackUrl = 255, kSignature = 52;
  static constexpr size_t kSize = kMrefId + kMerchantId + kUrl + kGameId + kCustomerId + kBackUrl + kSignature;
  std::string mref_id, merchant_id, url, game_id, customer_id, back_url, signature;
};

// A prepaid card the stand-in accepts once (RULES.md lists them).
struct TestCard {
  const char* name;     // the card's name in the database and the trace (never its numbers)
  const char* channel;  // the `channel` value of the form
  const char* serial;   // empty for one-field channels
  const char* pin;
  int32_t baht;
};

// The gateway's reason codes.
enum GatewayReason : int {
  kReasonOk = 0,
  kReasonInvalidPin = 100,
  kReasonCardUsed = 101,
  kReasonBadOrder = 102,
  kReasonBadSignature = 103,
  kReasonBadMerchant = 104,
  kReasonBadInput = 105,
  kReasonBadGame = 106,
  kReasonSerialNotFound = 107,
  kReasonBadChannel = 108,
  kReasonNotFound = 109,
};

class PaymentGateway {
 public:
  static constexpr char kPath[] = "/payment/verify";
  static constexpr char kMerchantId[] = "tolvan-local";
  static constexpr char kGameId[] = "TOLVAN";

  // `on_credit` is called (on a web thread) with the account after each credit.
  explicit PaymentGateway(std::function<void(int64_t account)> on_credit);

  // Opens the gateway's own connection to the database and loads (or makes) the signing
  // key.
  bool Open(const std::string& db_path, std::string* error);
  // The HTTPS side's address ("https://host:port"), once its port is known; before any
  // order or request.
  void SetBaseUrl(const std::string& base_url);

  // A new order of `account`, stored through `store` (the game side's connection), and
  // its signed verify record. Nothing when the order cannot be stored.
  std::optional<VerifyRecord> NewOrder(Store& store, int64_t account) const;

  // The fields of a form-encoded body, URL-decoded ("+" a space), every pair kept in
  // order: a field given twice stays twice, with the same value too, so that Answer
  // refuses it.
  static std::multimap<std::string, std::string> ParseForm(const std::string& body);

  // Judges one verify request (the form's fields, decoded); the answer's reason code.
  // `why` says why in words for the trace, without card data.
  int Answer(const std::multimap<std::string, std::string>& form, std::string* why);

  // The signature of a record's fields with `key`: HMAC-SHA256 in unpadded base64url.
  static std::string Sign(const std::string& key, const VerifyRecord& r);
  static const TestCard* TestCards(size_t* count);

  const std::string& url() const { return url_; }

 private:
  std::function<void(int64_t)> on_credit_;
  std::string key_;
  std::string url_;
  std::string back_url_;
  std::mutex mu_;
  Store store_;  // under mu_
};

}  // namespace tsrv
