#include "SecureWebServer.h"

#include <httplib.h>
#include <json/json.h>
#include <openssl/ssl.h>

#include <chrono>

#include "PaymentGateway.h"
#include "TlsCertificates.h"
#include "framework/Log.h"

namespace tsrv {

namespace {

constexpr int kWorkers = 2;
constexpr size_t kMaxRequestBody = 16 * 1024;  // a verify form is well under 2 KiB

// What the gateway's answer says beside its code.
const char* ReasonText(int code) {
  switch (code) {
    case kReasonOk: return "OK";
    case kReasonInvalidPin: return "Invalid PIN";
    case kReasonCardUsed: return "Card or Serial was used";
    case kReasonBadOrder: return "Invalid/Duplicated Merchant Reference ID";
    case kReasonBadSignature: return "Invalid Signature";
    case kReasonBadMerchant: return "Invalid Merchant ID";
    case kReasonBadInput: return "Invalid Input";
    case kReasonBadGame: return "Invalid Game ID";
    case kReasonSerialNotFound: return "Serial not found";
    case kReasonBadChannel: return "Payment channel not found";
    default: return "Transaction not found";
  }
}

// An order reference as it may stand in the trace: letters and digits, at most 40.
std::string PrintableReference(const std::string& s) {
  std::string out;
  for (char ch : s) {
    if (out.size() >= 40) break;
    const bool plain = (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
    out.push_back(plain ? ch : '?');
  }
  return out;
}

}  // namespace

SecureWebServer::SecureWebServer() = default;

SecureWebServer::~SecureWebServer() { Stop(); }

bool SecureWebServer::Bind(const std::string& bind, int port, const TlsCertificates& certs, PaymentGateway* gateway,
                           std::string* error) {
  X509* cert = certs.certificate();
  EVP_PKEY* key = certs.key();
  https_ = std::make_unique<httplib::SSLServer>([cert, key](SSL_CTX& ctx) {
    return SSL_CTX_set_min_proto_version(&ctx, TLS1_2_VERSION) == 1 && SSL_CTX_use_certificate(&ctx, cert) == 1 &&
           SSL_CTX_use_PrivateKey(&ctx, key) == 1 && SSL_CTX_check_private_key(&ctx) == 1;
  });
  if (!https_->is_valid()) {
    if (error) *error = "cannot set up TLS with " + certs.ca_file() + "'s server certificate";
    https_.reset();
    return false;
  }
  https_->new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
  https_->set_payload_max_length(kMaxRequestBody);
  https_->set_read_timeout(std::chrono::seconds(5));
  https_->set_write_timeout(std::chrono::seconds(5));
  // Method, path and status only: the form (serial, PIN) is never written anywhere.
  https_->set_logger([](const httplib::Request& req, const httplib::Response& res) {
    const bool known = req.path == PaymentGateway::kPath || req.path == "/payment/back";
    Log(LOG_TRACE, "[DEBUG]: tolvan-server | https %s %s %d", req.method.c_str(),
        known ? req.path.c_str() : "(other path)", res.status);
  });
  https_->Post(PaymentGateway::kPath, [gateway](const httplib::Request& req, httplib::Response& res) {
    // The form's fields come from the body alone (URL-decoded, "+" a space), never from
    // the address; every pair is kept, so a field repeated with the same value is seen.
    const auto form = PaymentGateway::ParseForm(req.body);
    std::string why;
    const int code = gateway->Answer(form, &why);
    auto ref = form.find("mref_id");
    Log(LOG_TRACE, "[DEBUG]: tolvan-server | payment gateway: order %s: reason code %d (%s)",
        ref == form.end() ? "-" : PrintableReference(ref->second).c_str(), code, why.c_str());
    Json::Value answer(Json::objectValue);
    answer["reason_code"] = code;
    answer["message"] = ReasonText(code);
    Json::StreamWriterBuilder w;
    w["indentation"] = "";
    res.set_content(Json::writeString(w, answer), "application/json");
  });
  // Where the gateway would send the player back after paying; nothing to see there.
  https_->Get("/payment/back", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("ok", "text/plain");
  });

  port_ = port == 0 ? https_->bind_to_any_port(bind) : (https_->bind_to_port(bind, port) ? port : -1);
  if (port_ <= 0) {
    if (error) *error = "cannot listen on " + bind + ":" + std::to_string(port) + " for the HTTPS side";
    https_.reset();
    port_ = -1;
    return false;
  }
  return true;
}

void SecureWebServer::Listen() {
  if (!https_ || listener_.joinable()) return;
  listen_done_ = false;
  listener_ = std::thread([this] {
    https_->listen_after_bind();
    listen_done_ = true;
  });
}

void SecureWebServer::Stop() {
  if (!listener_.joinable()) {
    https_.reset();
    return;
  }
  // A stop before the listener runs would be lost: wait for it (only right after Start).
  while (!listen_done_ && !https_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  https_->stop();
  listener_.join();
  https_.reset();
}

}  // namespace tsrv
