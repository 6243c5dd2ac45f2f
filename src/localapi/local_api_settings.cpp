/*
 * Loads the local API's settings from the "localapi" config section, and stores new credentials as
 * a libsodium password hash plus a user name.
 */
#include "localapi/local_api_settings.h"

#include <sodium.h>

#include "common/log.h"
#include "common/text.h"

namespace tvk {
namespace {

constexpr char16_t kSection[] = u"localapi";

// "a, B c" -> {"a", "b", "c"}; a trailing "/" (as in a copied origin) is dropped.
std::vector<std::string> LowerCaseList(const std::u16string& value) {
    std::vector<std::string> items;
    std::string item;
    auto flush = [&] {
        while (!item.empty() && item.back() == '/')
            item.pop_back();
        if (!item.empty())
            items.push_back(item);
        item.clear();
    };
    for (const char c : U8(value)) {
        if (c == ',' || c == ' ' || c == '\t') {
            flush();
        } else {
            item.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
        }
    }
    flush();
    return items;
}

}  // namespace

LocalApiSettings LoadLocalApiSettings(const CFileConfig& config) {
    LocalApiSettings s;
    const std::u16string listen = config.GetValue(kSection, u"listen");
    s.listenAll = listen == u"0.0.0.0" || listen == u"all";
    if (!listen.empty() && !s.listenAll && listen != u"127.0.0.1") {
        spdlog::warn("localapi: unknown listen setting \"{}\", listening on 127.0.0.1", U8(listen));
    }
    s.user = U8(config.GetValue(kSection, u"user"));
    s.passwordHash = U8(config.GetValue(kSection, u"password_hash"));
    s.hosts = LowerCaseList(config.GetValue(kSection, u"hosts"));
    s.origins = LowerCaseList(config.GetValue(kSection, u"origins"));
    return s;
}

bool SetApiCredentials(CFileConfig& config, std::u16string_view user, std::u16string_view password) {
    // A ":" in the user name is refused because Basic credentials are split at their first colon,
    // so such a user could never match.
    if (user.empty() || user.find(u':') != std::u16string_view::npos || password.empty())
        return false;
    if (sodium_init() < 0)
        return false;
    const std::string secret = U8(password);
    char hash[crypto_pwhash_STRBYTES];
    // The stored string carries the salt and the limits, so it can be verified later without other
    // settings.
    if (crypto_pwhash_str(hash, secret.data(), secret.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
        spdlog::error("localapi: hashing the API password failed");
        return false;
    }
    // Reported as stored only when both were written.
    const bool stored =
        config.SetValue(kSection, u"password_hash", U16(hash)) && config.SetValue(kSection, u"user", user);
    sodium_memzero(hash, sizeof hash);
    return stored;
}

}  // namespace tvk
