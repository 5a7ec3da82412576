/*
 * Loads or makes the keys and certificates of a private CA and of the server certificate it signs,
 * kept as PEM files. Prepare holds a file lock and keeps the CA when it loads, matches its key and
 * lasts another 30 days; otherwise it makes a new CA. A new CA always forces a new server
 * certificate. The server certificate is also remade when it does not match its key, was not
 * signed by this CA, is near expiry or does not name the host. Every file is written through a
 * temporary file renamed into place.
 */
#include "TlsCertificates.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <memory>

namespace tsrv {

namespace {

// Validity in days: ten years for the CA, 825 for the server certificate.
constexpr long kCaDays = 3650;
constexpr long kServerDays = 825;
// Thirty days in seconds (2592000); a certificate closer than this to expiry is remade.
constexpr long kRenewBeforeSeconds = 30L * 86400;

// The last OpenSSL error as text (the error queue is emptied).
std::string SslError(const char* what) {
  std::string out = what;
  // Only the oldest queued error is printed; with none queued, just `what` is returned.
  unsigned long e = ERR_get_error();
  if (e) {
    char buf[256];
    ERR_error_string_n(e, buf, sizeof(buf));
    out += ": ";
    out += buf;
  }
  ERR_clear_error();
  return out;
}

// Lets unique_ptr close a FILE; a null pointer is skipped.
struct FileCloser {
  void operator()(FILE* f) const {
    if (f) std::fclose(f);
  }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Null when the file cannot be opened or holds no PEM certificate; the caller owns the result.
X509* ReadCert(const std::string& path) {
  File f(std::fopen(path.c_str(), "rb"));
  return f ? PEM_read_X509(f.get(), nullptr, nullptr, nullptr) : nullptr;
}

EVP_PKEY* ReadKey(const std::string& path) {
  File f(std::fopen(path.c_str(), "rb"));
  return f ? PEM_read_PrivateKey(f.get(), nullptr, nullptr, nullptr) : nullptr;
}

// Writes through a new file renamed into place, so a reader never sees half a file.
// Keys are readable by the owner only.
template <class WriteFn>
bool WriteAtomically(const std::string& path, bool secret, WriteFn write) {
  const std::string tmp = path + ".tmp";
  // The mode applies only when the temp file is created: 0600 for keys, 0644 for certificates.
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, secret ? 0600 : 0644);
  if (fd < 0) return false;
  File f(::fdopen(fd, "wb"));
  if (!f) {
    ::close(fd);
    return false;
  }
  // The PEM writers return 1 on success, and a failed flush also counts as a failed write.
  const bool ok = write(f.get()) == 1 && std::fflush(f.get()) == 0;
  // Closed before the rename, so the file that appears under `path` is complete.
  f.reset();
  // On any failure the temp file is removed and the target file is left untouched.
  if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

bool WriteCert(const std::string& path, X509* cert) {
  return WriteAtomically(path, false, [cert](FILE* f) { return PEM_write_X509(f, cert); });
}

bool WriteKey(const std::string& path, EVP_PKEY* key) {
  return WriteAtomically(path, true, [key](FILE* f) {
    return PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
  });
}

// The context names issuer and subject, so values such as "hash" and "keyid" can be computed from
// their keys. No config database is used.
bool AddExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  if (!ext) return false;
  const bool ok = X509_add_ext(cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  return ok;
}

// True for a literal IPv4 or IPv6 address; the 16-byte buffer fits either.
bool IsAddress(const std::string& host) {
  unsigned char buf[16];
  return inet_pton(AF_INET, host.c_str(), buf) == 1 || inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

// A certificate for `key` named `common_name`, signed by `issuer` with `issuer_key`
// (itself when `issuer` is null: the CA).
X509* MakeCertificate(EVP_PKEY* key, const char* common_name, X509* issuer, EVP_PKEY* issuer_key, long days,
                      const std::string& host) {
  // Each failing step clears ok and skips the rest. In that case the certificate is freed and null
  // is returned.
  X509* cert = X509_new();
  if (!cert) return nullptr;
  // Version value 2 means X.509 v3, which the extensions added below need.
  bool ok = X509_set_version(cert, 2) == 1;
  // A random 127-bit serial: never the same twice for one CA.
  BIGNUM* serial = BN_new();
  ok = ok && serial && BN_rand(serial, 127, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) == 1 &&
       BN_to_ASN1_INTEGER(serial, X509_get_serialNumber(cert)) != nullptr;
  BN_free(serial);
  // Valid from an hour ago, so a client clock slightly behind still accepts it, until `days` from
  // now.
  ok = ok && X509_gmtime_adj(X509_getm_notBefore(cert), -3600) && X509_gmtime_adj(X509_getm_notAfter(cert), days * 86400L);
  ok = ok && X509_set_pubkey(cert, key) == 1;
  X509_NAME* name = X509_get_subject_name(cert);
  ok = ok && X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                                        reinterpret_cast<const unsigned char*>("Tolvan local server"), -1, -1, 0) == 1;
  ok = ok && X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name),
                                        -1, -1, 0) == 1;
  // A CA is its own issuer; a server certificate takes the CA's subject as its issuer.
  ok = ok && X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name) == 1;
  X509* signer = issuer ? issuer : cert;
  if (!issuer) {
    // pathlen:0 lets the CA sign only end certificates, never another CA.
    ok = ok && AddExtension(cert, signer, NID_basic_constraints, "critical,CA:TRUE,pathlen:0") &&
         AddExtension(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign") &&
         AddExtension(cert, signer, NID_subject_key_identifier, "hash");
  } else {
    std::string names = "DNS:localhost,IP:127.0.0.1";
    if (!host.empty() && host != "localhost" && host != "127.0.0.1")
      names += (IsAddress(host) ? ",IP:" : ",DNS:") + host;
    ok = ok && AddExtension(cert, signer, NID_basic_constraints, "critical,CA:FALSE") &&
         AddExtension(cert, signer, NID_key_usage, "critical,digitalSignature") &&
         AddExtension(cert, signer, NID_ext_key_usage, "serverAuth") &&
         AddExtension(cert, signer, NID_subject_alt_name, names) &&
         AddExtension(cert, signer, NID_authority_key_identifier, "keyid");
  }
  ok = ok && X509_sign(cert, issuer_key, EVP_sha256()) > 0;
  if (!ok) {
    X509_free(cert);
    return nullptr;
  }
  return cert;
}

// True while `cert` is valid for at least 30 more days.
bool LastsLongEnough(X509* cert) {
  time_t later = std::time(nullptr) + kRenewBeforeSeconds;
  // X509_cmp_time is positive when notAfter lies after `later`.
  return X509_cmp_time(X509_get0_notAfter(cert), &later) > 0;
}

bool NamesHost(X509* cert, const std::string& host) {
  // An empty host asks for no extra name, so any certificate passes.
  if (host.empty()) return true;
  if (IsAddress(host)) return X509_check_ip_asc(cert, host.c_str(), 0) == 1;
  return X509_check_host(cert, host.c_str(), host.size(), 0, nullptr) == 1;
}

// Holds an exclusive lock on a file while it lives: two servers starting on one database
// do not write each other's halves of a key pair.
class FileLock {
 public:
  // flock blocks until every other holder has closed its descriptor. Closing fd_ in the destructor
  // releases the lock.
  explicit FileLock(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_CREAT, 0600)) {
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_;
};

}  // namespace

TlsCertificates::TlsCertificates(std::string base) : base_(std::move(base)) {}

TlsCertificates::~TlsCertificates() { Clear(); }

// The OpenSSL free functions accept null, so Clear works on any mix of loaded and empty members.
void TlsCertificates::Clear() {
  X509_free(ca_);
  EVP_PKEY_free(ca_key_);
  X509_free(leaf_);
  EVP_PKEY_free(leaf_key_);
  ca_ = leaf_ = nullptr;
  ca_key_ = leaf_key_ = nullptr;
}

// "data/tolvan.db" gives "data/tolvan". A path that is only ".db", or has another ending, is kept
// whole.
std::string TlsCertificates::BaseForDatabase(const std::string& db_path) {
  const std::string ending = ".db";
  if (db_path.size() > ending.size() && db_path.compare(db_path.size() - ending.size(), ending.size(), ending) == 0)
    return db_path.substr(0, db_path.size() - ending.size());
  return db_path;
}

bool TlsCertificates::Prepare(const std::string& host, std::string* error) {
  // Starts empty, and fail clears too, so a false return leaves no half-loaded pair behind.
  Clear();
  auto fail = [&](const std::string& what) {
    if (error) *error = what;
    Clear();
    return false;
  };
  FileLock lock(base_ + "-tls.lock");
  const std::string ca_key_file = base_ + "-ca-key.pem";
  const std::string leaf_file = base_ + "-tls.pem";
  const std::string leaf_key_file = base_ + "-tls-key.pem";

  ca_ = ReadCert(ca_file());
  ca_key_ = ReadKey(ca_key_file);
  bool new_ca = false;
  // The CA is kept only if both files load, the key matches and the certificate lasts 30 more
  // days.
  if (!ca_ || !ca_key_ || X509_check_private_key(ca_, ca_key_) != 1 || !LastsLongEnough(ca_)) {
    X509_free(ca_);
    EVP_PKEY_free(ca_key_);
    ca_key_ = EVP_EC_gen("P-256");
    if (!ca_key_) return fail(SslError("cannot make the CA key"));
    ca_ = MakeCertificate(ca_key_, "Tolvan local CA", nullptr, ca_key_, kCaDays, std::string());
    if (!ca_) return fail(SslError("cannot make the CA certificate"));
    if (!WriteKey(ca_key_file, ca_key_) || !WriteCert(ca_file(), ca_))
      return fail("cannot write the CA files " + ca_file() + " and " + ca_key_file);
    new_ca = true;
  }
  // Drops errors queued by reads of missing or bad files, so they do not show up in a later
  // SslError.
  ERR_clear_error();

  // A new CA makes any old server certificate useless, so none is read.
  leaf_ = new_ca ? nullptr : ReadCert(leaf_file);
  leaf_key_ = new_ca ? nullptr : ReadKey(leaf_key_file);
  EVP_PKEY* ca_public = X509_get0_pubkey(ca_);
  // X509_verify with the CA's public key checks that this CA signed the loaded certificate.
  if (!leaf_ || !leaf_key_ || X509_check_private_key(leaf_, leaf_key_) != 1 || X509_verify(leaf_, ca_public) != 1 ||
      !LastsLongEnough(leaf_) || !NamesHost(leaf_, host)) {
    X509_free(leaf_);
    EVP_PKEY_free(leaf_key_);
    leaf_key_ = EVP_EC_gen("P-256");
    if (!leaf_key_) return fail(SslError("cannot make the server key"));
    leaf_ = MakeCertificate(leaf_key_, "localhost", ca_, ca_key_, kServerDays, host);
    if (!leaf_) return fail(SslError("cannot make the server certificate"));
    if (!WriteKey(leaf_key_file, leaf_key_) || !WriteCert(leaf_file, leaf_))
      return fail("cannot write the server certificate files " + leaf_file + " and " + leaf_key_file);
  }
  ERR_clear_error();
  return true;
}

// Fails when no CA is loaded (before Prepare, or after it failed) or when the copy cannot be
// written.
bool TlsCertificates::WriteCaCopy(const std::string& path, std::string* error) const {
  if (ca_ && WriteCert(path, ca_)) return true;
  if (error) *error = "cannot write the CA certificate to " + path;
  return false;
}

}  // namespace tsrv
