/*
 * Builds bounded socket I/O on poll. WaitForSocket watches a socket, and optionally the stop
 * eventfd, until a deadline. SocketByteSource::Read and SendAll try non-blocking recv or send
 * first and wait only on EAGAIN, giving up on any wait that does not end ready. SilenceOf reads
 * the kernel's TCP_INFO, and DrainInput empties pending input without waiting.
 */
#include "localapi/socket_io.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace tvk {

WaitResult WaitForSocket(int fd, short events, int stopFd, std::chrono::milliseconds timeout) {
    pollfd fds[2] = {{fd, events, 0}, {stopFd, POLLIN, 0}};
    // A negative stopFd leaves only the socket in the poll set, so fds[1] is never looked at.
    const nfds_t count = stopFd >= 0 ? 2 : 1;
    // The deadline is fixed once, so EINTR retries do not restart the time-out: with 500 ms and an
    // interrupt after 300 ms, the next poll waits about 200 ms.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int wait = -1;
        if (timeout.count() >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            // Clamped at zero so a passed deadline polls once without blocking, instead of passing
            // a negative wait that poll takes as no limit.
            wait = static_cast<int>(std::max<int64_t>(0, left.count()));
        }
        const int n = ::poll(fds, count, wait);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return WaitResult::kStopped;  // cannot wait: treat like a stop, the caller gives up
        if (n == 0)
            return WaitResult::kTimedOut;
        // Checked before readiness, so a stop arriving together with socket readiness still
        // reports kStopped.
        if (count == 2 && fds[1].revents)
            return WaitResult::kStopped;
        // Readiness includes POLLERR or POLLHUP on the socket, which the following recv or send
        // then reports.
        return WaitResult::kReady;
    }
}

ReadOutcome SocketByteSource::Read(char* buffer, size_t capacity) {
    // Zero capacity fails outright, since a zero-byte recv returning 0 would otherwise read as the
    // peer closing.
    if (capacity == 0)
        return {ReadOutcome::kFailed, 0};
    for (;;) {
        // Data is usually there already; only wait when it is not.
        const ssize_t n = ::recv(socket_.fd(), buffer, capacity, MSG_DONTWAIT);
        if (n > 0)
            return {ReadOutcome::kData, static_cast<size_t>(n)};
        // Checked only after a read that gave no data. Data already received is still returned,
        // but the server's own shutdown, which makes recv return 0, reads as failed rather than
        // closed.
        if (cutOff_ && cutOff_->load())
            return {ReadOutcome::kFailed, 0};
        if (n == 0)
            return {ReadOutcome::kClosed, 0};
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return {ReadOutcome::kFailed, 0};
        // A time-out, a stop or a poll failure ends the read as failed; readiness loops back to
        // recv.
        if (WaitForSocket(socket_.fd(), POLLIN, stopFd_, idleTimeout_) != WaitResult::kReady) {
            return {ReadOutcome::kFailed, 0};
        }
    }
}

std::chrono::milliseconds SilenceOf(const Socket& socket) {
    tcp_info info{};
    socklen_t len = sizeof info;
    if (::getsockopt(socket.fd(), IPPROTO_TCP, TCP_INFO, &info, &len) != 0)
        return std::chrono::milliseconds(0);
    // tcpi_last_data_recv is already in milliseconds.
    return std::chrono::milliseconds(info.tcpi_last_data_recv);
}

size_t SendAll(const Socket& socket, std::string_view bytes, int stopFd, std::chrono::milliseconds timeout) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n =
            ::send(socket.fd(), bytes.data() + sent, bytes.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // A zero send or a hard error such as EPIPE ends the loop, so the returned count can be
        // short of bytes.size(). MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE.
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            break;
        // Each stall gets the full timeout again, so the total time is bounded per stall, not
        // overall.
        if (WaitForSocket(socket.fd(), POLLOUT, stopFd, timeout) != WaitResult::kReady)
            break;
    }
    return sent;
}

void DrainInput(const Socket& socket, size_t limit) {
    char scratch[4096];
    size_t drained = 0;
    while (drained < limit) {
        const ssize_t n = ::recv(socket.fd(), scratch, sizeof scratch, MSG_DONTWAIT);
        // Stops on no more data (EAGAIN), peer close or error. The limit is checked before each
        // recv, so it can be passed by up to one buffer: with limit 5000, two reads of 4096 drain
        // 8192.
        if (n <= 0)
            return;
        drained += static_cast<size_t>(n);
    }
}

}  // namespace tvk
