#pragma once
// CredentialCheck: does a request carry the configured HTTP Basic credentials?
//
// crypto_pwhash_str_verify is slow and memory-hungry by design. So that a client with valid
// credentials is not slowed on every request, successful checks are remembered in memory, keyed
// by a keyed BLAKE2b digest of "user:password" (the key is random per process, so the cache holds
// nothing that could be checked against a guess elsewhere). Failed checks are not remembered.
// Only one slow verification runs at a time, which bounds the memory that bad guesses can take.
//
// Locking: cacheMutex_ guards verified_; verifyMutex_ serialises the slow verification and is
// taken before cacheMutex_ when both are held.
#include <sodium.h>

#include <array>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>

#include "localapi/http_request.h"
#include "localapi/local_api_settings.h"

namespace tvk {

class CredentialCheck {
  public:
    static constexpr size_t kMaxRemembered = 64;

    explicit CredentialCheck(const LocalApiSettings& settings);

    bool Required() const { return required_; }
    // True when no credentials are configured, or the request carries matching ones.
    bool Allows(const HttpRequest& request);

  private:
    std::string Digest(const HttpRequest& request) const;

    const bool required_;
    const std::string user_;
    const std::string hash_;
    std::array<unsigned char, crypto_generichash_KEYBYTES> key_{};
    std::mutex verifyMutex_;
    std::mutex cacheMutex_;
    std::set<std::string> verified_;
};

}  // namespace tvk
