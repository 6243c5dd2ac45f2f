#include "platform/wall_clock_alarm.h"

#include <poll.h>
#include <pthread.h>
#include <sys/timerfd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include "common/log.h"
#include "platform/fd_wait.h"
#include "platform/unique_fd.h"

namespace tvk {
namespace {

class TimerfdAlarm final : public WallAlarm {
  public:
    TimerfdAlarm(UniqueFd timer, Wake wake) : timer_(std::move(timer)), wake_(std::move(wake)) {}

    ~TimerfdAlarm() override {
        stop_.Signal();
        if (thread_.joinable())
            thread_.join();
    }

    void WakeAt(int64_t wallMs) override {
        std::lock_guard lock(mutex_);
        deadline_ = wallMs;
        Arm();
        if (!thread_.joinable())
            thread_ = std::thread([this] { Run(); });
    }

    void Cancel() override {
        std::lock_guard lock(mutex_);
        deadline_.reset();
        Arm();
    }

  private:
    // With mutex_ held. An absolute deadline on the wall clock; a deadline in the past makes the
    // timerfd readable at once. A zero it_value disarms it.
    void Arm() {
        itimerspec due{};
        if (deadline_) {
            const int64_t ms = *deadline_ > 0 ? *deadline_ : 1;
            due.it_value.tv_sec = static_cast<time_t>(ms / 1000);
            due.it_value.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
        }
        if (::timerfd_settime(timer_.get(), TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &due, nullptr) != 0)
            spdlog::warn("Cannot set the wall-clock alarm: {}", std::strerror(errno));
    }

    void Run() {
        pthread_setname_np(pthread_self(), "wall-alarm");
        pollfd fds[2] = {{timer_.get(), POLLIN, 0}, {stop_.fd(), POLLIN, 0}};
        for (;;) {
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                spdlog::warn("The wall-clock alarm stops: {}", std::strerror(errno));
                return;
            }
            if (fds[1].revents != 0)
                return;
            uint64_t expirations = 0;
            if (::read(timer_.get(), &expirations, sizeof expirations) == sizeof expirations) {
                wake_();  // the deadline came (a one-shot timer is disarmed now)
            } else if (errno == ECANCELED) {
                // The clock was set: the timer stays as it was, and is set again so that the
                // next change is seen too; the owner reads the clock again.
                {
                    std::lock_guard lock(mutex_);
                    Arm();
                }
                wake_();
            }
            // EAGAIN: the deadline was set anew between poll and read.
        }
    }

    UniqueFd timer_;
    Wake wake_;
    StopSignal stop_;
    std::mutex mutex_;  // guards deadline_ and every timerfd_settime
    std::optional<int64_t> deadline_;
    std::thread thread_;  // started by the first WakeAt; UI thread only touches it
};

}  // namespace

std::unique_ptr<WallAlarm> MakeWallClockAlarm(WallAlarm::Wake wake) {
    UniqueFd timer(::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC));
    if (!timer) {
        spdlog::warn("No wall-clock alarm (timerfd: {}); reminders follow the running time only",
                     std::strerror(errno));
        return nullptr;
    }
    return std::make_unique<TimerfdAlarm>(std::move(timer), std::move(wake));
}

}  // namespace tvk
