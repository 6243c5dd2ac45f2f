/*
 * Gives each simulated serial port a pseudo-terminal pair: the simulator keeps the master, the
 * slave is opened and held so the master works before the program attaches, and both sides are set
 * to raw mode. PointLink and RemoveLink keep a symlink aimed at the current slave path.
 */
#include "boxsim/pty_port.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>

#include "platform/fd_wait.h"

namespace tvk::boxsim {

namespace {

// Turns off echo, line editing and newline translation so bytes pass unchanged; a blocking read
// returns as soon as one byte is there. A failure here is ignored.
void MakeRaw(int fd) {
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0)
        return;
    ::cfmakeraw(&tio);
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    ::tcsetattr(fd, TCSANOW, &tio);
}

}  // namespace

Result<PtyPort> PtyPort::Open() {
    PtyPort port;
    port.master_.reset(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
    // On each early error, port goes out of scope and its descriptors are closed.
    if (!port.master_)
        return Error{std::string("posix_openpt: ") + ErrnoText(errno)};
    if (::grantpt(port.master_.get()) != 0)
        return Error{std::string("grantpt: ") + ErrnoText(errno)};
    if (::unlockpt(port.master_.get()) != 0)
        return Error{std::string("unlockpt: ") + ErrnoText(errno)};
    std::array<char, 128> name{};
    if (::ptsname_r(port.master_.get(), name.data(), name.size()) != 0)
        return Error{std::string("ptsname: ") + ErrnoText(errno)};
    port.slavePath_ = name.data();
    // Holding the slave means the master side does not see a hang-up while no program has the port
    // open.
    port.slaveHold_.reset(::open(name.data(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
    if (!port.slaveHold_)
        return Error{"Cannot open " + port.slavePath_ + ": " + ErrnoText(errno)};
    MakeRaw(port.slaveHold_.get());
    MakeRaw(port.master_.get());
    return port;
}

void PtyPort::Close() {
    // Once the master is closed, the program reading the slave sees a hang-up.
    master_.reset();
    slaveHold_.reset();
}

Result<bool> PointLink(const std::string& link, const std::string& target) {
    const std::string temp = link + ".new";
    ::unlink(temp.c_str());
    if (::symlink(target.c_str(), temp.c_str()) != 0)
        return Error{"Cannot create the link " + temp + ": " + ErrnoText(errno)};
    // rename replaces the link in one step, so a reader finds either the old target or the new
    // one, never no link.
    if (::rename(temp.c_str(), link.c_str()) != 0) {
        // errno is saved because unlink can change it.
        const int err = errno;
        ::unlink(temp.c_str());
        return Error{"Cannot create the link " + link + ": " + ErrnoText(err)};
    }
    return true;
}

// Errors are ignored, including a link that does not exist.
void RemoveLink(const std::string& link) {
    ::unlink(link.c_str());
}

}  // namespace tvk::boxsim
