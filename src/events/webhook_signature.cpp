#include "events/webhook_signature.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace tvk {

std::string Base64Encode(std::string_view bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

std::optional<std::string> Base64Decode(std::string_view text) {
    if (text.empty() || text.size() % 4 != 0)
        return std::nullopt;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                            c == '+' || c == '/';
        // "=" only as the last one or two characters.
        if (!letter && !(c == '=' && i + 2 >= text.size() && (i + 1 == text.size() || text[i + 1] == '=')))
            return std::nullopt;
    }
    std::string out(text.size() / 4 * 3, '\0');
    const int n =
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (n < 0)
        return std::nullopt;
    // EVP_DecodeBlock counts the padding as zero bytes.
    size_t size = static_cast<size_t>(n);
    if (text.back() == '=')
        --size;
    if (text[text.size() - 2] == '=')
        --size;
    out.resize(size);
    return out;
}

std::optional<std::string> WebhookKey(std::string_view secret) {
    constexpr std::string_view kPrefix = "whsec_";
    if (secret.substr(0, kPrefix.size()) != kPrefix)
        return std::nullopt;
    auto key = Base64Decode(secret.substr(kPrefix.size()));
    if (!key || key->empty())
        return std::nullopt;
    return key;
}

std::string WebhookSignature(std::string_view key, std::string_view id, int64_t timestamp,
                             std::string_view body) {
    std::string signed_text;
    signed_text.reserve(id.size() + body.size() + 24);
    signed_text.append(id).append(".").append(std::to_string(timestamp)).append(".").append(body);
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(signed_text.data()), signed_text.size(), mac, &length);
    return "v1," + Base64Encode(std::string_view(reinterpret_cast<const char*>(mac), length));
}

}  // namespace tvk
