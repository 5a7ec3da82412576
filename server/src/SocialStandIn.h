#pragma once
// The social network as the game meets it, for one fixed test identity, on the server's
// HTTP side: the OAuth authorisation page (approve or cancel, then a redirect to the one
// configured login page), the logout page, and the Graph calls the game makes ("me", the
// friend list, the picture). Handlers run on the web side's worker threads; the issued
// tokens are kept under a lock, and the master's login (on the event loop) asks which
// identity a token was issued for.
#include <deque>
#include <mutex>
#include <string>

#include "Server.h"

namespace httplib {
class Server;
}

namespace tsrv {

// Where the Graph calls are served: "/graph/me", "/graph/ID/friends", "/graph/ID/picture".
inline constexpr char kGraphPrefix[] = "/graph";

class SocialStandIn {
 public:
  // `pictures` is the folder of the sample player pictures (web_content/AG).
  SocialStandIn(SocialConfig cfg, std::string pictures);
  // Adds the routes. `login_page` is the redirect address when the configuration names
  // none; it must be set before the first request.
  void Mount(httplib::Server& http);
  void SetDefaultLoginPage(const std::string& login_page);

  // The login page every authorisation goes back to.
  std::string login_page() const;

  // True when `token` was issued here for the social id `id` and has not ended (logout,
  // or dropped as one of the oldest). Leading zeros of the id do not count: the game pads
  // ids to 20 digits. Any thread.
  bool IssuedFor(const std::string& token, const std::string& id) const;

 private:
  std::string IssueToken();
  bool KnownToken(const std::string& token);
  void DropToken(const std::string& token);

  const SocialConfig cfg_;
  const std::string pictures_;
  mutable std::mutex mu_;
  std::string login_page_;
  struct Issued {
    std::string token;
    std::string id;  // the identity it was issued for
  };
  std::deque<Issued> tokens_;  // the newest last; the oldest dropped past a limit
};

// The value URL-encoded for a query (unreserved characters kept, every other byte %XX).
std::string UrlEncode(const std::string& value);
// Text made safe to stand in HTML.
std::string HtmlEscape(const std::string& text);

}  // namespace tsrv
