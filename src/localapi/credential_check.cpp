/*
 * The constructor copies the configured user and password hash and draws a random digest key.
 * Allows checks the user first, then looks for the keyed digest in the cache. Only on a miss does
 * it run the slow password verification, under verifyMutex_.
 */
#include "localapi/credential_check.h"

namespace tvk {

CredentialCheck::CredentialCheck(const LocalApiSettings& settings)
    : required_(settings.HasCredentials()), user_(settings.user), hash_(settings.passwordHash) {
    if (sodium_init() >= 0)
        randombytes_buf(key_.data(), key_.size());
}

std::string CredentialCheck::Digest(const HttpRequest& request) const {
    // The user holds no ":" (it is cut at the first one), so "user:password" is unambiguous.
    const std::string pair = request.authUser + ":" + request.authPassword;
    std::string digest(crypto_generichash_BYTES, '\0');
    crypto_generichash(reinterpret_cast<unsigned char*>(digest.data()), digest.size(),
                       reinterpret_cast<const unsigned char*>(pair.data()), pair.size(), key_.data(),
                       key_.size());
    return digest;
}

bool CredentialCheck::Allows(const HttpRequest& request) {
    if (!required_)
        return true;
    // A wrong or missing user is refused before any hashing is done.
    if (!request.authGiven || request.authUser != user_)
        return false;
    const std::string digest = Digest(request);
    {
        std::lock_guard lock(cacheMutex_);
        if (verified_.count(digest))
            return true;
    }
    std::lock_guard verifying(verifyMutex_);
    {
        std::lock_guard lock(cacheMutex_);
        if (verified_.count(digest))
            return true;  // verified while this thread waited
    }
    // A failed check returns before the cache is touched, so wrong passwords are never stored.
    if (crypto_pwhash_str_verify(hash_.c_str(), request.authPassword.data(), request.authPassword.size()) !=
        0) {
        return false;
    }
    std::lock_guard lock(cacheMutex_);
    // At 64 entries the whole cache is emptied, not just one entry, so every remembered client
    // pays the slow check once more.
    if (verified_.size() >= kMaxRemembered)
        verified_.clear();
    verified_.insert(digest);
    return true;
}

}  // namespace tvk
