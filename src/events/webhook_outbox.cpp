/*
 * Delivers the event log to webhook endpoints, with one thread and one database connection per
 * endpoint, and each endpoint keeps its own place in the log. Run loads or creates the endpoint's
 * row and then calls Step repeatedly; Step skips events the endpoint's type filter rejects and
 * posts the first wanted one. On success or give-up the stored cursor moves past that event, while
 * a failure sets a retry time from RetryDelay. Notify and Stop share mutex_ and cv_ with the
 * threads: Notify raises notified_ to wake idle loops, and Stop sets stopping_ and abort_ and then
 * joins. Every attempt is written to a delivery log trimmed to kDeliveryLogRows rows, and
 * Redeliver resends one event by hand without touching any cursor.
 */
#include "events/webhook_outbox.h"

#include <json/reader.h>

#include <algorithm>

#include "common/event_type_filter.h"
#include "common/log.h"
#include "common/text.h"
#include "data/user_database.h"
#include "events/event_json.h"
#include "events/event_log.h"
#include "events/event_time.h"

namespace tvk {
namespace {

using Clock = std::chrono::steady_clock;

// Asks for one event after id - 1 and keeps it only if its id is exactly id; otherwise an empty
// Event with id 0 comes back, which callers test for.
Event EventById(EventLog& log, int64_t id) {
    std::vector<Event> one = log.After(id - 1, 1);
    return !one.empty() && one[0].id == id ? one[0] : Event{};
}

}  // namespace

// One endpoint's delivery state, held by its thread. cursor, failures, firstFailure and enabled
// mirror its row in table_webhook_endpoint, while retryAt lives only in memory, so after a restart
// the waiting event is tried at once.
struct WebhookOutbox::State {
    WebhookEndpoint endpoint;
    EventTypeFilter filter;
    int64_t cursor = 0;
    // Failed attempts on the waiting event; it picks the retry delay, and the next attempt is
    // recorded as failures + 1.
    int failures = 0;
    int64_t firstFailure = 0;  // Unix time of the first failure of the waiting event
    bool enabled = true;
    // Whether the endpoint's row (its place in the log) is in the database. Until it is, nothing
    // goes out to it: a restart would take it for a new endpoint and start after the newest event.
    bool stored = false;
    Clock::time_point retryAt;
};

// ---- tables ------------------------------------------------------------------------------------

bool WebhookTables::EnsureTables() {
    Statement endpoints = db_.Prepare(
        "create table if not exists table_webhook_endpoint(url text primary key, cursor integer not null,"
        " failures integer default 0, first_failure integer default 0, enabled integer default 1)");
    Statement log = db_.Prepare(
        "create table if not exists table_webhook_log(id integer primary key autoincrement, time text,"
        " url text, event_id integer, event_type text, attempt integer, status integer, error text)");
    // The && means the log table is made only when the endpoint table's statement succeeded.
    return endpoints.Run() && log.Run();
}

std::vector<DeliveryRecord> WebhookTables::Log(int limit) {
    Statement s = db_.Prepare(
        "select time, url, event_id, event_type, attempt, status, error from table_webhook_log"
        " order by id desc limit :limit");
    s.Bind(":limit", limit);
    std::vector<DeliveryRecord> out;
    while (s.Step()) {
        out.push_back(DeliveryRecord{U8(s.Text(0)), U8(s.Text(1)), s.Int64(2), U8(s.Text(3)), s.Int(4),
                                     s.Int(5), U8(s.Text(6))});
    }
    return out;
}

bool WebhookTables::SwitchedOff(const std::string& url) {
    Statement s = db_.Prepare("select enabled from table_webhook_endpoint where url=:url");
    s.Bind(":url", U16(url));
    // A missing row reads as not switched off; only a stored enabled of 0 counts.
    return s.Step() && s.Int(0) == 0;
}

void WebhookTables::Record(const DeliveryRecord& r, std::time_t now) {
    Statement s = db_.Prepare(
        "insert into table_webhook_log(time, url, event_id, event_type, attempt, status, error)"
        " values(:time, :url, :event, :type, :attempt, :status, :error)");
    s.Bind(":time", U16(Rfc3339Local(now))).Bind(":url", U16(r.url)).Bind64(":event", r.eventId);
    s.Bind(":type", U16(r.eventType)).Bind(":attempt", r.attempt).Bind(":status", static_cast<int>(r.status));
    s.Bind(":error", U16(r.error));
    if (!s.Run())
        spdlog::warn("webhooks: an attempt was not written to the delivery log: {}", s.error());
    // Keeps the newest kDeliveryLogRows rows. The subquery picks the id that many places below the
    // newest, and every row at or below it is deleted. Example: with keep 3 and ids 1 to 5, offset
    // 3 gives id 2, so ids 1 and 2 go. With fewer rows the subquery is empty and nothing is
    // deleted.
    Statement trim = db_.Prepare(
        "delete from table_webhook_log where id <= (select id from table_webhook_log order by id desc"
        " limit 1 offset :keep)");
    trim.Bind(":keep", kDeliveryLogRows).Run();
}

// ---- bodies ------------------------------------------------------------------------------------

std::string WebhookBody(const Event& e) {
    Json::Value body;
    body["type"] = e.type;
    body["timestamp"] = e.time;
    body["id"] = Json::Int64(e.id);
    body["account"] = e.account;
    Json::Value data;
    // The parse result is not checked: the body is built whatever the payload holds.
    Json::Reader().parse(e.payload, data);
    body["data"] = data;
    return OneLineJson(body);
}

// Built from the event id alone, so every retry and every hand redelivery of event 42 carries the
// same "evt_42".
std::string WebhookId(const Event& e) {
    return "evt_" + std::to_string(e.id);
}

// ---- the outbox --------------------------------------------------------------------------------

WebhookOutbox::WebhookOutbox(std::string userDbPath, std::vector<WebhookEndpoint> endpoints,
                             WebhookOutboxOptions options)
    : path_(std::move(userDbPath)), endpoints_(std::move(endpoints)), options_(options) {}

WebhookOutbox::~WebhookOutbox() {
    Stop();
}

std::chrono::milliseconds WebhookOutbox::RetryDelay(int failures, std::chrono::milliseconds first) {
    // Multiples of the first delay: 5 s, 30 s, 2 min, 10 min, 30 min, 1 h, 2 h, 4 h, then 8 h.
    static constexpr int kSteps[] = {1, 6, 24, 120, 360, 720, 1440, 2880, 5760};
    // Failures below 1 use the first step, and any count past nine stays on the last. Example:
    // failures 3 gives index 2, so the delay is first * 24.
    const int i = std::clamp(failures, 1, static_cast<int>(std::size(kSteps))) - 1;
    return first * kSteps[i];
}

void WebhookOutbox::Start() {
    // Start has effect only while no threads exist.
    if (!threads_.empty())
        return;
    for (size_t i = 0; i < endpoints_.size(); ++i)
        threads_.emplace_back([this, i] { Run(i); });
}

void WebhookOutbox::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    // abort_ is the flag handed to each PostWebhook in Step, and Step drops any attempt that
    // returns with it set; notify_all wakes threads waiting on cv_.
    abort_ = true;
    cv_.notify_all();
    for (std::thread& t : threads_) {
        if (t.joinable())
            t.join();
    }
}

void WebhookOutbox::Notify(int64_t lastId) {
    {
        std::lock_guard lock(mutex_);
        // max keeps notified_ from going back when notifications arrive out of order; threads only
        // compare it with the value they last saw.
        notified_ = std::max(notified_, lastId);
    }
    cv_.notify_all();
}

void WebhookOutbox::Run(size_t endpoint) {
    const WebhookEndpoint& e = endpoints_[endpoint];
    UserDatabase db;
    if (!db.Open(U16(path_))) {
        spdlog::error("webhooks: the user database cannot be opened; no webhooks are delivered to {}", e.url);
        return;
    }
    // Every endpoint thread writes through its own connection, so a locked database is waited on
    // rather than refused at once.
    db.SetBusyWait(5000);
    WebhookTables tables(db);
    if (!tables.EnsureTables()) {
        spdlog::error("webhooks: the outbox tables cannot be made: {}", db.LastError());
        return;
    }
    EventLog log(db);
    State s;
    s.endpoint = e;
    s.filter = EventTypeFilter(e.events);
    // The read ends before any write: a statement left open would pin this connection to an old
    // snapshot, and its writes would be refused at once.
    bool known = false;
    {
        Statement read = db.Prepare(
            "select cursor, failures, first_failure, enabled from table_webhook_endpoint where url=:url");
        read.Bind(":url", U16(e.url));
        if ((known = read.Step())) {
            s.cursor = read.Int64(0);
            s.failures = read.Int(1);
            s.firstFailure = read.Int64(2);
            s.enabled = read.Int(3) != 0;
        }
    }
    s.stored = known;
    // A new endpoint starts after the newest event and gets nothing from the past. If its row
    // cannot be written, stored stays false and Step keeps trying to store it before sending
    // anything.
    if (!known) {
        s.cursor = log.LastId();
        s.stored = StoreNewEndpoint(db, s);
    }
    if (!s.enabled)
        spdlog::warn(
            "webhooks: {} is switched off (it answered 410 Gone); change its url to send to it again", e.url);
    int64_t seen = -1;
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_)
                return;
            // seen is taken before Step runs, so a Notify during the pass changes notified_ and
            // the wait below returns at once instead of missing it.
            seen = notified_;
        }
        Clock::time_point nextDue = Clock::time_point::max();
        bool worked = false;
        // Step returns true after progress, so this drains the log one event at a time and checks
        // stopping_ between events.
        while (Step(s, db, nextDue)) {
            worked = true;
            std::lock_guard lock(mutex_);
            if (stopping_)
                return;
        }
        // After progress the loop goes round again to take a fresh seen before any wait.
        if (worked)
            continue;
        std::unique_lock lock(mutex_);
        auto woken = [&] { return stopping_ || notified_ != seen; };
        // With no pending retry the thread sleeps until Notify or Stop; otherwise it also wakes at
        // the earliest retry time.
        if (nextDue == Clock::time_point::max())
            cv_.wait(lock, woken);
        else
            cv_.wait_until(lock, nextDue, woken);
    }
}

bool WebhookOutbox::StoreNewEndpoint(UserDatabase& db, const State& s) {
    Statement add =
        db.Prepare("insert or ignore into table_webhook_endpoint(url, cursor) values(:url, :cursor)");
    add.Bind(":url", U16(s.endpoint.url)).Bind64(":cursor", s.cursor);
    if (add.Run())
        return true;
    spdlog::warn("webhooks: the place of {} in the event log was not saved: {}", s.endpoint.url, add.error());
    return false;
}

bool WebhookOutbox::Step(State& s, UserDatabase& db, Clock::time_point& nextDue) {
    if (!s.enabled)
        return false;
    const Clock::time_point now = Clock::now();
    if (now < s.retryAt) {
        nextDue = std::min(nextDue, s.retryAt);
        return false;
    }
    // Nothing is sent before the row exists; when storing fails, the next try comes in one second.
    if (!s.stored && !(s.stored = StoreNewEndpoint(db, s))) {
        s.retryAt = now + std::chrono::seconds(1);  // the database was busy: try again shortly
        nextDue = std::min(nextDue, s.retryAt);
        return false;
    }
    EventLog log(db);
    // Writes the whole in-memory state back to the endpoint's row.
    auto save = [&] {
        Statement w = db.Prepare(
            "update table_webhook_endpoint set cursor=:cursor, failures=:failures, first_failure=:first,"
            " enabled=:enabled where url=:url");
        w.Bind64(":cursor", s.cursor).Bind(":failures", s.failures).Bind64(":first", s.firstFailure);
        w.Bind(":enabled", s.enabled ? 1 : 0).Bind(":url", U16(s.endpoint.url));
        if (!w.Run())
            spdlog::warn("webhooks: the outbox of {} was not saved: {}", s.endpoint.url, w.error());
    };
    Event target;
    bool skipped = false;
    // Looks at up to 50 events past the cursor and moves the cursor over each unwanted one. If all
    // 50 are unwanted, Step saves and returns true, so Run calls it again for the next 50.
    for (const Event& e : log.After(s.cursor, 50)) {
        if (s.filter.Passes(e.type)) {
            target = e;
            break;
        }
        s.cursor = e.id;  // not wanted by this endpoint
        skipped = true;
    }
    // An id of 0 means the batch held no wanted event.
    if (target.id == 0) {
        if (skipped)
            save();
        return skipped;
    }
    const std::time_t unixNow = std::time(nullptr);
    WebhookPost post{s.endpoint.url,
                     s.endpoint.key,
                     WebhookId(target),
                     static_cast<int64_t>(unixNow),
                     WebhookBody(target),
                     options_.timeout,
                     &abort_};
    const WebhookReply reply = PostWebhook(post);
    if (abort_)
        return false;  // stopping: the attempt did not count
    const DeliveryRecord attempt{{},           s.endpoint.url, target.id, target.type, s.failures + 1,
                                 reply.status, reply.error};
    if (reply.Delivered()) {
        s.cursor = target.id;
        s.failures = 0;
        s.firstFailure = 0;
        // The attempt and the new place in one commit: one wait for the disk per delivery, not
        // three. Written one by one when the transaction cannot be had.
        auto write = [&] {
            WebhookTables(db).Record(attempt, unixNow);
            save();
        };
        if (!db.InTransaction(write))
            write();
        return true;
    }
    WebhookTables(db).Record(attempt, unixNow);
    // 410 Gone switches the endpoint off. The cursor stays on this event, and Step returns false
    // at its first check from then on.
    if (reply.status == 410) {
        s.enabled = false;
        save();
        spdlog::warn("webhooks: {} answered 410 Gone: it is switched off", s.endpoint.url);
        return false;
    }
    ++s.failures;
    if (s.firstFailure == 0)
        s.firstFailure = unixNow;
    spdlog::warn("webhooks: event {} to {} failed ({}), attempt {}", target.id, s.endpoint.url, reply.error,
                 s.failures);
    // The time since the first failure is measured in Unix seconds against giveUpAfter's count.
    // Once it is reached, the event is skipped: a status-0 record notes it and the cursor moves
    // on, so the queue is not blocked forever.
    if (unixNow - s.firstFailure >= options_.giveUpAfter.count()) {
        WebhookTables(db).Record(DeliveryRecord{{},
                                                s.endpoint.url,
                                                target.id,
                                                target.type,
                                                s.failures,
                                                0,
                                                "given up: it failed for three days"},
                                 unixNow);
        spdlog::error("webhooks: event {} to {} is given up after failing since {}", target.id,
                      s.endpoint.url, Rfc3339Local(s.firstFailure));
        s.cursor = target.id;
        s.failures = 0;
        s.firstFailure = 0;
        save();
        return true;
    }
    save();
    // retryAt uses the monotonic clock. Example: with firstRetry 5 s, the third failure waits 2
    // min.
    s.retryAt = now + RetryDelay(s.failures, options_.firstRetry);
    nextDue = std::min(nextDue, s.retryAt);
    return false;
}

bool WebhookOutbox::Redeliver(UserDatabase& db, const std::vector<WebhookEndpoint>& endpoints,
                              int64_t eventId, std::string& out, std::chrono::milliseconds timeout) {
    WebhookTables tables(db);
    tables.EnsureTables();
    EventLog log(db);
    // An eventId of 0 or below is never looked up.
    const Event e = eventId > 0 ? EventById(log, eventId) : Event{};
    if (e.id == 0) {
        out = "No event " + std::to_string(eventId) + " in the event log (it may have been trimmed)\n";
        return false;
    }
    bool all = true;
    int sent = 0;
    for (const WebhookEndpoint& endpoint : endpoints) {
        if (!EventTypeFilter(endpoint.events).Passes(e.type))
            continue;
        const std::time_t now = std::time(nullptr);
        // Each endpoint whose filter takes the type gets one post, whatever its cursor or enabled
        // state.
        const WebhookReply reply = PostWebhook(
            {endpoint.url, endpoint.key, WebhookId(e), static_cast<int64_t>(now), WebhookBody(e), timeout});
        // Attempt 0 in the delivery log: a redelivery by hand.
        tables.Record(DeliveryRecord{{}, endpoint.url, e.id, e.type, 0, reply.status, reply.error}, now);
        out += endpoint.url + ": " +
               (reply.Delivered() ? "delivered (HTTP " + std::to_string(reply.status) + ")"
                                  : "failed (" + reply.error + ")") +
               "\n";
        // The result is true only when at least one endpoint took the event type and every post
        // was delivered.
        all = all && reply.Delivered();
        ++sent;
    }
    if (sent == 0) {
        out += "No webhook endpoint takes events of type " + e.type + "\n";
        return false;
    }
    return all;
}

}  // namespace tvk
