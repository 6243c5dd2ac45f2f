/*
 * md5Hex hashes through OpenSSL's EVP interface, and sign builds its text from the salt and the
 * sorted pairs before hashing it. makeRandom takes a draw from getrandom and formats it with
 * RandomText.
 */
#include "cloud/signing.h"

#include <openssl/evp.h>
#include <sys/random.h>

#include <cstdio>
#include <memory>
#include <random>

namespace tvk {

std::string md5Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // The unique_ptr frees the context on every return, the failing ones included.
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1 ||
        EVP_DigestUpdate(ctx.get(), bytes.data(), bytes.size()) != 1 ||
        EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1) {
        // Any EVP failure returns an empty string instead of throwing.
        return {};
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    // MD5 gives 16 bytes, so 32 hex characters.
    out.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        out.push_back(kHex[digest[i] >> 4]);
        out.push_back(kHex[digest[i] & 0x0F]);
    }
    return out;
}

std::string RandomText(unsigned draw) {
    char buf[32];
    // The remainder keeps the draw in 0..9999: 9999 becomes "0.999900000000000", well within the
    // 32-byte buffer.
    std::snprintf(buf, sizeof buf, "%.15f", static_cast<double>(draw % 10000) / 10000.0);
    return buf;
}

std::string makeRandom() {
    unsigned value = 0;
    // getrandom() on the system's pool; std::random_device stands in should it ever fail.
    if (::getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value))
        value = std::random_device{}();
    // The modulo maps the full unsigned range onto 0..9999 before formatting.
    return RandomText(value % 10000);
}

std::string sign(const SignParams& params, std::string_view salt) {
    // An empty map returns "" without hashing even the salt.
    if (params.empty())
        return {};
    std::string text(salt);
    for (const auto& [name, value] : params) {
        text += name;
        text += value;
    }
    text += salt;
    return md5Hex(text);
}

}  // namespace tvk
