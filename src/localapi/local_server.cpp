#include "localapi/local_server.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/log.h"
#include "localapi/http_reply.h"
#include "localapi/http_request.h"
#include "localapi/local_route_table.h"
#include "localapi/local_routes.h"
#include "localapi/socket_io.h"
#include "localapi/web_access_guard.h"

namespace tvk {
namespace {

// Input already sent after the request (a body behind a bare "\n" blank line, say) that is
// dropped before closing.
constexpr size_t kDrainLimit = 64 * 1024;

}  // namespace

LocalServer::LocalServer(LocalApiHost& host, LocalNoticeState& notices, LocalServerConfig config)
    : host_(host),
      notices_(notices),
      config_(std::move(config)),
      credentials_(config_.api),
      webAccess_(config_.api) {
    if (config_.maxConnections == 0)
        config_.maxConnections = 1;  // a server that may hold no connection could serve nobody
}

LocalServer::~LocalServer() {
    Stop();
}

uint16_t LocalServer::Port() const {
    return listen_ ? listen_->port() : 0;
}

bool LocalServer::Start() {
    if (started_)
        return false;
    started_ = true;
    bool all = config_.api.ListensOnAllInterfaces();
    if (config_.api.listenAll && !all) {
        spdlog::warn("localapi: no API credentials are configured, so the API listens on 127.0.0.1 only");
    }
    listen_ = std::make_unique<SocketServer>(config_.port, config_.backlog, all);
    if (!listen_->valid()) {
        spdlog::error("INVALID_SOCKET");
        spdlog::debug("localapi: port {}: {}", config_.port, std::strerror(listen_->error()));
        return false;
    }
    const int deferSeconds = 1;
    ::setsockopt(listen_->fd(), IPPROTO_TCP, TCP_DEFER_ACCEPT, &deferSeconds, sizeof deferSeconds);
    stopFd_ = ::eventfd(0, EFD_CLOEXEC);
    if (stopFd_ < 0) {
        spdlog::error("INVALID_SOCKET");
        listen_.reset();
        return false;
    }
    acceptThread_ = std::thread([this] { AcceptLoop(); });
    return true;
}

void LocalServer::Stop() {
    {
        std::lock_guard lock(mutex_);
        if (stopping_ || stopFd_ < 0)
            return;
        stopping_ = true;
        for (Worker* w : idle_)
            w->wake.release();  // with no connection in `next`: the worker ends
        idle_.clear();
    }
    const uint64_t one = 1;
    // The eventfd stays readable from now on: every poll() on it returns at once.
    [[maybe_unused]] const ssize_t n = ::write(stopFd_, &one, sizeof one);
    slotCv_.notify_all();
    if (acceptThread_.joinable())
        acceptThread_.join();
    // The accept thread has ended, so workers_ no longer grows.
    for (auto& w : workers_)
        w->thread.join();
    workers_.clear();
    pending_.clear();
    connections_.clear();
    open_ = 0;
    listen_.reset();
    ::close(stopFd_);
    stopFd_ = -1;
}

bool LocalServer::WaitForSlot() {
    if (open_.load() < config_.maxConnections)
        return true;  // room: no need to take the lock (a stop is seen by the next poll)
    std::unique_lock lock(mutex_);
    if (stopping_)
        return false;
    if (connections_.size() < config_.maxConnections)
        return true;
    // Full, and a client is waiting. Cut off the connection that waits for its request and has
    // been silent longest, if that is longer than the grace period (and none is being cut off
    // already); then wait until some connection ends, or until the next one could pass its grace
    // period. The caller polls again before anything more is cut off: a worker may have taken
    // the client up meanwhile. Between those times the connections are not looked at again (a
    // busy server is full after every request it serves, and each look asks the kernel once per
    // connection).
    const auto now = std::chrono::steady_clock::now();
    if (now < nextCutCheck_) {
        slotCv_.wait_until(lock, nextCutCheck_);
        return !stopping_;
    }
    Connection* quietest = nullptr;
    std::chrono::milliseconds longest{-1};
    std::chrono::milliseconds soonest = std::chrono::milliseconds::max();  // until one may be cut
    bool cutting = false;
    for (auto& [id, c] : connections_) {
        const int phase = c->phase;
        if (phase == kCutOff) {
            cutting = true;
            break;
        }
        if (phase != kReading)
            continue;
        const std::chrono::milliseconds silence = SilenceOf(c->socket);
        if (silence >= config_.silentGrace && silence > longest) {
            quietest = c.get();
            longest = silence;
        } else if (silence < config_.silentGrace) {
            soonest = std::min(soonest, config_.silentGrace - silence);
        }
    }
    int expected = kReading;
    if (!cutting && quietest && quietest->phase.compare_exchange_strong(expected, kCutOff)) {
        quietest->cutOff = true;
        quietest->socket.shutdownBoth();
        cutting = true;
    }
    if (cutting) {
        slotCv_.wait(lock);
        return !stopping_;
    }
    // A connection still working may turn to reading (and then be silent) only by ending: a
    // new one comes in its slot, so one grace period ahead is the latest useful look.
    nextCutCheck_ = now + std::min(soonest, config_.silentGrace) + std::chrono::milliseconds(10);
    slotCv_.wait_until(lock, nextCutCheck_);
    return !stopping_;
}

bool LocalServer::AcceptWaiting() {
    for (;;) {
        // Full: back to poll(), which tells whether a client still waits before a connection is
        // cut off for it.
        if (open_.load() >= config_.maxConnections)
            return true;
        AcceptedSocket accepted = listen_->accept();
        if (!accepted.socket.valid()) {
            const int e = accepted.error;
            if (e == EAGAIN || e == EWOULDBLOCK)
                return true;  // nobody (left) waiting
            if (e == EINTR || e == ECONNABORTED)
                continue;  // that client went away again
            spdlog::error("Invalid Socket");
            spdlog::debug("localapi: accept: {}", std::strerror(e));
            return false;
        }
        auto connection = std::make_shared<Connection>();
        connection->socket = std::move(accepted.socket);
        std::unique_lock lock(mutex_);
        connection->id = nextId_++;
        connections_.emplace(connection->id, connection);
        open_ = connections_.size();
        HandOver(std::move(connection), lock);
    }
}

void LocalServer::HandOver(ConnectionPtr connection, std::unique_lock<std::mutex>& lock) {
    if (!idle_.empty()) {
        Worker* w = idle_.back();
        idle_.pop_back();
        w->next = std::move(connection);
        lock.unlock();
        w->wake.release();  // after unlocking, so the worker does not wake only to wait for the lock
        return;
    }
    if (workers_.size() < config_.maxConnections) {
        auto w = std::make_unique<Worker>();
        Worker& self = *w;
        workers_.push_back(std::move(w));
        self.thread = std::thread(
            [this, &self, c = std::move(connection)]() mutable { WorkerLoop(self, std::move(c)); });
        return;
    }
    // Every worker is busy (one is just finishing): the first to finish takes it.
    pending_.push_back(std::move(connection));
}

void LocalServer::AcceptLoop() {
    spdlog::info("start run http server");
    for (;;) {
        const WaitResult w = WaitForSocket(listen_->fd(), POLLIN, stopFd_, std::chrono::milliseconds(-1));
        if (w == WaitResult::kStopped)
            return;
        if (!WaitForSlot())
            return;
        if (!AcceptWaiting())
            return;
    }
}

void LocalServer::WorkerLoop(Worker& self, ConnectionPtr connection) {
    for (;;) {
        try {
            Serve(*connection);
        } catch (const std::exception& e) {
            spdlog::error("localapi: request failed: {}", e.what());
        }
        Close(*connection);
        // Under load the next client is often already waiting: take it up in the slot of the
        // finished connection (still counted until it is erased below, so the number of
        // connections never passes the limit) rather than sleep and be woken for it.
        AcceptedSocket accepted = listen_->accept();
        std::unique_lock lock(mutex_);
        connections_.erase(connection->id);
        connection.reset();
        if (stopping_)
            return;
        if (accepted.socket.valid()) {
            auto next = std::make_shared<Connection>();
            next->socket = std::move(accepted.socket);
            next->id = nextId_++;
            connections_.emplace(next->id, next);
            pending_.push_back(std::move(next));  // behind any that already wait
        }
        open_ = connections_.size();
        // Also when this worker took the slot itself: the accept thread, waiting for a cut-off
        // connection to end, then polls again and cuts off the next one for the clients that
        // still wait.
        slotCv_.notify_one();
        if (!pending_.empty()) {
            connection = std::move(pending_.front());
            pending_.pop_front();
            continue;
        }
        idle_.push_back(&self);
        lock.unlock();
        self.wake.acquire();  // release() came after `next` was written: no lock needed to read it
        connection = std::move(self.next);
        if (!connection)
            return;  // stopping
    }
}

void LocalServer::Close(Connection& connection) {
    // After kDone the accept thread leaves the connection alone. If it has just cut it off, it
    // did so holding mutex_: taking the lock once waits until its shutdown call is over.
    if (connection.phase.exchange(kDone) == kCutOff) {
        std::lock_guard lock(mutex_);
    }
    connection.socket.reset();  // the only handle: this closes the descriptor, outside the lock
}

std::string LocalServer::ReplyFor(const ReadRequestResult& result, std::time_t now) {
    if (result.kind == ReadRequestResult::kRefuse)
        return FormatReply(result.status, "", now);
    if (!webAccess_.Allows(result.request))
        return FormatReply(kStatusForbidden, "", now);
    // A browser's preflight carries no credentials and asks only what it may send: it runs
    // nothing (before, an OPTIONS ran its route like a GET, so a page dialled twice).
    if (result.request.method == "OPTIONS")
        return FormatReply(kStatusOk, "", now, kPreflightHeaders);
    if (!credentials_.Allows(result.request))
        return FormatReply(kStatusUnauthorized, "", now, std::string(kAuthRealmHeader) + "\n");
    const LocalRouteEntry* route = FindLocalRoute(result.request.path);
    const std::string answer = route && route->kind == RouteKind::kServer
                                   ? streamTokens_.IssueAnswer(std::chrono::steady_clock::now())
                                   : RouteRequest(result.request, host_, notices_, now);
    const std::string_view type =
        route && route->kind != RouteKind::kStream ? route->contentType : kHtmlContentType;
    return FormatReply(kStatusOk, answer, std::time(nullptr), {}, type);
}

bool LocalServer::StreamTokenGiven(const HttpRequest& request) {
    const auto it = request.params.find("access_token");
    return it != request.params.end() && streamTokens_.Valid(it->second, std::chrono::steady_clock::now());
}

bool LocalServer::OpenStream(Connection& connection, const HttpRequest& request) {
    const std::time_t now = std::time(nullptr);
    std::string refusal;
    if (!webAccess_.Allows(request)) {
        refusal = FormatReply(kStatusForbidden, "", now);
    } else if (!StreamTokenGiven(request) && !credentials_.Allows(request)) {
        refusal = FormatReply(kStatusUnauthorized, "", now, std::string(kAuthRealmHeader) + "\n");
    } else if (config_.streams->Open(connection.socket, request)) {
        return true;
    } else {
        refusal = FormatReply(kStatusUnavailable, "", now, "Retry-After: 5\n");
    }
    SendAll(connection.socket, refusal, stopFd_, config_.idleTimeout);
    DrainInput(connection.socket, kDrainLimit);
    return true;
}

void LocalServer::Serve(Connection& connection) {
    SocketByteSource source(connection.socket, stopFd_, config_.idleTimeout, &connection.cutOff);
    const ReadRequestResult result = ReadRequest(source);
    if (result.kind == ReadRequestResult::kClose)
        return;
    int expected = kReading;
    if (!connection.phase.compare_exchange_strong(expected, kWorking))
        return;  // cut off meanwhile
    // From here on the connection is working, not idle, and is never cut off.
    if (config_.streams && result.kind == ReadRequestResult::kRequest && result.request.method == "GET" &&
        result.request.path == kStreamTarget && OpenStream(connection, result.request)) {
        return;  // the streams' thread has its own copy of the socket; this slot is free again
    }
    const std::string reply = ReplyFor(result, std::time(nullptr));
    SendAll(connection.socket, reply, stopFd_, config_.idleTimeout);
    DrainInput(connection.socket, kDrainLimit);
}

}  // namespace tvk
