#pragma once
// Blocking-with-limits socket I/O for the servers' threads: every wait is a poll() on the socket
// and a stop eventfd, bounded by a time-out, so nothing sleeps and a stop wakes every waiter.
#include <atomic>
#include <chrono>
#include <string_view>

#include "localapi/byte_source.h"
#include "localapi/socket.h"

namespace tvk {

// What one wait for a socket came to.
enum class WaitResult { kReady, kTimedOut, kStopped };

// Waits until `fd` has `events` (POLLIN/POLLOUT), the stop eventfd is readable, or the time-out
// passes (a negative time-out waits without limit).
WaitResult WaitForSocket(int fd, short events, int stopFd, std::chrono::milliseconds timeout);

// A connected socket as a ByteSource: each read waits at most `idleTimeout` for data. A
// connection the server has cut off (`cutOff` set before its shutdown) reads as failed, not as
// closed by the peer, so a half-read request is never dispatched.
class SocketByteSource final : public ByteSource {
  public:
    SocketByteSource(const Socket& socket, int stopFd, std::chrono::milliseconds idleTimeout,
                     const std::atomic<bool>* cutOff = nullptr)
        : socket_(socket), stopFd_(stopFd), idleTimeout_(idleTimeout), cutOff_(cutOff) {}

    ReadOutcome Read(char* buffer, size_t capacity) override;

  private:
    const Socket& socket_;
    const int stopFd_;
    const std::chrono::milliseconds idleTimeout_;
    const std::atomic<bool>* cutOff_;
};

// Sends all of `bytes`, waiting at most `timeout` each time the peer does not take more.
// Returns the number of bytes sent.
size_t SendAll(const Socket& socket, std::string_view bytes, int stopFd, std::chrono::milliseconds timeout);

// How long the peer of a connected TCP socket has sent nothing (the kernel's time since data last
// came, or since the connection was made when none came yet); zero when it cannot be told.
std::chrono::milliseconds SilenceOf(const Socket& socket);

// Reads and drops what the peer has already sent, without waiting (at most `limit` bytes).
// Closing a socket with unread input makes the kernel answer with a reset, which can destroy the
// reply before the peer read it; draining first lets the close end the connection normally.
void DrainInput(const Socket& socket, size_t limit);

}  // namespace tvk
