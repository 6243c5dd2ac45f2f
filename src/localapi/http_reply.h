#pragma once
// The reply every local API connection gets: the header lines other programs parse, each ended
// by "\n" alone, then the answer and one "\n" that Content-Length does not count.
#include <ctime>
#include <string>
#include <string_view>

namespace tvk {

inline constexpr const char* kAuthRealmHeader = "WWW-Authenticate: Basic realm=\"Tovrilka Dialer\"";

// The answer to a CORS preflight (OPTIONS): pages may send GET and POST requests with
// credentials and a Content-Type of their choice; the browser may keep this for ten minutes.
inline constexpr const char* kPreflightHeaders =
    "Access-Control-Allow-Methods: GET, POST, OPTIONS\n"
    "Access-Control-Allow-Headers: Authorization, Content-Type\n"
    "Access-Control-Max-Age: 600\n";

// `status` is e.g. "200 OK"; `now` gives the Date line. `extraHeaders` (whole lines, each ended
// by "\n") come before Content-Length. The routes' JSON answers say "text/html", as other
// programs have always read them; the API's document says what it is.
std::string FormatReply(std::string_view status, std::string_view answer, std::time_t now,
                        std::string_view extraHeaders = {},
                        std::string_view contentType = "text/html; charset=utf-8");

}  // namespace tvk
