/*
 * Builds the URL-encoded verify form from the server's record and the player's card entry, and
 * posts it to the gateway with libcurl. Game_Interface_BillMOL first checks the address with
 * GatewayUrlAllowed. It then sets up one easy handle with certificate checks, the CA file from
 * GatewayCaFile, time-outs and Collect as the answer's sink. Finally it reads the reason code out
 * of the collected JSON with ParseReasonCode. Each curl handle is held by a unique_ptr with its
 * own deleter, so every return path frees it.
 */
#include "platform/GameBillMOL.h"

#include <curl/curl.h>
#include <json/json.h>

#include <cstdlib>
#include <memory>
#include <sstream>

#include "app/CRegistry.h"
#include "framework/Log.h"

namespace {

constexpr long kConnectTimeoutS = 10;
constexpr long kTotalTimeoutS = 30;
// When Collect returns fewer bytes than it was given, libcurl aborts the transfer with a write
// error, so an answer past this size ends as kBillFailed.
constexpr size_t kMaxAnswerBytes = 64 * 1024;

std::string Escape(CURL* curl, const char* value) {
  const char* v = value ? value : "";
  // A length of 0 makes curl_easy_escape take the length from strlen, and a null value is sent as
  // an empty field.
  char* escaped = curl_easy_escape(curl, v, 0);
  if (!escaped) return std::string();
  std::string out(escaped);
  curl_free(escaped);
  return out;
}

size_t Collect(char* data, size_t size, size_t n, void* user) {
  auto* out = static_cast<std::string*>(user);
  const size_t bytes = size * n;
  if (out->size() + bytes > kMaxAnswerBytes) return 0;  // an answer this long is no verify answer
  out->append(data, bytes);
  return bytes;
}

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct UrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

bool LoopbackHost(const std::string& host) {
  if (host == "localhost" || host == "[::1]" || host == "::1") return true;
  return host.rfind("127.", 0) == 0 && host.find_first_not_of("0123456789.") == std::string::npos;
}

void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

}  // namespace

std::string BuildMolVerifyBody(const VXType_mol_verify& r, const char* channel, const char* serial,
                               const char* pin) {
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  CURL* c = curl.get();
  const std::pair<const char*, const char*> fields[] = {
      {"r", "command/verify"},
      {"merchantid", r.merchantid.c_str()},
      {"mref_id", r.mref_id.c_str()},
      {"gameid", r.gameid.c_str()},
      {"cus_id", r.cus_id.c_str()},
      {"back_url", r.back_url.c_str()},
      {"signature", r.signature.c_str()},
      {"channel", channel},
      {"cardno", ""},
      {"serial_no", serial},
      {"pin_no", pin},
  };
  std::string body;
  for (const auto& [name, value] : fields) {
    if (!body.empty()) body += '&';
    body += name;
    body += '=';
    body += Escape(c, value);
  }
  return body;
}

bool GatewayUrlAllowed(const std::string& url) {
  std::unique_ptr<CURLU, UrlDeleter> u(curl_url());
  // An address libcurl cannot parse is refused.
  if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return false;
  char* scheme = nullptr;
  char* host = nullptr;
  bool allowed = false;
  if (curl_url_get(u.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
      curl_url_get(u.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK) {
    const std::string s(scheme), h(host);
    // The scheme comparison is exact, on the lower-case scheme that libcurl's URL API returns.
    allowed = s == "https" || (s == "http" && LoopbackHost(h));
  }
  curl_free(scheme);
  curl_free(host);
  return allowed;
}

std::string GatewayCaFile() {
  // The environment variable wins over the setting; an empty variable counts as unset.
  if (const char* env = std::getenv("TOLVAN_GATEWAY_CA"); env && *env) return env;
  char value[256] = {};
  if (CRegistry::ReadString("gateway_ca_file", value, sizeof(value)) && value[0]) return value;
  return std::string();
}

int ParseReasonCode(const std::string& body) {
  Json::CharReaderBuilder builder;
  Json::Value root;
  std::string errors;
  std::istringstream in(body);
  // kBillFailed is -1, the same value returned below for an absent or non-numeric member, so a
  // caller sees one value for both cases.
  if (!Json::parseFromStream(builder, in, &root, &errors) || !root.isObject()) return kBillFailed;
  const Json::Value& code = root["reason_code"];
  if (code.isInt()) return code.asInt();
  if (code.isString()) {
    const std::string text = code.asString();
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // The end check rejects trailing text, so "42" gives 42 and "42x" gives -1. strtol also
    // accepts a leading sign and spaces.
    if (!text.empty() && end && *end == '\0' && v >= INT32_MIN && v <= INT32_MAX) return static_cast<int>(v);
  }
  return -1;
}

int Game_Interface_BillMOL(const char* url, const std::string& body, std::string* error) {
  const std::string address = url ? url : "";
  if (!GatewayUrlAllowed(address)) {
    Log(LOG_WARNING, "[WARNING]: Game_Interface_BillMOL| gateway address refused (https, or http on loopback only)");
    SetError(error, "the gateway's address is not https");
    return kBillFailed;
  }
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) {
    SetError(error, "no HTTP client");
    return kBillFailed;
  }
  CURL* c = curl.get();
  std::string answer;
  char curl_error[CURL_ERROR_SIZE] = {};
  const std::string ca = GatewayCaFile();
  curl_easy_setopt(c, CURLOPT_URL, address.c_str());
  curl_easy_setopt(c, CURLOPT_POST, 1L);
  // POSTFIELDS does not copy the data, so `body` must stay alive until curl_easy_perform returns,
  // as it does here.
  curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(c, CURLOPT_USERAGENT, "libcurl-agent/1.0");
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  // With redirects off, the body of a 3xx answer is parsed as it came.
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!ca.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, ca.c_str());
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutS);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, kTotalTimeoutS);
  // NOSIGNAL keeps libcurl's time-outs from using signals, which the call needs because it runs on
  // a worker thread.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, curl_error);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Collect);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &answer);

  const CURLcode rc = curl_easy_perform(c);
  if (rc != CURLE_OK) {
    Log(LOG_WARNING, "[WARNING]: Game_Interface_BillMOL curl_easy_perform error %d (%s)", static_cast<int>(rc),
        curl_error[0] ? curl_error : curl_easy_strerror(rc));
    SetError(error, curl_error[0] ? curl_error : curl_easy_strerror(rc));
    return kBillFailed;
  }
  char* type = nullptr;
  // An answer without a Content-Type header is refused before its body is looked at.
  const CURLcode info = curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &type);
  if (info != CURLE_OK || !type) {
    Log(LOG_WARNING, "[WARNING]: Game_Interface_BillMOL curl_easy_getinfo error %d", static_cast<int>(info));
    SetError(error, "the gateway's answer has no content type");
    return kBillFailed;
  }
  const int code = ParseReasonCode(answer);
  // `*error` is set only when the body was empty; a non-empty body that yields -1 leaves `*error`
  // unchanged.
  if (code == kBillFailed && answer.empty()) SetError(error, "the gateway sent an empty answer");
  Log(LOG_TRACE, "Game_Interface_BillMOL| reason_code %d", code);
  return code;
}
