/*
 * Publishes the event log to an MQTT broker from a thread of its own, driving libmosquitto by hand
 * with poll. Run opens its own user-database connection and loads or creates the acknowledged
 * place in table_mqtt_cursor. It then calls Connect, which publishes events after that place at
 * QoS 1 within a window of kWindow and moves and saves the place as the broker acknowledges them
 * in order. When a connection ends, Run waits with a growing delay and tries again. Notify and
 * Stop wake the thread through an eventfd, and Report logs, stores and forwards state changes.
 */
#include "events/mqtt_publisher.h"

#include <mosquitto.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>

#include "common/event_type_filter.h"
#include "common/log.h"
#include "common/text.h"
#include "data/user_database.h"
#include "events/event_log.h"
#include "events/event_time.h"

namespace tvk {
namespace {

using Clock = std::chrono::steady_clock;

// The retained status texts: kOnline after the broker accepts, and kOffline both as the will and
// as the clean goodbye.
constexpr const char* kOnline = "online";
constexpr const char* kOffline = "offline";
// How long a stopping program waits for the broker to take its "offline".
constexpr auto kGoodbyeWait = std::chrono::milliseconds(1500);

// mosquitto_lib_init runs once per process, however many publishers start.
std::once_flag libraryStarted;

// The clamp to 0..3,600,000 fits poll's int timeout; a deadline already past gives 0.
int MillisUntil(Clock::time_point until) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 3600 * 1000));
}

// MOSQ_ERR_ERRNO means the cause is in errno, so strerror describes it; other codes go to
// mosquitto_strerror.
std::string ErrorText(int rc) {
    if (rc == MOSQ_ERR_ERRNO)
        return std::strerror(errno);
    return mosquitto_strerror(rc);
}

}  // namespace

const char* MqttStateName(MqttState state) {
    switch (state) {
        case MqttState::kConnecting:
            return "connecting";
        case MqttState::kOnline:
            return "online";
        case MqttState::kAway:
            return "away";
        case MqttState::kRefused:
            return "refused";
        case MqttState::kStopped:
            return "stopped";
    }
    // A value outside the listed states gives "".
    return "";
}

// ---- the place in the log ----------------------------------------------------------------------

std::string MqttCursorKey(const MqttSettings& settings) {
    // A place belongs to a broker URL and a seat together: the same seat on another broker, or
    // another seat on the same broker, keeps a separate place.
    return settings.url + " " + settings.seat;
}

// state, detail and time are filled only by WriteState; Write touches only cursor.
bool MqttCursorTable::EnsureTable() {
    return db_
        .Prepare(
            "create table if not exists table_mqtt_cursor(target text primary key, cursor integer not null,"
            " state text default '', detail text default '', time text default '')")
        .Run();
}

// False when the key has no row yet, which Run takes as a first connection; cursor is then left as
// it was.
bool MqttCursorTable::Read(const std::string& key, int64_t& cursor) {
    Statement s = db_.Prepare("select cursor from table_mqtt_cursor where target=:target");
    s.Bind(":target", U16(key));
    if (!s.Step())
        return false;
    cursor = s.Int64(0);
    return true;
}

// Creates the row on the first save; after that only cursor is replaced, and state, detail and
// time stay.
bool MqttCursorTable::Write(const std::string& key, int64_t cursor) {
    Statement s = db_.Prepare(
        "insert into table_mqtt_cursor(target, cursor) values(:target, :cursor)"
        " on conflict(target) do update set cursor=excluded.cursor");
    s.Bind(":target", U16(key)).Bind64(":cursor", cursor);
    if (s.Run())
        return true;
    spdlog::warn("mqtt: the place in the event log was not saved: {}", s.error());
    return false;
}

// An update only: for a key with no row it changes nothing.
bool MqttCursorTable::WriteState(const std::string& key, const MqttStatus& status, std::time_t now) {
    Statement s = db_.Prepare(
        "update table_mqtt_cursor set state=:state, detail=:detail, time=:time where target=:target");
    s.Bind(":state", U16(MqttStateName(status.state))).Bind(":detail", U16(status.detail));
    s.Bind(":time", U16(Rfc3339Local(now))).Bind(":target", U16(key));
    return s.Run();
}

std::string MqttCursorTable::StateText(const std::string& key) {
    Statement s =
        db_.Prepare("select time, state, detail, cursor from table_mqtt_cursor where target=:target");
    s.Bind(":target", U16(key));
    if (!s.Step())
        return {};
    // Tab-separated: time, state, the detail when not empty, then the place. An example is
    // "…\tonline\tacknowledged up to event 42"; a key with no row gives "".
    std::string out = U8(s.Text(0)) + "\t" + U8(s.Text(1));
    if (!s.Text(2).empty())
        out += "\t" + U8(s.Text(2));
    return out + "\tacknowledged up to event " + std::to_string(s.Int64(3));
}

// ---- one connection ----------------------------------------------------------------------------

struct MqttPublisher::Session {
    // One event awaiting the broker's PUBACK. mid is libmosquitto's message id, -1 for an event
    // the filter left out, which starts acked.
    struct InFlight {
        int mid = 0;
        int64_t id = 0;
        bool acked = false;
    };
    mosquitto* mosq = nullptr;
    std::deque<InFlight> pending;
    // The id of the last event this session took from the log, whether published or skipped; fill
    // asks for events after it.
    int64_t sent = 0;
    bool online = false;
    int refused = 0;  // the broker's CONNACK code when it refused
    // Stays -1 until the goodbye is published; the publish callback compares each mid against it.
    int goodbyeMid = -1;
    bool goodbyeAcked = false;

    ~Session() {
        if (mosq)
            mosquitto_destroy(mosq);
    }
};

// ---- the publisher -----------------------------------------------------------------------------

MqttPublisher::MqttPublisher(std::string userDbPath, MqttSettings settings, MqttOptions options,
                             std::function<void(const MqttStatus&)> onStatus)
    : path_(std::move(userDbPath)),
      settings_(std::move(settings)),
      options_(options),
      onStatus_(std::move(onStatus)) {}

// Stop joins the thread before the eventfd is closed, so the thread never polls a closed
// descriptor.
MqttPublisher::~MqttPublisher() {
    Stop();
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
}

bool MqttPublisher::Start() {
    // While a thread exists, Start changes nothing and reports success.
    if (thread_.joinable())
        return true;
    std::call_once(libraryStarted, [] { mosquitto_lib_init(); });
    // The eventfd counts wake-ups, and one read resets it to zero, so many Notify calls between
    // two polls wake the thread only once.
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0) {
        spdlog::error("mqtt: cannot start: {}", std::strerror(errno));
        return false;
    }
    thread_ = std::thread([this] { Run(); });
    return true;
}

void MqttPublisher::Stop() {
    {
        std::lock_guard lock(mutex_);
        // The flag is set under the mutex before Wake, so a thread about to poll either sees it or
        // is woken.
        stopping_ = true;
    }
    Wake();
    if (thread_.joinable())
        thread_.join();
}

void MqttPublisher::Notify(int64_t lastId) {
    int64_t seen = notified_.load();
    // notified_ only grows: compare_exchange_weak reloads seen when another thread wins the race,
    // and a lastId not above it stops the loop. From 10, Notify(12) stores 12 and a later
    // Notify(11) keeps 12; both wake.
    while (lastId > seen && !notified_.compare_exchange_weak(seen, lastId)) {
    }
    Wake();
}

void MqttPublisher::Wake() {
    if (wakeFd_ >= 0) {
        const uint64_t one = 1;
        // With EFD_NONBLOCK, a write that would overflow the counter fails, but the counter is
        // nonzero then and the poll wakes anyway.
        [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
    }
}

bool MqttPublisher::Stopping() {
    std::lock_guard lock(mutex_);
    return stopping_;
}

// A wake-up only drains the counter and waits on. Returns true when until is reached and false
// once Stop was called.
bool MqttPublisher::Sleep(Clock::time_point until) {
    while (!Stopping()) {
        const int wait = MillisUntil(until);
        if (wait == 0)
            return true;
        pollfd p{wakeFd_, POLLIN, 0};
        if (::poll(&p, 1, wait) > 0) {
            uint64_t n = 0;
            [[maybe_unused]] ssize_t r = ::read(wakeFd_, &n, sizeof n);
        }
    }
    return false;
}

void MqttPublisher::Report(MqttState state, std::string detail) {
    // A repeat of the same state and detail only refreshes acked: no log line, no database write
    // and no callback.
    if (reported_ && last_.state == state && last_.detail == detail) {
        last_.acked = acked_;
        return;
    }
    reported_ = true;
    // acked_ travels with the status, so onStatus sees how far the broker has confirmed.
    last_ = MqttStatus{state, std::move(detail), acked_};
    switch (state) {
        case MqttState::kOnline:
            spdlog::info("mqtt: online at {} as seat {}; events after {} go out", settings_.url,
                         settings_.seat, acked_);
            break;
        case MqttState::kAway:
            spdlog::warn(
                "mqtt: no connection to {}: {}; events wait in the event log and go out when it is back",
                settings_.url, last_.detail);
            break;
        case MqttState::kRefused:
            spdlog::error(
                "mqtt: the broker at {} refused the connection: {}; check [mqtt] user= and password=",
                settings_.url, last_.detail);
            break;
        case MqttState::kConnecting:
        case MqttState::kStopped:
            break;
    }
    // db_ is set only while Run holds its database.
    if (db_)
        MqttCursorTable(*db_).WriteState(MqttCursorKey(settings_), last_, std::time(nullptr));
    if (onStatus_)
        onStatus_(last_);
}

void MqttPublisher::Run() {
    // A connection of this thread's own; the program's connection belongs to the UI thread.
    UserDatabase db;
    if (!db.Open(U16(path_))) {
        spdlog::error("mqtt: the user database cannot be opened; no events go to the broker");
        return;
    }
    db.SetBusyWait(5000);
    MqttCursorTable table(db);
    if (!table.EnsureTable()) {
        spdlog::error("mqtt: the table of the broker's place cannot be made: {}", db.LastError());
        return;
    }
    db_ = &db;
    const std::string key = MqttCursorKey(settings_);
    // The first place must be saved before anything is published. A failed write is retried each
    // second until it succeeds or Stop comes.
    if (!table.Read(key, acked_)) {
        // A broker and seat first seen start with the next event, not with the whole history.
        acked_ = EventLog(db).LastId();
        while (!table.Write(key, acked_)) {
            if (!Sleep(Clock::now() + std::chrono::seconds(1))) {
                db_ = nullptr;
                return;
            }
        }
    }
    // The delay doubles after each attempt that did not come online and is capped at maxRetry, and
    // an attempt that came online resets it. With firstRetry 1 s and maxRetry 60 s the waits run
    // 1, 2, 4 … 32, 60, 60 s.
    std::chrono::milliseconds delay = options_.firstRetry;
    while (!Stopping()) {
        // A new Session for each attempt means a new client and an empty window.
        Session session;
        const bool cameOnline = Connect(session);
        if (Stopping())
            break;
        if (cameOnline)
            delay = options_.firstRetry;
        if (!Sleep(Clock::now() + delay))
            break;
        delay = std::min(delay * 2, options_.maxRetry);
    }
    Report(MqttState::kStopped, {});
    db_ = nullptr;
}

bool MqttPublisher::Connect(Session& session) {
    const std::string clientId = "tovrilka-" + settings_.seat;
    // Clean session. &session is the userdata the callbacks receive; the Session outlives every
    // loop call on this client because both end with Connect's caller.
    session.mosq = mosquitto_new(clientId.c_str(), true, &session);
    if (!session.mosq) {
        Report(MqttState::kAway, "libmosquitto could not make a client");
        return false;
    }
    mosquitto* mosq = session.mosq;
    mosquitto_int_option(mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    // kWindow bounds both libmosquitto's in-flight count and the pending deque that fill keeps.
    mosquitto_max_inflight_messages_set(mosq, kWindow);
    if (!settings_.user.empty())
        mosquitto_username_pw_set(mosq, settings_.user.c_str(),
                                  settings_.password.empty() ? nullptr : settings_.password.c_str());
    const std::string statusTopic = settings_.StatusTopic();
    // The retained will makes the broker itself mark the seat offline if the connection drops
    // without a disconnect.
    mosquitto_will_set(mosq, statusTopic.c_str(), static_cast<int>(std::strlen(kOffline)), kOffline, 1, true);
    if (settings_.tls) {
        // The system's certificate authorities decide, and the host name must match.
        mosquitto_int_option(mosq, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
        mosquitto_tls_opts_set(mosq, 1, nullptr, nullptr);
    }
    // The callbacks run inside mosquitto_loop_read, loop_write or loop_misc on this thread, so
    // they use Session without locks.
    mosquitto_connect_callback_set(mosq, [](mosquitto*, void* user, int rc) {
        auto* s = static_cast<Session*>(user);
        if (rc == 0)
            s->online = true;
        else
            s->refused = rc;
    });
    // An entry acked out of order waits for those ahead of it, since advance only takes from the
    // front.
    mosquitto_publish_callback_set(mosq, [](mosquitto*, void* user, int mid) {
        auto* s = static_cast<Session*>(user);
        if (mid == s->goodbyeMid)
            s->goodbyeAcked = true;
        for (Session::InFlight& f : s->pending) {
            if (f.mid == mid)
                f.acked = true;
        }
    });
    const std::string where = settings_.host + ":" + std::to_string(settings_.port);
    // The connect returns before the CONNACK; the loop below waits for online until answerBy.
    int rc = mosquitto_connect_async(mosq, settings_.host.c_str(), settings_.port, options_.keepAliveSeconds);
    if (rc != MOSQ_ERR_SUCCESS) {
        Report(MqttState::kAway, where + ": " + ErrorText(rc));
        return false;
    }

    EventLog log(*db_);
    MqttCursorTable table(*db_);
    const std::string key = MqttCursorKey(settings_);
    const EventTypeFilter filter(settings_.events);
    // Publishing restarts at the acknowledged place, so events sent but never acknowledged in an
    // earlier session go out again.
    session.sent = acked_;
    const Clock::time_point answerBy = Clock::now() + options_.connectTimeout;
    bool announced = false;
    std::string lost;
    // Moves the acknowledged place over the events at the front that the broker took.
    auto advance = [&] {
        const int64_t before = acked_;
        // With pending ids 5 (acked), 6 (not acked), 7 (acked), acked_ becomes 5 and ids 6 and 7
        // stay. The row is written only when acked_ moved.
        while (!session.pending.empty() && session.pending.front().acked) {
            acked_ = session.pending.front().id;
            session.pending.pop_front();
        }
        if (acked_ != before)
            table.Write(key, acked_);
    };
    // Publishes what waits in the log, up to the window.
    auto fill = [&]() -> bool {
        for (;;) {
            // Events the filter leaves out count as taken at once: they leave the window here.
            advance();
            if (session.pending.size() >= static_cast<size_t>(kWindow))
                return true;
            // Fetches no more than the free room in the window, counting from session.sent.
            const std::vector<Event> events =
                log.After(session.sent, kWindow - static_cast<int>(session.pending.size()));
            if (events.empty())
                return true;
            for (const Event& e : events) {
                session.sent = e.id;
                if (!filter.Passes(e.type)) {
                    session.pending.push_back({-1, e.id, true});
                    continue;
                }
                int mid = 0;
                const std::string topic = settings_.EventTopic(e.type);
                const int prc =
                    mosquitto_publish(mosq, &mid, topic.c_str(), static_cast<int>(e.payload.size()),
                                      e.payload.data(), 1, false);
                // The session ends here. The next session fetches again from acked_, so this event
                // and those after it are not lost.
                if (prc != MOSQ_ERR_SUCCESS) {
                    lost = "publishing event " + std::to_string(e.id) + " failed: " + ErrorText(prc);
                    return false;
                }
                session.pending.push_back({mid, e.id, false});
            }
        }
    };
    // One turn of the socket: waits for traffic, a wake-up or the deadline, then lets
    // libmosquitto read, write and keep the connection alive. False when the connection ended.
    auto turn = [&](int waitMs) -> bool {
        // POLLOUT is asked for only while libmosquitto has bytes to write, so an idle connection
        // does not spin.
        pollfd fds[2] = {{mosquitto_socket(mosq),
                          static_cast<short>(POLLIN | (mosquitto_want_write(mosq) ? POLLOUT : 0)), 0},
                         {wakeFd_, POLLIN, 0}};
        if (fds[0].fd < 0) {
            lost = "the connection closed";
            return false;
        }
        // EINTR carries on as if the wait had timed out.
        if (::poll(fds, 2, waitMs) < 0 && errno != EINTR) {
            lost = std::strerror(errno);
            return false;
        }
        if (fds[1].revents & POLLIN) {
            uint64_t n = 0;
            [[maybe_unused]] ssize_t r = ::read(wakeFd_, &n, sizeof n);
        }
        int lrc = MOSQ_ERR_SUCCESS;
        // POLLERR and POLLHUP also go to loop_read, which then reports the lost connection.
        if (fds[0].revents & (POLLIN | POLLERR | POLLHUP))
            lrc = mosquitto_loop_read(mosq, 1);
        if (lrc == MOSQ_ERR_SUCCESS && (fds[0].revents & POLLOUT))
            lrc = mosquitto_loop_write(mosq, 1);
        if (lrc == MOSQ_ERR_SUCCESS)
            lrc = mosquitto_loop_misc(mosq);
        // A refusal is checked before lrc: the connect callback sets it during loop_read, and it
        // is reported as kRefused rather than as a lost connection.
        if (session.refused != 0)
            return false;
        if (lrc != MOSQ_ERR_SUCCESS) {
            lost =
                lrc == MOSQ_ERR_CONN_LOST ? std::string("the broker closed the connection") : ErrorText(lrc);
            return false;
        }
        return true;
    };

    for (;;) {
        if (Stopping()) {
            if (session.online) {
                // A clean goodbye: the retained status says "offline" (the will is not sent then).
                mosquitto_publish(mosq, &session.goodbyeMid, statusTopic.c_str(),
                                  static_cast<int>(std::strlen(kOffline)), kOffline, 1, true);
                const Clock::time_point until = Clock::now() + kGoodbyeWait;
                while (!session.goodbyeAcked && Clock::now() < until && turn(MillisUntil(until))) {
                }
                advance();
                mosquitto_disconnect(mosq);
                mosquitto_loop_write(mosq, 1);
            }
            // Whether the session was online decides in Run whether the delay resets.
            return session.online;
        }
        // The retained online status goes out once per session, on the first turn after the
        // CONNACK.
        if (session.online && !announced) {
            announced = true;
            mosquitto_publish(mosq, nullptr, statusTopic.c_str(), static_cast<int>(std::strlen(kOnline)),
                              kOnline, 1, true);
            Report(MqttState::kOnline, {});
        }
        if (session.online) {
            if (!fill())
                break;
            advance();
        }
        // Online, the only timed wake-up is the keep-alive ping; before the broker's answer, the
        // time it has to give it.
        const int waitMs = session.online ? options_.keepAliveSeconds * 500 : MillisUntil(answerBy);
        // Before the CONNACK, a deadline that has reached 0 ends the attempt.
        if (!session.online && waitMs == 0) {
            lost = "the broker did not answer within " +
                   std::to_string(options_.connectTimeout.count() / 1000) + " s";
            break;
        }
        if (!turn(waitMs))
            break;
        advance();
    }
    // The last advance saves whatever acks the final turn brought before the state is reported.
    advance();
    if (session.refused != 0) {
        Report(MqttState::kRefused, mosquitto_connack_string(session.refused));
    } else {
        Report(MqttState::kAway, where + ": " + (lost.empty() ? std::string("the connection ended") : lost));
    }
    return session.online;
}

}  // namespace tvk
