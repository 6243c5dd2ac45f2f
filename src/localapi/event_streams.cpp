#include "localapi/event_streams.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "common/log.h"

namespace tvk {
namespace {

using Clock = std::chrono::steady_clock;

// Bytes a client may send on a stream connection (it has nothing to say) before it is dropped.
constexpr size_t kMaxClientBytes = 64 * 1024;
constexpr int kStreamSendBuffer = 64 * 1024;
constexpr int kRoundsPerTurn = 16;

bool ParseId(const std::string& text, int64_t& id) {
    if (text.empty())
        return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    return ec == std::errc() && end == text.data() + text.size() && id >= 0;
}

std::string Head(const HttpRequest& request) {
    std::string head =
        "HTTP/1.1 200 OK\r\n"
        "Content-Type: text/event-stream; charset=utf-8\r\n"
        "Cache-Control: no-cache\r\n"
        "Connection: keep-alive\r\n"
        "X-Accel-Buffering: no\r\n";
    // A page's EventSource with credentials needs its own origin named (the origin passed the
    // access check already); programs get the same "*" as every other route.
    if (request.originGiven && !request.origin.empty() && request.origin != "null") {
        head += "Access-Control-Allow-Origin: " + request.origin +
                "\r\nAccess-Control-Allow-Credentials: true\r\nVary: Origin\r\n";
    } else {
        head += "Access-Control-Allow-Origin: *\r\n";
    }
    // Browsers wait this long before reconnecting after a drop.
    return head + "\r\nretry: 2000\n\n";
}

}  // namespace

struct EventStreams::Stream {
    Socket socket;
    EventTypeFilter filter;
    bool replay = false;             // the client gave an id to go on from
    int64_t cursor = 0;              // the last event id looked at for this stream
    std::string out;                 // what waits to be sent
    size_t sent = 0;                 // of `out`
    size_t received = 0;             // bytes the client sent, dropped
    bool gone = false;               // the client went away: dropped at the end of the turn
    Clock::time_point lastProgress;  // the client last took bytes (or the stream began)
    Clock::time_point lastWrite;     // something was last queued
};

EventStreams::EventStreams(EventFeed& feed, EventStreamsConfig config) : feed_(feed), config_(config) {}

EventStreams::~EventStreams() {
    Stop();
}

bool EventStreams::Start() {
    if (wakeFd_ >= 0)
        return false;
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0)
        return false;
    thread_ = std::thread([this] { Run(); });
    return true;
}

void EventStreams::Stop() {
    {
        std::lock_guard lock(mutex_);
        if (stopping_ || wakeFd_ < 0)
            return;
        stopping_ = true;
    }
    Wake();
    if (thread_.joinable())
        thread_.join();
    incoming_.clear();
    streams_.clear();
    count_ = 0;
    ::close(wakeFd_);
    wakeFd_ = -1;
}

void EventStreams::Wake() {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

void EventStreams::Notify(int64_t lastId) {
    int64_t known = lastId_.load();
    while (lastId > known && !lastId_.compare_exchange_weak(known, lastId)) {
    }
    std::lock_guard lock(mutex_);
    if (wakeFd_ >= 0 && !stopping_)
        Wake();
}

bool EventStreams::Open(const Socket& socket, const HttpRequest& request) {
    auto s = std::make_unique<Stream>();
    s->socket = socket;
    s->out = Head(request);
    const auto typesIt = request.params.find("types");
    s->filter = EventTypeFilter(typesIt == request.params.end() ? std::string() : typesIt->second);
    const auto afterIt = request.params.find("after");
    // The browser's reconnect says Last-Event-ID; "?after=" is for clients that cannot set it.
    int64_t after = 0;
    if (ParseId(request.lastEventId, after) ||
        (afterIt != request.params.end() && ParseId(afterIt->second, after))) {
        s->replay = true;
        s->cursor = after;
    }
    std::lock_guard lock(mutex_);
    if (stopping_ || wakeFd_ < 0 || count_.load() >= config_.maxStreams)
        return false;
    ++count_;
    incoming_.push_back(std::move(s));
    Wake();
    return true;
}

void EventStreams::Admit(Stream& s) {
    // The socket was the request/reply server's, with blocking reads; here nothing blocks.
    // The kernel holds little for a stream: a client that reads nothing is seen to stall here
    // instead of parking megabytes in its socket.
    const int sendBuffer = kStreamSendBuffer;
    ::setsockopt(s.socket.fd(), SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
    const StreamBatch bounds = feed_.After(INT64_MAX, 0);
    s.lastProgress = s.lastWrite = Clock::now();
    if (!s.replay) {
        s.cursor = bounds.lastId;
        return;
    }
    // Events after the client's id were trimmed, or the id is not one this log gave: it must
    // start over from what the log holds.
    const bool trimmed = bounds.oldestKept > 0 ? s.cursor + 1 < bounds.oldestKept : bounds.lastId > s.cursor;
    if (trimmed || s.cursor > bounds.lastId) {
        s.out += "event: reset\ndata: {\"oldest_id\":" + std::to_string(bounds.oldestKept) +
                 ",\"last_id\":" + std::to_string(bounds.lastId) + "}\n\n";
        s.cursor = bounds.oldestKept > 0 ? bounds.oldestKept - 1 : bounds.lastId;
    }
}

void EventStreams::Fill(Stream& s) {
    if (s.sent < s.out.size())
        return;  // the client has not taken the last batch yet
    s.out.clear();
    s.sent = 0;
    const int64_t last = lastId_.load();
    while (s.out.empty() && s.cursor < last) {
        const StreamBatch batch = feed_.After(s.cursor, config_.batch);
        if (batch.events.empty()) {
            s.cursor = std::max(s.cursor, batch.lastId);  // trimmed meanwhile, or not yet visible
            break;
        }
        for (const StreamEvent& e : batch.events) {
            s.cursor = e.id;
            if (!s.filter.Passes(e.type))
                continue;
            s.out += "id: " + std::to_string(e.id) + "\nevent: " + e.type + "\ndata: " + e.data + "\n\n";
        }
    }
    if (!s.out.empty())
        s.lastWrite = Clock::now();
}

bool EventStreams::Flush(Stream& s, Clock::time_point now) {
    while (s.sent < s.out.size()) {
        const ssize_t n =
            ::send(s.socket.fd(), s.out.data() + s.sent, s.out.size() - s.sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            s.sent += static_cast<size_t>(n);
            s.lastProgress = now;
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return now - s.lastProgress < config_.stallTimeout;
        if (n < 0 && errno == EINTR)
            continue;
        return false;
    }
    s.lastProgress = now;
    return true;
}

void EventStreams::Run() {
    std::vector<pollfd> fds;
    std::vector<Stream*> polled;
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_)
                return;
            while (!incoming_.empty()) {
                streams_.push_back(std::move(incoming_.front()));
                incoming_.pop_front();
                Admit(*streams_.back());
            }
        }
        const auto now = Clock::now();
        auto next = now + config_.keepAlive;
        for (auto it = streams_.begin(); it != streams_.end();) {
            Stream& s = **it;
            if (s.sent >= s.out.size() && now - s.lastWrite >= config_.keepAlive) {
                s.out = ":\n\n";  // a comment: keeps proxies and the client's time-outs quiet
                s.sent = 0;
                s.lastWrite = now;
            }
            // Batch after batch while the client takes them; one it does not take yet waits here.
            // A bounded number of rounds, so one fast client of a long replay does not keep the
            // others waiting; it goes on in the next turn.
            bool alive = true;
            bool more = true;
            for (int round = 0; round < kRoundsPerTurn && more; ++round) {
                const bool pending = s.sent < s.out.size();
                const int64_t before = s.cursor;
                Fill(s);
                if (!Flush(s, now)) {
                    alive = false;
                    break;
                }
                more = s.sent >= s.out.size() && (pending || s.cursor != before);
            }
            if (alive && more)
                next = now;
            if (!alive) {
                it = streams_.erase(it);
                --count_;
                continue;
            }
            next = std::min(next, s.sent < s.out.size() ? s.lastProgress + config_.stallTimeout
                                                        : s.lastWrite + config_.keepAlive);
            ++it;
        }
        fds.assign(1, pollfd{wakeFd_, POLLIN, 0});
        polled.clear();
        for (auto& s : streams_) {
            const short events = static_cast<short>(POLLIN | (s->sent < s->out.size() ? POLLOUT : 0));
            fds.push_back(pollfd{s->socket.fd(), events, 0});
            polled.push_back(s.get());
        }
        const auto wait =
            std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count() + 1;
        const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(std::max<long long>(0, wait)));
        if (ready < 0 && errno != EINTR) {
            spdlog::error("localapi: the event streams cannot wait: {}", std::strerror(errno));
            return;
        }
        if (fds[0].revents & POLLIN) {
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t n = ::read(wakeFd_, &count, sizeof count);
        }
        for (size_t i = 1; i < fds.size(); ++i) {
            Stream* s = polled[i - 1];
            bool gone = (fds[i].revents & (POLLERR | POLLNVAL)) != 0;
            if (!gone && (fds[i].revents & (POLLIN | POLLHUP))) {
                char scratch[4096];
                const ssize_t n = ::recv(s->socket.fd(), scratch, sizeof scratch, MSG_DONTWAIT);
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                    gone = true;
                else if (n > 0 && (s->received += static_cast<size_t>(n)) > kMaxClientBytes)
                    gone = true;
            }
            s->gone = gone;
        }
        for (auto it = streams_.begin(); it != streams_.end();) {
            if ((*it)->gone) {
                it = streams_.erase(it);
                --count_;
            } else {
                ++it;
            }
        }
    }
}

}  // namespace tvk
