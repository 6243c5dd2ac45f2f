/*
 * Issues random bearer tokens and checks them against a mutex-guarded deque kept in issue order.
 * Issue appends, first evicting entries from the front; Valid scans for an exact match and checks
 * its expiry.
 */
#include "localapi/stream_tokens.h"

#include <sodium.h>

#include <array>

namespace tvk {

StreamTokens::StreamTokens() {
    [[maybe_unused]] const int ready = sodium_init();  // idempotent; randombytes works after it
}

std::string StreamTokens::Issue(Clock::time_point now) {
    std::array<unsigned char, 32> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    // The length libsodium gives includes its terminating NUL; the resize at the first NUL trims
    // the token to its 43 characters.
    std::string token(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING),
                      '\0');
    sodium_bin2base64(token.data(), token.size(), bytes.data(), bytes.size(),
                      sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    token.resize(token.find('\0'));
    std::lock_guard lock(mutex_);
    // With full capacity the oldest entry goes before the new one is added, keeping at most
    // kMaxTokens. With times passed in increasing order, expiries follow issue order, so stopping
    // at the first unexpired entry leaves none expired behind it.
    while (!issued_.empty() && (issued_.size() >= kMaxTokens || issued_.front().expires <= now))
        issued_.pop_front();
    issued_.push_back({token, now + kLifetime});
    return token;
}

bool StreamTokens::Valid(std::string_view token, Clock::time_point now) {
    if (token.empty())
        return false;
    std::lock_guard lock(mutex_);
    for (const Issued& i : issued_) {
        // In constant time, so the answer's timing tells nothing about a guess.
        if (i.token.size() == token.size() && sodium_memcmp(i.token.data(), token.data(), token.size()) == 0)
            return now < i.expires;
    }
    return false;
}

std::string StreamTokens::IssueAnswer(Clock::time_point now) {
    // expires_in is kLifetime in seconds (3600); the base64url token holds no character that JSON
    // would need escaped.
    return "{\"token\":\"" + Issue(now) + "\",\"expires_in\":" + std::to_string(kLifetime.count()) + "}";
}

}  // namespace tvk
