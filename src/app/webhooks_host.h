#pragma once
// What the webhook settings dialog asks of the hub: the endpoints as the INI and the outbox have
// them, the delivery log, and a redelivery of one event by hand. The rules (which endpoints are
// usable, which take an event, how a delivery is signed) stay with the hub and the outbox; the
// dialog only shows and asks. Both requests are carried out on a worker (they read the database
// and wait for receivers) and answered on the UI thread. UI thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "events/webhook_outbox.h"

namespace tvk {

struct WebhookEndpointState {
    std::string section;  // "webhooks", "webhooks2", ...
    std::string url;
    std::string events;        // the filter; empty: every event
    std::string maskedSecret;  // "whsec_••••••••" and the secret's last four characters
    bool switchedOff = false;  // it answered 410 Gone: nothing goes to it until its url changes
};

struct WebhookOverview {
    std::vector<WebhookEndpointState> endpoints;
    std::vector<std::string> problems;     // endpoints whose settings cannot be used, and why
    std::vector<DeliveryRecord> attempts;  // newest first (attempt 0: a redelivery by hand)
};

class WebhooksHost {
  public:
    virtual ~WebhooksHost() = default;
    // Reads the endpoints and the newest attempts; `show` gets them on the UI thread.
    virtual void ReadWebhooks(std::function<void(WebhookOverview)> show) = 0;
    // Sends event `eventId` once more to every endpoint whose filter takes it; `done` gets
    // whether every one of them took it, and what happened, on the UI thread.
    virtual void RedeliverEvent(int64_t eventId,
                                std::function<void(bool delivered, std::string report)> done) = 0;
};

// The secret as the dialog shows it: never more than its last four characters.
std::string MaskWebhookSecret(const std::string& secret);

}  // namespace tvk
