#pragma once
// WebAccessGuard: may a request that a browser could have sent be served?
//
// Any web page the user opens can send requests to 127.0.0.1, and a page whose own name an
// attacker has rebound to 127.0.0.1 (DNS rebinding) even reads the answers. Both are told apart
// from the programs the API is for by what the browser itself writes into the request:
//  - Host must name this computer: "localhost" (or a name under ".localhost"), an address in
//    127.0.0.0/8 or ::1, with or without a port. With the API open to other computers
//    (listen=all), also one of this computer's own addresses and the names listed in
//    "[localapi] hosts". A request without a Host line (a program writing HTTP/1.0 by hand) is
//    no browser's and passes; an empty Host, or more than one Host line, does not.
//  - With "[localapi] origins" set, a request that carries an Origin must come from one of
//    those origins ("Origin: null" included). Requests without an Origin come from no web page.
// A refused request runs nothing and is answered "403 Forbidden".
#include <string>
#include <string_view>
#include <vector>

#include "localapi/http_request.h"
#include "localapi/local_api_settings.h"

namespace tvk {

inline constexpr const char* kStatusForbidden = "403 Forbidden";

class WebAccessGuard {
  public:
    explicit WebAccessGuard(const LocalApiSettings& settings);

    bool Allows(const HttpRequest& request) const;

    // "LocalHost:8080" -> "localhost"; "[::1]:80" -> "::1"; a trailing "." goes too.
    static std::string HostName(std::string_view host);
    static bool IsLoopbackName(std::string_view name);

  private:
    bool HostAllowed(const HttpRequest& request) const;
    bool OriginAllowed(const HttpRequest& request) const;

    const bool open_;
    const std::vector<std::string> hosts_;
    const std::vector<std::string> origins_;
};

}  // namespace tvk
