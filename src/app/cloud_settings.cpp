/*
 * Turns the INI file's [cloud] entries into settings. Each address is trimmed, checked for an http
 * or https scheme and given a final "/". An empty salt falls back to the built-in one, and the
 * proxy and kernel version strings are put together from their parts.
 */
#include "app/cloud_settings.h"

#include <sys/utsname.h>

#include <cstdio>

#include "cloud/signing.h"
#include "common/log.h"
#include "common/text.h"

namespace tvk {
namespace {

std::u16string Trimmed(std::u16string text) {
    // Only spaces and tabs count as blanks, at either end; other whitespace, such as a line break,
    // stays in the text.
    const auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
    while (!text.empty() && blank(text.back()))
        text.pop_back();
    size_t start = 0;
    while (start < text.size() && blank(text[start]))
        ++start;
    return text.substr(start);
}

}  // namespace

std::string CloudBaseUrl(const std::u16string& text) {
    std::string url = U8(Trimmed(text));
    if (url.empty())
        return {};
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) {
        spdlog::warn("Cloud address \"{}\" not used: it must start with http:// or https://", url);
        return {};
    }
    if (url.back() != '/')
        url.push_back('/');
    return url;
}

CloudSettings ReadCloudSettings(const CFileConfig& ini) {
    CloudSettings s;
    s.url = CloudBaseUrl(ini.GetValue(u"cloud", u"url"));
    s.feedbackUrl = CloudBaseUrl(ini.GetValue(u"cloud", u"feedback_url"));
    const std::u16string salt = ini.GetValue(u"cloud", u"salt");
    s.salt = salt.empty() ? std::string(kDefaultCloudSalt) : U8(salt);
    return s;
}

std::string ProxyAddress(const CTvkDataSet& set) {
    if (set.proxy_ip.empty() || set.proxy_port.empty())
        return {};
    return U8(set.proxy_ip) + ":" + U8(set.proxy_port);
}

std::string TerminalVersion() {
    utsname u{};
    int major = 0, minor = 0;
    // A release such as "6.1.0-13-amd64" gives 6 and 1. A failed uname, or a release that does not
    // begin with two dot-separated numbers, gives "linux error".
    if (::uname(&u) != 0 || std::sscanf(u.release, "%d.%d", &major, &minor) != 2)
        return "linux error";
    return "linux " + std::to_string(major) + "." + std::to_string(minor);
}

}  // namespace tvk
