// The system's wall-clock alarm: a real timerfd on CLOCK_REALTIME, set for absolute times.
#include "platform/wall_clock_alarm.h"

#include <gtest/gtest.h>
#include <time.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace tvk {
namespace {

using namespace std::chrono_literals;

int64_t WallNowMs() {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1000000;
}

// Counts the wakes and the wall clock at each, as the alarm's thread reports them.
class Wakes {
  public:
    WallAlarm::Wake Callback() {
        return [this] {
            std::lock_guard lock(mutex_);
            at_.push_back(WallNowMs());
            changed_.notify_all();
        };
    }
    // Waits (up to `timeout`) until there are `n` wakes; returns the wall times seen.
    std::vector<int64_t> WaitFor(size_t n, std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, timeout, [&] { return at_.size() >= n; });
        return at_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<int64_t> at_;
};

TEST(WallClockAlarm, WakesAtAnAbsoluteTimeOfTheWallClockAndOnceOnly) {
    Wakes wakes;
    auto alarm = MakeWallClockAlarm(wakes.Callback());
    ASSERT_TRUE(alarm);
    const int64_t deadline = WallNowMs() + 300;
    alarm->WakeAt(deadline);
    const auto at = wakes.WaitFor(1, 10s);
    ASSERT_EQ(at.size(), 1u);
    EXPECT_GE(at[0], deadline);
    EXPECT_LT(at[0], deadline + 1000);
    EXPECT_EQ(wakes.WaitFor(2, 300ms).size(), 1u);
}

TEST(WallClockAlarm, APassedTimeWakesAtOnceAndANewDeadlineReplacesTheOld) {
    Wakes wakes;
    auto alarm = MakeWallClockAlarm(wakes.Callback());
    ASSERT_TRUE(alarm);
    alarm->WakeAt(WallNowMs() - 60000);
    ASSERT_EQ(wakes.WaitFor(1, 10s).size(), 1u);
    alarm->WakeAt(WallNowMs() + 3600000);  // an hour ahead ...
    const int64_t soon = WallNowMs() + 200;
    alarm->WakeAt(soon);  // ... replaced by a time soon
    const auto at = wakes.WaitFor(2, 10s);
    ASSERT_EQ(at.size(), 2u);
    EXPECT_GE(at[1], soon);
}

TEST(WallClockAlarm, CancelledItStaysQuietAndGoesAtOnce) {
    Wakes wakes;
    auto alarm = MakeWallClockAlarm(wakes.Callback());
    ASSERT_TRUE(alarm);
    alarm->WakeAt(WallNowMs() + 200);
    alarm->Cancel();
    EXPECT_TRUE(wakes.WaitFor(1, 600ms).empty());
    const auto begin = std::chrono::steady_clock::now();
    alarm.reset();  // the thread sleeps in poll(); the destructor wakes and joins it
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 5s);
}

// Setting the clock (here: to the time it shows, which only a process allowed to set it can do)
// wakes the owner of an armed alarm, which stays armed for its deadline and the next change.
TEST(WallClockAlarm, SettingTheClockWakesItsOwner) {
    Wakes wakes;
    auto alarm = MakeWallClockAlarm(wakes.Callback());
    ASSERT_TRUE(alarm);
    alarm->WakeAt(WallNowMs() + 3600000);
    timespec real{}, mono{}, monoNow{};
    ::clock_gettime(CLOCK_REALTIME, &real);
    ::clock_gettime(CLOCK_MONOTONIC, &mono);
    ::clock_gettime(CLOCK_MONOTONIC, &monoNow);
    // The wall time of now, from the monotonic time elapsed since it was read.
    int64_t ns = (int64_t{monoNow.tv_sec} - mono.tv_sec) * 1000000000 + (monoNow.tv_nsec - mono.tv_nsec) +
                 int64_t{real.tv_sec} * 1000000000 + real.tv_nsec;
    const timespec set{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    if (::clock_settime(CLOCK_REALTIME, &set) != 0)
        GTEST_SKIP() << "this process may not set the clock (errno " << errno << ")";
    ASSERT_EQ(wakes.WaitFor(1, 10s).size(), 1u);
    const int64_t soon = WallNowMs() + 200;
    alarm->WakeAt(soon);
    const auto at = wakes.WaitFor(2, 10s);
    ASSERT_EQ(at.size(), 2u);
    EXPECT_GE(at[1], soon);
}

}  // namespace
}  // namespace tvk
