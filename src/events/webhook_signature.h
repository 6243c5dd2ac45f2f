#pragma once
// Webhook signing the Standard Webhooks way, so receivers check it with their own libraries: the
// signed text is "<webhook-id>.<webhook-timestamp>.<body>", the signature HMAC-SHA256 with the
// endpoint's secret, sent as "v1,<base64>" in "webhook-signature". Secrets are written
// "whsec_<base64 of the key>".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tvk {

// The key of a "whsec_..." secret; nullopt when the text is not one (the caller says so without
// showing the text).
std::optional<std::string> WebhookKey(std::string_view secret);

// "v1,<base64 HMAC-SHA256 of id.timestamp.body>".
std::string WebhookSignature(std::string_view key, std::string_view id, int64_t timestamp,
                             std::string_view body);

}  // namespace tvk
