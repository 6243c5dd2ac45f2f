#pragma once
// EventStreams: the live event stream of the local API ("GET /api/events", Server-Sent Events).
//
// The request/reply server reads the request and checks access as for every route, then hands
// the connection over here: its worker and its slot are free again at once, so streams never
// count against the request/reply connections. Streams have their own bound (maxStreams, 256);
// a client beyond it is answered "503 Service Unavailable".
//
// One thread serves every stream. It sleeps in poll() on the streams' sockets and a wake-up
// eventfd; Notify() (a new event was written) wakes it, and its time-out is the next keep-alive
// or stall deadline, so an idle stream costs nothing between two keep-alive comments.
//
// Events are pulled from the feed (the event log), never pushed into per-client queues: a stream
// is given the next batch only when it has taken the previous one. A slow client therefore lags
// behind in the log instead of growing a buffer, and a client that takes nothing for stallTimeout
// while output waits is dropped.
//
// Replay: a client that sends "Last-Event-ID: N" (or "?after=N") gets every event after N in
// order, then the live ones. When events after N were trimmed already (or N is unknown to the
// log), "event: reset" comes first, then what the log still holds. Without an id the stream
// starts with the next event. "?types=call.*,sms.sent" keeps only those types ("x.*" is every
// type that starts with "x.").
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/event_type_filter.h"
#include "localapi/http_request.h"
#include "localapi/socket.h"

namespace tvk {

struct StreamEvent {
    int64_t id = 0;
    std::string type;
    std::string data;  // one line of JSON
};

struct StreamBatch {
    std::vector<StreamEvent> events;  // oldest first
    int64_t oldestKept = 0;           // 0 when the log holds no event
    int64_t lastId = 0;               // the newest id ever given (0: none yet)
};

// What the streams read: the program's event log. Called on the streams' thread only.
class EventFeed {
  public:
    virtual ~EventFeed() = default;
    // Events with ids above `after`, at most `limit` of them, and the log's bounds.
    virtual StreamBatch After(int64_t after, int limit) = 0;
};

struct EventStreamsConfig {
    size_t maxStreams = 256;
    std::chrono::milliseconds keepAlive{15000};     // a comment line after this much quiet
    std::chrono::milliseconds stallTimeout{30000};  // output waiting this long untaken: dropped
    int batch = 100;                                // events read per turn for one stream
};

inline constexpr const char* kStatusUnavailable = "503 Service Unavailable";

class EventStreams {
  public:
    EventStreams(EventFeed& feed, EventStreamsConfig config = {});
    ~EventStreams();
    EventStreams(const EventStreams&) = delete;
    EventStreams& operator=(const EventStreams&) = delete;

    bool Start();
    void Stop();
    // Any thread: events up to `lastId` are in the log.
    void Notify(int64_t lastId);
    // Any thread: takes over the connection of a stream request (access already checked). False
    // when the streams are full or stopped: the caller answers 503.
    bool Open(const Socket& socket, const HttpRequest& request);
    size_t Count() const { return count_.load(); }

  private:
    struct Stream;
    void Run();
    void Admit(Stream& s);
    void Fill(Stream& s);
    bool Flush(Stream& s, std::chrono::steady_clock::time_point now);  // false: drop it
    void Wake();

    EventFeed& feed_;
    const EventStreamsConfig config_;
    int wakeFd_ = -1;
    std::thread thread_;
    std::atomic<int64_t> lastId_{0};
    std::atomic<size_t> count_{0};

    std::mutex mutex_;  // guards incoming_ and stopping_
    std::deque<std::unique_ptr<Stream>> incoming_;
    bool stopping_ = false;

    std::list<std::unique_ptr<Stream>> streams_;  // the thread's own
};

}  // namespace tvk
