/*
 * Keeps one instance per user with an exclusive flock and a Unix socket beside the lock file.
 * Acquire either takes the lock, removes any stale socket file and starts a listener thread, or,
 * when the lock is held elsewhere, sends the holder one request line and reports kAlreadyRunning.
 * The listener polls the socket and a pipe, and reads one line from each client it accepts; Handle
 * maps that line to the show or open callback. The destructor writes the pipe to end the listener,
 * joins it and closes the descriptors. It removes the socket file only if this instance held the
 * lock.
 */
#include "platform/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "common/log.h"

namespace tvk {
namespace {

// Longest request line a later start may hand over (a link with its number).
constexpr size_t kMaxRequest = 2048;

// Fails when the path plus its terminating NUL would not fit in sun_path; with Linux's 108-byte
// sun_path, a 107-character path fits and a 108-character one is refused.
bool FillAddress(const std::string& path, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

}  // namespace

// Only builds the two paths; nothing is opened until Acquire.
SingleInstance::SingleInstance(std::string runtimeFolder, std::function<void()> onShowRequest,
                               std::function<void(const std::string&)> onOpenRequest)
    : lockPath_(runtimeFolder + "/SinglePro.lock"),
      socketPath_(runtimeFolder + "/SinglePro.sock"),
      onShow_(std::move(onShowRequest)),
      onOpen_(std::move(onOpenRequest)) {}

SingleInstance::~SingleInstance() {
    if (listener_.joinable()) {
        const char stop = 1;
        [[maybe_unused]] auto n = ::write(stopPipe_[1], &stop, 1);
        listener_.join();
    }
    for (int fd : {listenFd_, stopPipe_[0], stopPipe_[1]}) {
        if (fd >= 0)
            ::close(fd);
    }
    // lockFd_ is -1 in an instance that did not get the lock, so only the holder unlinks the
    // socket it listens on.
    if (lockFd_ >= 0) {
        ::unlink(socketPath_.c_str());
        ::close(lockFd_);  // releases the lock
    }
}

SingleInstance::Outcome SingleInstance::Acquire(const std::string& link) {
    lockFd_ = ::open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd_ < 0) {
        error_ = "cannot open " + lockPath_ + ": " + std::strerror(errno);
        return Outcome::kError;
    }
    // LOCK_NB makes a lock held by another process fail at once with EWOULDBLOCK instead of
    // waiting for that process to exit.
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        ::close(lockFd_);
        lockFd_ = -1;
        if (errno != EWOULDBLOCK) {
            error_ = "cannot lock " + lockPath_ + ": " + std::strerror(errno);
            return Outcome::kError;
        }
        // An empty link sends "show\n", and "tel:123" sends "open tel:123\n". A failed hand-over
        // still returns kAlreadyRunning, so a second start ends either way.
        if (!AskRunningInstance(link.empty() ? "show\n" : "open " + link + "\n")) {
            spdlog::warn("The running instance did not answer the request to show itself");
        }
        return Outcome::kAlreadyRunning;
    }

    // We hold the lock, so a socket file left behind belongs to an instance that died.
    ::unlink(socketPath_.c_str());
    sockaddr_un addr{};
    listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // If any step fails, the listener thread is not started, so the destructor has nothing to
    // join.
    if (listenFd_ < 0 || !FillAddress(socketPath_, addr) ||
        ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listenFd_, 4) != 0 || ::pipe2(stopPipe_, O_CLOEXEC) != 0) {
        // The lock alone still keeps a second instance out; it just cannot ask us to show up.
        spdlog::warn("Cannot listen on {}: {}", socketPath_, std::strerror(errno));
        return Outcome::kFirst;
    }
    listener_ = std::thread([this] { Listen(); });
    return Outcome::kFirst;
}

void SingleInstance::Listen() {
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
    for (;;) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // The stop pipe is checked before any accept, so once the destructor has written it, a
        // waiting client is no longer served.
        if (fds[1].revents)
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        const int client = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        // A peer that connects and says nothing must not hold us: wait at most one second.
        timeval tv{1, 0};
        ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        // One request line, read within a second in all; a longer line is cut and judged by the
        // reader of the link.
        std::string request;
        char buf[512];
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        // Reading stops at a newline, at 2048 bytes, at the one-second mark, or when recv fails or
        // the peer closes. SO_RCVTIMEO bounds each single wait inside that second.
        while (request.size() < kMaxRequest && request.find('\n') == std::string::npos &&
               std::chrono::steady_clock::now() < until) {
            const ssize_t n = ::recv(client, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            request.append(buf, static_cast<size_t>(n));
        }
        ::close(client);
        // find gives npos when there is no newline, so min keeps at most the first 2048 bytes; for
        // example "show\nx" hands over "show", and an empty read hands over empty text.
        Handle(request.substr(0, std::min(request.find('\n'), kMaxRequest)));
    }
}

void SingleInstance::Handle(const std::string& request) {
    // rfind at position 0 tests for a prefix, so "show" followed by anything still counts. A line
    // that starts with neither prefix is ignored.
    if (request.rfind("show", 0) == 0) {
        if (onShow_)
            onShow_();
    } else if (request.rfind("open ", 0) == 0) {
        if (onOpen_) {
            // Drops the five characters of "open " and passes the rest of the line on as it was
            // sent.
            onOpen_(request.substr(5));
        } else if (onShow_) {
            onShow_();
        }
    }
}

bool SingleInstance::AskRunningInstance(const std::string& request) {
    sockaddr_un addr{};
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool ok =
        FillAddress(socketPath_, addr) &&
        ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size());
    ::close(fd);
    return ok;
}

}  // namespace tvk
