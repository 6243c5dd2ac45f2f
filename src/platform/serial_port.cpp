/*
 * Opens a serial device as a raw 4800-baud port with 8 data bits, no parity and two stop bits, and
 * claims it exclusively. Open applies the settings in order and stops at the first failing step,
 * reporting its errno through errorCode. Write pushes bytes through the non-blocking fd and waits
 * for room in poll(), bounded by a deadline that grows with the length of the data.
 */
#include "platform/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace tvk {

namespace {

Error SysError(const std::string& what, const std::string& path, int err) {
    return Error{what + " " + path + ": " + ErrnoText(err)};
}

}  // namespace

Result<SerialPort> SerialPort::Open(const std::string& path, int* errorCode) {
    auto fail = [&](const char* what, int err) -> Result<SerialPort> {
        if (errorCode)
            *errorCode = err;
        return SysError(what, path, err);
    };
    // O_NONBLOCK keeps open from waiting on modem lines and makes a full output queue return
    // EAGAIN; O_NOCTTY keeps the port from becoming the controlling terminal.
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd)
        return fail("Cannot open", errno);

    termios tio{};
    // tcgetattr fails on anything that is not a terminal device.
    if (::tcgetattr(fd.get(), &tio) != 0)
        return fail("Not a serial port:", errno);
    ::cfmakeraw(&tio);
    ::cfsetispeed(&tio, B4800);
    ::cfsetospeed(&tio, B4800);
    // Clears size, parity and hardware flow control; CSTOPB below selects two stop bits and CLOCAL
    // ignores modem status lines.
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CRTSCTS);
    tio.c_cflag |= CS8 | CSTOPB | CLOCAL | CREAD;
    // With VMIN and VTIME both 0, a read returns at once with whatever is queued.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (::tcsetattr(fd.get(), TCSANOW, &tio) != 0)
        return fail("Cannot configure", errno);
    // TIOCEXCL makes later opens of the port by non-root processes fail with EBUSY.
    if (::ioctl(fd.get(), TIOCEXCL) != 0)
        return fail("Cannot lock", errno);
    ::tcflush(fd.get(), TCIOFLUSH);
    if (errorCode)
        *errorCode = 0;
    return SerialPort(std::move(fd), path);
}

Result<size_t> SerialPort::Write(std::span<const uint8_t> bytes) const {
    using Clock = std::chrono::steady_clock;
    // 500 ms plus 100 ms per byte: 10 bytes allow 1.5 s.
    const auto deadline =
        Clock::now() + std::chrono::milliseconds(500 + 100 * static_cast<int64_t>(bytes.size()));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_.get(), bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes is handled like EAGAIN and waits for room.
        if (n < 0 && errno != EAGAIN)
            return SysError("Cannot write to", path_, errno);
        // The output queue is full: wait for room, but not past the deadline.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return Error{"Timed out writing to " + path_};
        pollfd p{fd_.get(), POLLOUT, 0};
        // A timeout or EINTR loops back to write; once the deadline has passed, the next EAGAIN
        // gives the timed-out error.
        const int r = ::poll(&p, 1, static_cast<int>(left));
        if (r < 0 && errno != EINTR)
            return SysError("Cannot write to", path_, errno);
        if (r > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)))
            return Error{"The port " + path_ + " has gone"};
    }
    return done;
}

}  // namespace tvk
