#pragma once
// Settings of the local HTTP API, kept in the INI file's section "localapi":
//   listen         "127.0.0.1" (the default) or "0.0.0.0" / "all" to accept other computers
//   user           the user name other programs give with HTTP Basic credentials
//   password_hash  libsodium crypto_pwhash_str of the password (the password itself is never kept)
//   hosts          further names other computers reach this one by (with listen=all), e.g.
//                  "dialer.lan, crm-box"; see web_access_guard.h
//   origins        the web origins whose pages may call the API, e.g. "https://crm.example";
//                  empty: every origin
// Without both user and hash the API asks for no credentials, and it then never listens beyond
// 127.0.0.1 whatever `listen` says.
#include <string>
#include <string_view>
#include <vector>

#include "common/file_config.h"

namespace tvk {

struct LocalApiSettings {
    bool listenAll = false;            // "0.0.0.0" or "all" was configured
    std::string user;                  // UTF-8
    std::string passwordHash;          // crypto_pwhash_str text
    std::vector<std::string> hosts;    // further names of this computer (lower case)
    std::vector<std::string> origins;  // web origins that may call the API; empty: every origin

    bool HasCredentials() const { return !user.empty() && !passwordHash.empty(); }
    // Where the server listens: every interface only when asked and credentials are configured.
    bool ListensOnAllInterfaces() const { return listenAll && HasCredentials(); }
};

LocalApiSettings LoadLocalApiSettings(const CFileConfig& config);

// Stores the user and a crypto_pwhash_str hash of the password. False, storing nothing, when the
// user is empty or holds ":" (HTTP Basic cannot carry it), the password is empty, or hashing
// failed.
bool SetApiCredentials(CFileConfig& config, std::u16string_view user, std::u16string_view password);

}  // namespace tvk
