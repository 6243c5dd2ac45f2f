#pragma once
// The reply every local API connection gets: the header lines other programs parse, each ended
// by "\n" alone, then the answer and one "\n" that Content-Length does not count.
#include <ctime>
#include <string>
#include <string_view>

namespace tvk {

inline constexpr const char* kAuthRealmHeader = "WWW-Authenticate: Basic realm=\"Tovrilka Dialer\"";

// `status` is e.g. "200 OK"; `now` gives the Date line. With askForCredentials the
// WWW-Authenticate line comes before Content-Length.
std::string FormatReply(std::string_view status, std::string_view answer, std::time_t now,
                        bool askForCredentials = false);

}  // namespace tvk
