#pragma once
// A listening socket on 127.0.0.1 (a free port) that takes one connection after another on its
// own thread, keeps each request exactly as it came (request line, header lines in order, body)
// and answers with whatever the test put in its queue: raw reply bytes, or nothing at all (the
// connection is closed, or kept silent until the server stops).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tvk::test {

struct RawRequest {
    std::string requestLine;
    std::vector<std::string> headers;  // "Name: value", in order
    std::string body;

    // Matches the name case-insensitively and only when ':' follows it directly, so
    // "Content-Length-X" never answers for "Content-Length". Spaces after the colon are skipped,
    // e.g. "content-length:  12" gives "12". The first matching line wins, and the result is empty
    // when none matches.
    std::string Header(const std::string& name) const {
        for (const auto& h : headers) {
            if (h.size() > name.size() && strncasecmp(h.c_str(), name.c_str(), name.size()) == 0 &&
                h[name.size()] == ':') {
                size_t v = name.size() + 1;
                while (v < h.size() && h[v] == ' ')
                    ++v;
                return h.substr(v);
            }
        }
        return {};
    }
};

class RawHttpServer {
  public:
    enum class Action { kReply, kClose, kSilent };
    struct Answer {
        Action action = Action::kReply;
        std::string bytes;
        std::chrono::milliseconds delay{0};  // a slow server: the reply waits this long
    };

    // A zeroed sin_port asks the kernel for a free port, which getsockname reads back. The pipe
    // exists before the thread starts because Run polls its read end at once.
    RawHttpServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        [[maybe_unused]] int rc = ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        rc = ::listen(fd_, 16);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        rc = ::pipe2(wake_, O_CLOEXEC);
        thread_ = std::thread([this] { Run(); });
    }
    // The wake byte is never read, so every later WaitReadable returns false: Run leaves its loop,
    // and a connection being read or held silent ends. Descriptors close only after join, so the
    // thread never polls a closed one.
    ~RawHttpServer() {
        [[maybe_unused]] ssize_t n = ::write(wake_[1], "x", 1);
        thread_.join();
        ::close(fd_);
        ::close(wake_[0]);
        ::close(wake_[1]);
    }
    RawHttpServer(const RawHttpServer&) = delete;
    RawHttpServer& operator=(const RawHttpServer&) = delete;

    int port() const { return port_; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

    // A reply with a JSON body (and further header lines, each ending in "\r\n").
    static std::string Json(const std::string& body, const std::string& extraHeaders = "") {
        // Content-Length is the body's byte count: a body "{}" gives "Content-Length: 2".
        return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n" + extraHeaders +
               "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    }
    void Queue(Answer answer) {
        std::lock_guard lock(mutex_);
        answers_.push_back(std::move(answer));
    }
    void QueueJson(const std::string& body, const std::string& extraHeaders = "") {
        Queue({Action::kReply, Json(body, extraHeaders)});
    }
    std::vector<RawRequest> Requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    // Waits (real time) until `count` requests came in.
    bool WaitRequests(size_t count, int seconds = 10) {
        // Counts all requests since the server started, not since this call; false when the time
        // runs out first.
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, std::chrono::seconds(seconds), [&] { return requests_.size() >= count; });
    }

  private:
    // Has no timeout: blocks until fd or the wake pipe is readable, and reports true only when
    // poll succeeded without the wake pipe being readable.
    bool WaitReadable(int fd) {
        pollfd p[2] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        return ::poll(p, 2, -1) > 0 && !(p[1].revents & POLLIN);
    }
    // Serves one connection at a time: a delayed or silent answer holds back the next client,
    // whose connection waits in the listen backlog of 16.
    void Run() {
        while (WaitReadable(fd_)) {
            const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0)
                continue;
            Serve(c);
            ::close(c);
        }
    }
    void Serve(int c) {
        std::string in;
        char buf[65536];
        size_t headEnd;
        while ((headEnd = in.find("\r\n\r\n")) == std::string::npos) {
            if (!WaitReadable(c))
                return;
            const ssize_t n = ::read(c, buf, sizeof buf);
            if (n <= 0)
                return;
            in.append(buf, static_cast<size_t>(n));
        }
        RawRequest r;
        size_t pos = 0;
        bool first = true;
        // The first line becomes the request line and every later one a header, in order.
        while (pos < headEnd) {
            const size_t eol = in.find("\r\n", pos);
            (first ? r.requestLine : r.headers.emplace_back()) = in.substr(pos, eol - pos);
            first = false;
            pos = eol + 2;
        }
        // The "0" prefix parses an absent header as 0, and "12" as 12.
        const size_t length = std::stoul("0" + r.Header("Content-Length"));
        if (r.Header("Expect") == "100-continue") [[maybe_unused]]
            ssize_t n = ::write(c, "HTTP/1.1 100 Continue\r\n\r\n", 25);
        r.body = in.substr(headEnd + 4);
        while (r.body.size() < length) {
            if (!WaitReadable(c))
                return;
            const ssize_t n = ::read(c, buf, sizeof buf);
            if (n <= 0)
                break;
            r.body.append(buf, static_cast<size_t>(n));
        }
        Answer answer;
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(r);
            // Takes one answer per connection, in queue order; an empty queue means the connection
            // is closed with no reply.
            if (!answers_.empty()) {
                answer = std::move(answers_.front());
                answers_.pop_front();
            } else {
                answer = {Action::kClose, {}};
            }
        }
        // Signalled after the lock is released, so a waiter in WaitRequests can take it at once.
        cv_.notify_all();
        if (answer.action == Action::kReply) {
            std::this_thread::sleep_for(answer.delay);
            ::send(c, answer.bytes.data(), answer.bytes.size(), MSG_NOSIGNAL);
        } else if (answer.action == Action::kSilent) {
            WaitReadable(c);  // until the client gives up or the server stops
        }
    }

    int fd_ = -1, port_ = 0;
    int wake_[2] = {-1, -1};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<Answer> answers_;
    std::vector<RawRequest> requests_;
};

}  // namespace tvk::test
