#pragma once
// WebhookOutbox: delivers the event log to the webhook endpoints, in order per endpoint, at
// least once.
//
// The outbox is the event log itself plus one row per endpoint (table_webhook_endpoint: the id
// of the last event delivered, the failures of the next one). An event counts as delivered only
// once the receiver answered 2xx and that was written, so a kill -9 at any moment costs at most
// a second delivery of one event (receivers dedupe on webhook-id). An endpoint first seen starts
// with the next event, not with the whole history.
//
// A failed delivery is retried after growing delays (5 s, 30 s, 2 min, 10 min, 30 min, 1 h, 2 h,
// 4 h, then every 8 h); events behind it wait, so the receiver sees them in order. An event that
// fails for three days is given up (said in the delivery log) and the next one goes. A 410 Gone
// switches the endpoint off until its url changes. Each attempt is written to the delivery log
// (table_webhook_log: the newest kDeliveryLogRows are kept).
//
// One thread per endpoint, each with its own connection to the user database, so a receiver
// that hangs until the time-out holds up its own events only. Each sleeps on a condition variable
// until an event is written (Notify) or its next retry is due; nothing polls.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "events/webhook_post.h"
#include "events/webhook_settings.h"

namespace tvk {

class UserDatabase;
struct Event;

inline constexpr int kDeliveryLogRows = 1000;

struct WebhookOutboxOptions {
    // The first retry delay; the later ones keep their proportions to it (tests shorten it).
    std::chrono::milliseconds firstRetry{5000};
    std::chrono::seconds giveUpAfter{3 * 24 * 3600};
    std::chrono::milliseconds timeout{10000};
};

// One line of the delivery log.
struct DeliveryRecord {
    std::string time;  // RFC 3339
    std::string url;
    int64_t eventId = 0;
    std::string eventType;
    int attempt = 0;
    long status = 0;
    std::string error;
};

// The tables of the outbox, on a connection the caller owns (the outbox's thread, or a one-shot
// command).
class WebhookTables {
  public:
    explicit WebhookTables(UserDatabase& db) : db_(db) {}
    bool EnsureTables();
    // The newest `limit` attempts, newest first.
    std::vector<DeliveryRecord> Log(int limit);
    // The endpoint answered 410 Gone and gets nothing until its url changes.
    bool SwitchedOff(const std::string& url);
    void Record(const DeliveryRecord& r, std::time_t now);

  private:
    friend class WebhookOutbox;
    UserDatabase& db_;
};

// The request body of an event: {"type", "timestamp", "id", "account", "data"}.
std::string WebhookBody(const Event& e);
// webhook-id of an event: "evt_<id>", the same on every attempt and redelivery.
std::string WebhookId(const Event& e);

class WebhookOutbox {
  public:
    WebhookOutbox(std::string userDbPath, std::vector<WebhookEndpoint> endpoints,
                  WebhookOutboxOptions options = {});
    ~WebhookOutbox();
    WebhookOutbox(const WebhookOutbox&) = delete;
    WebhookOutbox& operator=(const WebhookOutbox&) = delete;

    void Start();
    // Waits for an attempt in progress (at most its time-out).
    void Stop();
    // Any thread: events up to `lastId` are in the log.
    void Notify(int64_t lastId);

    // The retry delay after `failures` failed attempts.
    static std::chrono::milliseconds RetryDelay(int failures, std::chrono::milliseconds first);

    // Delivers event `eventId` once more to every endpoint whose filter takes it (the order of
    // the outbox is not changed). True when every one of them took it; `out` says what happened.
    static bool Redeliver(UserDatabase& db, const std::vector<WebhookEndpoint>& endpoints, int64_t eventId,
                          std::string& out, std::chrono::milliseconds timeout = std::chrono::seconds(10));

  private:
    struct State;
    void Run(size_t endpoint);
    // One step for one endpoint: false when it has nothing to do now.
    // Writes the row of an endpoint seen for the first time, at its cursor; false (and a log
    // line) when the database did not take it.
    static bool StoreNewEndpoint(UserDatabase& db, const State& s);
    bool Step(State& s, UserDatabase& db, std::chrono::steady_clock::time_point& nextDue);

    const std::string path_;
    std::vector<WebhookEndpoint> endpoints_;
    const WebhookOutboxOptions options_;
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool stopping_ = false;
    std::atomic<bool> abort_{false};  // ends an attempt in progress when stopping
    int64_t notified_ = 0;            // mutex_
};

}  // namespace tvk
