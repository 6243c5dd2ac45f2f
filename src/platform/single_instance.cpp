#include "platform/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/log.h"

namespace tvk {
namespace {

bool FillAddress(const std::string& path, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

}  // namespace

SingleInstance::SingleInstance(std::string runtimeFolder, std::function<void()> onShowRequest)
    : lockPath_(runtimeFolder + "/SinglePro.lock"),
      socketPath_(runtimeFolder + "/SinglePro.sock"),
      onShow_(std::move(onShowRequest)) {}

SingleInstance::~SingleInstance() {
    if (listener_.joinable()) {
        const char stop = 1;
        [[maybe_unused]] auto n = ::write(stopPipe_[1], &stop, 1);
        listener_.join();
    }
    for (int fd : {listenFd_, stopPipe_[0], stopPipe_[1]}) {
        if (fd >= 0) ::close(fd);
    }
    if (lockFd_ >= 0) {
        ::unlink(socketPath_.c_str());
        ::close(lockFd_);  // releases the lock
    }
}

SingleInstance::Outcome SingleInstance::Acquire() {
    lockFd_ = ::open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd_ < 0) {
        error_ = "cannot open " + lockPath_ + ": " + std::strerror(errno);
        return Outcome::kError;
    }
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        ::close(lockFd_);
        lockFd_ = -1;
        if (errno != EWOULDBLOCK) {
            error_ = "cannot lock " + lockPath_ + ": " + std::strerror(errno);
            return Outcome::kError;
        }
        if (!AskRunningInstanceToShow()) spdlog::warn("The running instance did not answer the request to show itself");
        return Outcome::kAlreadyRunning;
    }

    // We hold the lock, so a socket file left behind belongs to an instance that died.
    ::unlink(socketPath_.c_str());
    sockaddr_un addr{};
    listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0 || !FillAddress(socketPath_, addr) ||
        ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 4) != 0 ||
        ::pipe2(stopPipe_, O_CLOEXEC) != 0) {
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
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;
        const int client = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        // A peer that connects and says nothing must not hold us: wait at most one second.
        timeval tv{1, 0};
        ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        char buf[16] = {};
        const ssize_t n = ::recv(client, buf, sizeof buf - 1, 0);
        ::close(client);
        if (n > 0 && std::strncmp(buf, "show", 4) == 0 && onShow_) onShow_();
    }
}

bool SingleInstance::AskRunningInstanceToShow() {
    sockaddr_un addr{};
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool ok = FillAddress(socketPath_, addr) && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
              ::send(fd, "show\n", 5, MSG_NOSIGNAL) == 5;
    ::close(fd);
    return ok;
}

}  // namespace tvk
