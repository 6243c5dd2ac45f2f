/*
 * Normalises management address text: trims spaces and tabs, parses it as IPv4 or IPv4-mapped
 * IPv6, and prints it back as dotted IPv4; blank text gives an empty string, anything else none.
 */
#include "mgmt/mgmt_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

namespace tvk {

std::optional<std::string> LinkPeerAddress(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return std::string();
    const std::string trimmed(text.substr(first, text.find_last_not_of(" \t") - first + 1));
    in_addr v4{};
    in6_addr v6{};
    if (::inet_pton(AF_INET, trimmed.c_str(), &v4) != 1) {
        if (::inet_pton(AF_INET6, trimmed.c_str(), &v6) != 1 || !IN6_IS_ADDR_V4MAPPED(&v6))
            return std::nullopt;
        // A mapped address keeps its IPv4 part in the last four bytes.
        std::memcpy(&v4, &v6.s6_addr[12], sizeof v4);
    }
    char dotted[INET_ADDRSTRLEN] = {};
    if (::inet_ntop(AF_INET, &v4, dotted, sizeof dotted) == nullptr)
        return std::nullopt;
    return std::string(dotted);
}

}  // namespace tvk
