/*
 * Reads the webhook receivers from "[webhooks]" and "[webhooks2]" to "[webhooks9]". It keeps each
 * section whose url and secret can be used and describes in `problems` every other section that
 * has a url.
 */
#include "events/webhook_settings.h"

#include "common/file_config.h"
#include "common/text.h"
#include "events/webhook_signature.h"

namespace tvk {

std::vector<WebhookEndpoint> LoadWebhookEndpoints(const CFileConfig& config,
                                                  std::vector<std::string>* problems) {
    std::vector<WebhookEndpoint> out;
    for (int n = 1; n <= 9; ++n) {
        const std::string section = n == 1 ? "webhooks" : "webhooks" + std::to_string(n);
        const std::u16string s16 = U16(section);
        WebhookEndpoint e;
        e.section = section;
        e.url = U8(config.GetValue(s16, u"url"));
        // A section without a url is not configured, so it is skipped without a problem line.
        if (e.url.empty())
            continue;
        const auto key = WebhookKey(U8(config.GetValue(s16, u"secret")));
        // A section with a bad url and a bad secret gets one line, the url's.
        if (e.url.rfind("http://", 0) != 0 && e.url.rfind("https://", 0) != 0) {
            if (problems)
                problems->push_back("[" + section + "] url must start with http:// or https://");
            continue;
        }
        if (!key) {
            if (problems)
                problems->push_back("[" + section + "] secret must be whsec_ followed by a base64 key");
            continue;
        }
        e.key = *key;
        e.events = U8(config.GetValue(s16, u"events"));
        out.push_back(std::move(e));
    }
    return out;
}

}  // namespace tvk
