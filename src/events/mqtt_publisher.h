#pragma once
// MqttPublisher: publishes the event log to an MQTT broker (libmosquitto), in order, at least
// once.
//
// Each event goes with QoS 1 to tovrilka/<seat>/events/<type>; its payload is the event's JSON,
// the same line the local API's stream sends as "data:". tovrilka/<seat>/status is kept retained
// by the broker: "online" once connected, "offline" when the program stops, and "offline" as the
// connection's last will, so the broker says it for a program that vanished.
//
// The place in the log is the id of the last event the broker acknowledged (PUBACK), kept in the
// user database per broker and seat (table_mqtt_cursor), so events made while the broker was
// away, or while the program was not running, go out in order once it is back. A broker and
// seat first seen start with the next event. Up to kWindow events are in flight at once; the
// place moves only over events that are all acknowledged.
//
// One thread of its own with its own connection to the user database. It runs libmosquitto's
// socket in its own poll() beside an eventfd that Notify() and Stop() write: it wakes for the
// broker's traffic, new events, and the keep-alive ping; nothing polls when idle. A lost or
// refused connection is tried again after growing delays (1 s doubling up to 5 min by default);
// each new connection is a new client, which starts again from the acknowledged place.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "events/mqtt_settings.h"

namespace tvk {

class UserDatabase;

struct MqttOptions {
    std::chrono::milliseconds firstRetry{1000};
    std::chrono::milliseconds maxRetry{300000};
    int keepAliveSeconds = 60;
    std::chrono::milliseconds connectTimeout{10000};  // for the broker's answer to CONNECT
};

enum class MqttState {
    kConnecting,
    kOnline,
    kAway,     // no connection (the broker does not answer, or it went away)
    kRefused,  // the broker refused the connection (its credentials, most often)
    kStopped,
};

struct MqttStatus {
    MqttState state = MqttState::kConnecting;
    std::string detail;  // why (never the password)
    int64_t acked = 0;   // the last event the broker acknowledged
};

const char* MqttStateName(MqttState state);

// The publisher's place in the event log, on a connection the caller owns.
class MqttCursorTable {
  public:
    explicit MqttCursorTable(UserDatabase& db) : db_(db) {}
    bool EnsureTable();
    // The acknowledged place of this broker and seat; false when none is stored.
    bool Read(const std::string& key, int64_t& cursor);
    bool Write(const std::string& key, int64_t cursor);
    // The state the publisher last reported, with its time (RFC 3339) and detail; "" when none.
    bool WriteState(const std::string& key, const MqttStatus& status, std::time_t now);
    std::string StateText(const std::string& key);

  private:
    UserDatabase& db_;
};

// "url seat": a place per broker and seat.
std::string MqttCursorKey(const MqttSettings& settings);

class MqttPublisher {
  public:
    static constexpr int kWindow = 20;

    // `onStatus` is called on the publisher's thread each time the state changes.
    MqttPublisher(std::string userDbPath, MqttSettings settings, MqttOptions options,
                  std::function<void(const MqttStatus&)> onStatus);
    ~MqttPublisher();
    MqttPublisher(const MqttPublisher&) = delete;
    MqttPublisher& operator=(const MqttPublisher&) = delete;

    bool Start();
    // Publishes "offline" (when connected) and ends the thread, waiting at most a second or two.
    void Stop();
    // Any thread: events up to `lastId` are in the log.
    void Notify(int64_t lastId);

  private:
    struct Session;
    void Run();
    // One connection, from the attempt to its end; true when it came online.
    bool Connect(Session& session);
    void Wake();
    bool Stopping();
    // Waits until `until` or Stop(); false when stopping.
    bool Sleep(std::chrono::steady_clock::time_point until);
    void Report(MqttState state, std::string detail);

    const std::string path_;
    const MqttSettings settings_;
    const MqttOptions options_;
    std::function<void(const MqttStatus&)> onStatus_;
    int wakeFd_ = -1;
    std::thread thread_;
    std::mutex mutex_;
    bool stopping_ = false;  // mutex_
    std::atomic<int64_t> notified_{0};
    // The thread's own.
    UserDatabase* db_ = nullptr;
    int64_t acked_ = 0;
    MqttStatus last_;
    bool reported_ = false;
};

}  // namespace tvk
