#pragma once
// The HTTPS side's certificates: a small certificate authority of the server's own and a
// server certificate it signs, kept as PEM files beside the database and made with
// OpenSSL when they are missing, do not match, expire within 30 days or do not name the
// server's address. Clients trust the CA file (RULES.md, "Shop").
#include <string>

typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;

namespace tsrv {

class TlsCertificates {
 public:
  // The files are `base` + "-ca.pem", "-ca-key.pem", "-tls.pem" and "-tls-key.pem".
  explicit TlsCertificates(std::string base);
  ~TlsCertificates();
  TlsCertificates(const TlsCertificates&) = delete;
  TlsCertificates& operator=(const TlsCertificates&) = delete;

  // The files of a database: its path without a ".db" ending.
  static std::string BaseForDatabase(const std::string& db_path);

  // Loads the certificates, making the ones that are missing or unfit; the server
  // certificate names `host` (an address or a name) besides localhost and 127.0.0.1.
  bool Prepare(const std::string& host, std::string* error);
  // Writes a copy of the CA certificate to `path` (for a client to trust).
  bool WriteCaCopy(const std::string& path, std::string* error) const;

  std::string ca_file() const { return base_ + "-ca.pem"; }
  X509* certificate() const { return leaf_; }
  EVP_PKEY* key() const { return leaf_key_; }

 private:
  void Clear();
  std::string base_;
  X509* ca_ = nullptr;
  EVP_PKEY* ca_key_ = nullptr;
  X509* leaf_ = nullptr;
  EVP_PKEY* leaf_key_ = nullptr;
};

}  // namespace tsrv
