#pragma once
// The server's HTTPS side: the payment gateway's stand-in, served with the certificate of
// the server's own CA (TlsCertificates) on its own port and threads. Like the plain web
// side it shares no state with the game roles but the gateway. Start and Stop are called
// from one thread (the server's owner).
#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace httplib {
class SSLServer;
}

namespace tsrv {

class PaymentGateway;
class TlsCertificates;

class SecureWebServer {
 public:
  SecureWebServer();
  ~SecureWebServer();
  SecureWebServer(const SecureWebServer&) = delete;
  SecureWebServer& operator=(const SecureWebServer&) = delete;

  // Binds `bind`:`port` (0: any free port) with the certificate of `certs`, to answer
  // the gateway's requests with `gateway`, which must outlive the server. False with a
  // message when the port cannot be bound. Nothing is answered before Listen.
  bool Bind(const std::string& bind, int port, const TlsCertificates& certs, PaymentGateway* gateway,
            std::string* error);
  // Starts answering, on the server's own threads.
  void Listen();
  // Stops listening and joins the threads; requests in progress finish first.
  void Stop();
  int port() const { return port_; }

 private:
  std::unique_ptr<httplib::SSLServer> https_;
  std::thread listener_;
  std::atomic<bool> listen_done_{false};
  int port_ = -1;
};

}  // namespace tsrv
