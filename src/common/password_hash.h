#pragma once
// Local passwords are never stored in the clear: a salted slow hash (libsodium's
// crypto_pwhash_str, Argon2id) is kept instead, and checking a password runs the same hash.
#include <string>
#include <string_view>

namespace tvk {

// A self-describing hash string ("$argon2id$..."); empty if hashing failed (out of memory).
std::string HashPassword(std::string_view password);

// True when `password` matches `stored`. A stored value that is not a hash string (written by an
// older version of the program, in the clear) is compared as it is, so such accounts still
// unlock; callers then replace it with a hash.
bool VerifyPassword(std::string_view stored, std::string_view password);
bool IsPasswordHash(std::string_view stored);

}  // namespace tvk
