/*
 * Decides from a request's Host and Origin lines whether it may be served; Allows needs both
 * checks to pass. HostName normalizes a Host value, IsLoopbackName accepts localhost names and
 * loopback addresses, and IsOwnAddress compares a literal address with this computer's interfaces
 * via getifaddrs. The allowed hosts and origins, and whether the API listens on all interfaces,
 * are copied from the settings at construction.
 */
#include "localapi/web_access_guard.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace tvk {
namespace {

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool EndsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// An address of one of this computer's interfaces, written as inet_pton reads `name`.
bool IsOwnAddress(std::string_view name) {
    const std::string text(name);
    in_addr v4{};
    in6_addr v6{};
    // Only literal addresses can match; a name such as "printer" fails both parses and returns
    // false without listing interfaces.
    const bool isV4 = ::inet_pton(AF_INET, text.c_str(), &v4) == 1;
    const bool isV6 = !isV4 && ::inet_pton(AF_INET6, text.c_str(), &v6) == 1;
    if (!isV4 && !isV6)
        return false;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return false;
    bool found = false;
    // The loop ends at the first match; entries without an address are skipped.
    for (ifaddrs* a = list; a && !found; a = a->ifa_next) {
        if (!a->ifa_addr)
            continue;
        if (isV4 && a->ifa_addr->sa_family == AF_INET) {
            found = reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr == v4.s_addr;
        } else if (isV6 && a->ifa_addr->sa_family == AF_INET6) {
            const in6_addr& own = reinterpret_cast<const sockaddr_in6*>(a->ifa_addr)->sin6_addr;
            found = std::memcmp(&own, &v6, sizeof v6) == 0;
        }
    }
    ::freeifaddrs(list);
    return found;
}

}  // namespace

WebAccessGuard::WebAccessGuard(const LocalApiSettings& settings)
    : open_(settings.ListensOnAllInterfaces()), hosts_(settings.hosts), origins_(settings.origins) {}

std::string WebAccessGuard::HostName(std::string_view host) {
    std::string_view name = host;
    // "[::1]:80" keeps "::1"; a missing ']' empties the name, which HostAllowed refuses.
    if (!name.empty() && name.front() == '[') {
        const size_t close = name.find(']');
        name = close == std::string_view::npos ? std::string_view() : name.substr(1, close - 1);
    } else if (std::count(name.begin(), name.end(), ':') == 1) {
        name = name.substr(0, name.find(':'));
    }
    // "localhost." becomes "localhost".
    if (!name.empty() && name.back() == '.')
        name.remove_suffix(1);
    return Lower(name);
}

bool WebAccessGuard::IsLoopbackName(std::string_view name) {
    if (name == "localhost" || EndsWith(name, ".localhost"))
        return true;
    const std::string text(name);
    in_addr v4{};
    if (::inet_pton(AF_INET, text.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    return ::inet_pton(AF_INET6, text.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

bool WebAccessGuard::HostAllowed(const HttpRequest& request) const {
    // hostLines counts the request's Host lines: none passes and duplicates are refused, before
    // the value is even read.
    if (request.hostLines == 0)
        return true;
    if (request.hostLines > 1)
        return false;
    const std::string name = HostName(request.host);
    if (name.empty())
        return false;
    if (IsLoopbackName(name))
        return true;
    // When the API does not listen on all interfaces, only loopback names pass.
    if (!open_)
        return false;
    // hosts_ entries are compared exactly with the lowercased, port-free name.
    return std::find(hosts_.begin(), hosts_.end(), name) != hosts_.end() || IsOwnAddress(name);
}

bool WebAccessGuard::OriginAllowed(const HttpRequest& request) const {
    if (origins_.empty() || !request.originGiven)
        return true;
    // The Origin is lowercased before the exact compare; with no origins configured, every Origin
    // passes.
    return std::find(origins_.begin(), origins_.end(), Lower(request.origin)) != origins_.end();
}

bool WebAccessGuard::Allows(const HttpRequest& request) const {
    return HostAllowed(request) && OriginAllowed(request);
}

}  // namespace tvk
