/*
 * Makes one signed webhook POST with libcurl and turns the outcome into a WebhookReply.
 * PostWebhook signs the body with WebhookSignature and sends the id, timestamp and signature as
 * headers. KeepSome counts the reply bytes and cuts off a reply longer than kMaxReplyBytes.
 * StopRequested lets the caller's stop flag end a transfer early.
 */
#include "events/webhook_post.h"

#include <curl/curl.h>

#include <memory>

#include "events/webhook_signature.h"

namespace tvk {
namespace {

// Curl treats any return other than size * count as a write error and ends the transfer; with the
// 64 KiB bound, a 70 000-byte reply fails on the chunk that takes the count past 65 536.
size_t KeepSome(char*, size_t size, size_t count, void* user) {
    auto* kept = static_cast<size_t*>(user);
    *kept += size * count;
    // A reply larger than the bound ends the transfer; its status is known by then.
    return *kept > kMaxReplyBytes ? 0 : size * count;
}

// A nonzero return from the progress callback aborts the transfer; a null flag never does.
int StopRequested(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* stop = static_cast<const std::atomic<bool>*>(user);
    return stop && stop->load() ? 1 : 0;
}

}  // namespace

WebhookReply PostWebhook(const WebhookPost& post) {
    WebhookReply reply;
    std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        reply.error = "libcurl could not start";
        return reply;
    }
    const std::string signature = WebhookSignature(post.key, post.id, post.timestamp, post.body);
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Content-Type: application/json");
    headers = curl_slist_append(headers, ("webhook-id: " + post.id).c_str());
    headers = curl_slist_append(headers, ("webhook-timestamp: " + std::to_string(post.timestamp)).c_str());
    headers = curl_slist_append(headers, ("webhook-signature: " + signature).c_str());
    // An empty "Expect:" header keeps curl from sending Expect: 100-continue and waiting for the
    // receiver before sending the body.
    headers = curl_slist_append(headers, "Expect:");
    std::unique_ptr<curl_slist, void (*)(curl_slist*)> headerList(headers, curl_slist_free_all);
    size_t kept = 0;
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, post.url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, post.body.c_str());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(post.body.size()));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &KeepSome);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &kept);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(post.timeout.count()));
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(post.timeout.count()));
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &StopRequested);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(post.stop));
    // The progress callback, and with it the stop check, runs only when a stop flag was given.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, post.stop ? 0L : 1L);
    const CURLcode done = curl_easy_perform(c);
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply.status);
    // A write error that comes with a status means KeepSome cut a long reply short, and that
    // status stands. Any other failure, or no status at all, becomes status 0 with curl's reason.
    if (done != CURLE_OK && !(done == CURLE_WRITE_ERROR && reply.status != 0)) {
        reply.status = 0;
        reply.error = curl_easy_strerror(done);
        return reply;
    }
    if (reply.status >= 300 && reply.status < 400)
        reply.error = "redirect not followed";
    else if (!reply.Delivered())
        reply.error = "HTTP " + std::to_string(reply.status);
    return reply;
}

}  // namespace tvk
