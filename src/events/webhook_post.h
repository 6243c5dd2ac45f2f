#pragma once
// One webhook delivery attempt over HTTP (libcurl): a signed POST, answered or not within the
// time-out. Redirects are not followed (a receiver that moved says so in its settings, not by
// sending the program's events elsewhere), and at most kMaxReplyBytes of a reply are read.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

namespace tvk {

inline constexpr size_t kMaxReplyBytes = 64 * 1024;

struct WebhookPost {
    std::string url;
    std::string key;
    std::string id;  // webhook-id
    int64_t timestamp = 0;
    std::string body;
    std::chrono::milliseconds timeout{10000};
    const std::atomic<bool>* stop = nullptr;  // set: the attempt ends at once
};

struct WebhookReply {
    long status = 0;    // the HTTP status, 0 when none came
    std::string error;  // why it failed ("" for a 2xx)
    bool Delivered() const { return status >= 200 && status < 300; }
};

WebhookReply PostWebhook(const WebhookPost& post);

}  // namespace tvk
