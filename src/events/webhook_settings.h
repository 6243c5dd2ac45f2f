#pragma once
// Webhook endpoints from the INI: "[webhooks]" and, for more receivers, "[webhooks2]" up to
// "[webhooks9]", each with url= (http or https), secret= (whsec_...) and events= (a type filter
// such as "call.*,sms.sent"; empty: every event).
#include <string>
#include <vector>

namespace tvk {

class CFileConfig;

struct WebhookEndpoint {
    std::string section;  // "webhooks", "webhooks2", ...
    std::string url;
    std::string key;  // the decoded secret (never logged)
    std::string events;
};

// The endpoints whose settings are usable; each unusable one is described in `problems` (the
// secret's text is never part of a description).
std::vector<WebhookEndpoint> LoadWebhookEndpoints(const CFileConfig& config,
                                                  std::vector<std::string>* problems);

}  // namespace tvk
