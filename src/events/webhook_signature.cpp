/*
 * Turns a "whsec_" secret into its key bytes and computes the HMAC-SHA256 signature over
 * "id.timestamp.body" for the webhook-signature header.
 */
#include "events/webhook_signature.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "common/base64.h"

namespace tvk {

std::optional<std::string> WebhookKey(std::string_view secret) {
    constexpr std::string_view kPrefix = "whsec_";
    if (secret.substr(0, kPrefix.size()) != kPrefix)
        return std::nullopt;
    auto key = Base64Decode(secret.substr(kPrefix.size()));
    // Text that does not decode, or nothing after the prefix, yields nullopt.
    if (!key || key->empty())
        return std::nullopt;
    return key;
}

std::string WebhookSignature(std::string_view key, std::string_view id, int64_t timestamp,
                             std::string_view body) {
    std::string signed_text;
    // The 24 extra bytes cover both dots and the longest int64 timestamp, 20 characters with its
    // sign.
    signed_text.reserve(id.size() + body.size() + 24);
    signed_text.append(id).append(".").append(std::to_string(timestamp)).append(".").append(body);
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(signed_text.data()), signed_text.size(), mac, &length);
    return "v1," + Base64Encode(std::string_view(reinterpret_cast<const char*>(mac), length));
}

}  // namespace tvk
