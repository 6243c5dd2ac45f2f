#pragma once
// The management system's address as the link can use it. The link listens for IPv4 and takes
// up only the peer whose dotted address equals the saved one, so the address is kept in that
// form: "10.0.0.7" stays, " 10.0.0.7 " and the IPv4-mapped "::ffff:10.0.0.7" become "10.0.0.7",
// "" stays "" (no address: only this computer may connect). Any other text, IPv6 addresses
// included, is no address the link could ever match: none.
#include <optional>
#include <string>
#include <string_view>

namespace tvk {

std::optional<std::string> LinkPeerAddress(std::string_view text);

}  // namespace tvk
