/*
 * Hashes and checks local passwords through libsodium's Argon2 string form; both paths first call
 * SodiumReady, and VerifyPassword compares a stored value without the "$argon2" prefix directly
 * with the password.
 */
#include "common/password_hash.h"

#include <sodium.h>

#include <cstring>

namespace tvk {
namespace {

bool SodiumReady() {
    // Runs sodium_init once per process; it returns 1 when the library is already set up, so any
    // non-negative result counts as ready.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

}  // namespace

bool IsPasswordHash(std::string_view stored) {
    return stored.rfind("$argon2", 0) == 0;
}

std::string HashPassword(std::string_view password) {
    if (!SodiumReady())
        return {};
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
        return {};
    }
    return out;
}

bool VerifyPassword(std::string_view stored, std::string_view password) {
    if (!IsPasswordHash(stored)) {
        return stored.size() == password.size() &&
               sodium_memcmp(stored.data(), password.data(), stored.size()) == 0;
    }
    if (!SodiumReady())
        return false;
    const std::string hash(stored);  // crypto_pwhash_str_verify wants a terminated string
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

}  // namespace tvk
