/*
 * Runs the management link's accept-and-serve loop on one thread. run waits for a connection,
 * filters it by peer address and hands it to serve. serve publishes the socket under mutex_,
 * passes each received chunk to onReceive until the link ends, then clears it. send copies the
 * shared socket under mutex_ and writes outside that lock, while sendMutex_ keeps writers apart.
 * Every wait also polls the stop eventfd, so one write from stop() ends both loops and lets the
 * thread be joined.
 */
#include "mgmt/c_server.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/log.h"
#include "localapi/socket_io.h"

namespace tvk {
namespace {

bool IsLoopbackPeer(const std::string& peer) {
    in_addr addr{};
    return ::inet_pton(AF_INET, peer.c_str(), &addr) == 1 && (ntohl(addr.s_addr) >> 24) == 127;
}

}  // namespace

CServer::CServer(MgmtLinkSettings settings) : settings_(std::move(settings)) {}

CServer::~CServer() {
    stop();
}

uint16_t CServer::port() const {
    return listen_ ? listen_->port() : 0;
}

bool CServer::linked() const {
    std::lock_guard lock(mutex_);
    return linked_;
}

bool CServer::start() {
    // exchange makes any later start return false, even when the first could not open the socket.
    if (started_.exchange(true))
        return false;
    listen_ = std::make_unique<SocketServer>(settings_.port, settings_.backlog, true);
    // The eventfd is made only when listening works; on either failure the listener is dropped and
    // stopFd_ stays -1, which makes stop() do nothing.
    stopFd_ = listen_->valid() ? ::eventfd(0, EFD_CLOEXEC) : -1;
    if (!listen_->valid() || stopFd_ < 0) {
        spdlog::error("INVALID_SOCKET");
        spdlog::debug("mgmt: port {}: {}", settings_.port, std::strerror(listen_->error()));
        listen_.reset();
        return true;
    }
    if (settings_.allowedPeer.empty()) {
        spdlog::warn(
            "mgmt: no management system address is saved; until one is saved, only programs on this "
            "computer may connect to port {}",
            port());
    }
    thread_ = std::thread([this] { run(); });
    return true;
}

void CServer::stop() {
    // A negative stopFd_ covers never started, failed start and a second stop.
    if (stopFd_ < 0)
        return;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(stopFd_, &one, sizeof one);
    if (thread_.joinable())
        thread_.join();
    listen_.reset();
    ::close(stopFd_);
    stopFd_ = -1;
}

size_t CServer::send(const void* data, size_t len) {
    if (!started_ || len == 0)
        return 0;
    std::lock_guard sending(sendMutex_);
    Socket socket;
    {
        std::lock_guard lock(mutex_);
        if (!linked_ || !socket_.valid())
            return 0;
        // With a copy of the Socket the write runs unlocked, so the listening thread can still end
        // the link during a slow send.
        socket = socket_;
    }
    const size_t sent =
        SendAll(socket, std::string_view(static_cast<const char*>(data), len), stopFd_, kSendTimeout);
    if (sent == 0) {
        std::lock_guard lock(mutex_);
        // Comparing descriptors ends only the link that failed; a newer link stored meanwhile is
        // left alone.
        if (socket_.fd() == socket.fd()) {
            socket_.shutdownBoth();  // wakes the listening thread, which ends the link
            socket_.reset();
            linked_ = false;
        }
    }
    return sent;
}

void CServer::run() {
    for (;;) {
        if (WaitForSocket(listen_->fd(), POLLIN, stopFd_, std::chrono::milliseconds(-1)) !=
            WaitResult::kReady)
            return;
        AcceptedSocket accepted = listen_->accept();
        if (!accepted.socket.valid()) {
            const int e = accepted.error;
            // These accept errors are passing and the loop waits again; any other error ends the
            // thread.
            if (e == EAGAIN || e == EWOULDBLOCK || e == EINTR || e == ECONNABORTED)
                continue;
            spdlog::error("Invalid Socket");
            spdlog::debug("mgmt: accept: {}", std::strerror(e));
            return;
        }
        if (!settings_.allowedPeer.empty() && accepted.peer != settings_.allowedPeer) {
            spdlog::warn("mgmt: refused a connection from {} (only {} may connect)", accepted.peer,
                         settings_.allowedPeer);
            continue;  // the socket closes as `accepted` goes
        }
        if (settings_.allowedPeer.empty() && !IsLoopbackPeer(accepted.peer)) {
            spdlog::warn("mgmt: refused a connection from {} (no management system address is saved)",
                         accepted.peer);
            continue;
        }
        // serve blocks until this link ends, so connections are served one after another.
        serve(accepted.socket);
    }
}

void CServer::serve(const Socket& socket) {
    {
        std::lock_guard lock(mutex_);
        socket_ = socket;
        linked_ = true;
    }
    onConnect();
    char chunk[kChunkBytes];
    for (;;) {
        if (WaitForSocket(socket.fd(), POLLIN, stopFd_, std::chrono::milliseconds(-1)) != WaitResult::kReady)
            break;
        const ssize_t n = ::recv(socket.fd(), chunk, sizeof chunk, 0);
        // An interrupted receive is retried; 0 means the peer closed, and other errors end the
        // link.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        onReceive(chunk, static_cast<size_t>(n));
    }
    {
        std::lock_guard lock(mutex_);
        socket_.reset();
        linked_ = false;
    }
    onDisconnect();
}

}  // namespace tvk
