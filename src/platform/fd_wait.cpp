/*
 * Implements the eventfd wake-up flag and the interruptible read. ReadOrStop sleeps in poll() on
 * the device and the stop eventfd together, looks at the stop side first, and reads once only when
 * the device reports POLLIN.
 */
#include "platform/fd_wait.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tvk {

// Created non-blocking, so Clear on a flag that was never raised returns at once instead of
// hanging.
StopSignal::StopSignal() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

void StopSignal::Signal() const {
    const uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(fd_.get(), &one, sizeof one);
}

void StopSignal::Clear() const {
    uint64_t value = 0;
    // Without EFD_SEMAPHORE one read returns and zeroes the whole counter, so any number of Signal
    // calls are undone by a single Clear.
    [[maybe_unused]] auto n = ::read(fd_.get(), &value, sizeof value);
}

bool StopSignal::IsSignalled() const {
    pollfd p{fd_.get(), POLLIN, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN) != 0;
}

ReadOutcome ReadOrStop(int fd, const StopSignal& stop, std::span<uint8_t> buf) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {stop.fd(), POLLIN, 0}};
    for (;;) {
        const int n = ::poll(fds, 2, -1);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return {ReadOutcome::kGone, 0, errno};
        }
        // Checked before the device so a raised stop beats pending data.
        if (fds[1].revents != 0)
            return {ReadOutcome::kStopped, 0, 0};
        const short ready = fds[0].revents;
        if (ready & POLLNVAL)
            return {ReadOutcome::kGone, 0, EBADF};
        if (ready & POLLIN) {
            const ssize_t got = ::read(fd, buf.data(), buf.size());
            if (got > 0)
                return {ReadOutcome::kData, static_cast<size_t>(got), 0};
            if (got == 0)
                return {ReadOutcome::kGone, 0, 0};
            // A non-blocking fd can poll readable yet have nothing left, so that goes back to
            // poll.
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return {ReadOutcome::kGone, 0, errno};
        }
        if (ready & (POLLHUP | POLLERR))
            return {ReadOutcome::kGone, 0, 0};
    }
}

const char* ErrnoText(int error) {
    // strerrordesc_np reads a constant table; strerror may share one buffer between threads.
    const char* text = ::strerrordesc_np(error);
    return text ? text : "Unknown error";
}

}  // namespace tvk
