/*
 * Turns SIGINT and SIGTERM into callbacks on one dedicated thread. The constructor blocks both
 * signals in the calling thread, opens a signalfd for them and an eventfd for shutdown, and starts
 * a thread that polls the two. The destructor writes the eventfd so the poll returns, joins the
 * thread, then closes both descriptors.
 */
#include "platform/signal_watcher.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>

namespace tvk {

SignalWatcher::SignalWatcher(std::function<void(int)> onSignal) : onSignal_(std::move(onSignal)) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    // The signals are blocked before the signalfd is made, so they wait there for a read instead
    // of taking their default action, which would end the process.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    // Writes to a closed socket must fail with EPIPE, not end the process.
    signal(SIGPIPE, SIG_IGN);
    signalFd_ = signalfd(-1, &set, SFD_CLOEXEC);
    stopFd_ = eventfd(0, EFD_CLOEXEC);
    // If either descriptor could not be made, no thread starts; the signals stay blocked and the
    // destructor only closes the descriptors that did open.
    if (signalFd_ >= 0 && stopFd_ >= 0)
        thread_ = std::thread([this] { Watch(); });
}

SignalWatcher::~SignalWatcher() {
    if (thread_.joinable()) {
        const uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(stopFd_, &one, sizeof one);
        thread_.join();
    }
    if (signalFd_ >= 0)
        ::close(signalFd_);
    if (stopFd_ >= 0)
        ::close(stopFd_);
}

void SignalWatcher::Watch() {
    pollfd fds[2] = {{signalFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    for (;;) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // The stop descriptor is checked before the signal is read, so a signal pending at the
        // same moment as shutdown is not passed on.
        if (fds[1].revents)
            return;
        signalfd_siginfo info{};
        if (::read(signalFd_, &info, sizeof info) == sizeof info && onSignal_)
            onSignal_(static_cast<int>(info.ssi_signo));
    }
}

}  // namespace tvk
