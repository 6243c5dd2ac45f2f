/*
 * Tests LoopMessageLoop, a thread-bound queue of tasks and timers. The first thread to drive it
 * with run or runPending becomes its loop thread; post queues a task, and send queues one and
 * blocks until it has run, returning false once the loop has quit. Timers are checked against an
 * injectable clock and armed in native steps of bounded length, so a long delay is re-armed until
 * its deadline passes.
 */
#include "common/message_loop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace tvk {
namespace {

using namespace std::chrono_literals;

TEST(LoopMessageLoop, SendRunsOnTheLoopThreadAndWaits) {
    LoopMessageLoop loop;
    std::thread::id ranOn;
    std::atomic<bool> returned{false};
    int value = 0;
    std::thread worker([&] {
        EXPECT_TRUE(loop.send([&] {
            ranOn = std::this_thread::get_id();
            value = 42;
        }));
        EXPECT_EQ(value, 42);  // visible as soon as send returns
        returned = true;
        // Quitting through post makes run return 7 only after the worker's send has come back.
        loop.post([&] { loop.quit(7); });
    });
    EXPECT_EQ(loop.run(), 7);
    worker.join();
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_TRUE(returned);
}

TEST(LoopMessageLoop, SendFromTheLoopThreadRunsAtOnce) {
    LoopMessageLoop loop;
    loop.runPending();  // makes this the loop thread
    int order = 0;
    loop.post([&] { order = order * 10 + 2; });
    // On the loop thread send runs its task at once, ahead of the earlier post: order becomes 1,
    // then 12.
    EXPECT_TRUE(loop.send([&] { order = order * 10 + 1; }));
    loop.runPending();
    EXPECT_EQ(order, 12);
}

TEST(LoopMessageLoop, PostsRunInOrder) {
    LoopMessageLoop loop;
    std::vector<int> seen;
    for (int i = 0; i < 5; ++i)
        loop.post([&, i] { seen.push_back(i); });
    EXPECT_EQ(loop.runPending(), 5u);
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(LoopMessageLoop, SendersAreReleasedWhenTheLoopEnds) {
    auto loop = std::make_unique<LoopMessageLoop>();
    loop->runPending();
    std::atomic<int> results{0};
    std::vector<std::thread> senders;
    for (int i = 0; i < 3; ++i) {
        senders.emplace_back([&] {
            // A refused send counts the same as one dropped at quit; either way it must return
            // false without running the task.
            if (!loop->send([] { FAIL() << "must not run after quit"; }))
                ++results;
        });
    }
    // Wait until the sends are queued (or refused), then end the loop without running them.
    std::this_thread::sleep_for(50ms);
    loop->quit(0);
    for (auto& t : senders)
        t.join();
    EXPECT_EQ(results, 3);
    // After quit a new send is refused at once instead of blocking.
    std::thread late([&] { EXPECT_FALSE(loop->send([] {})); });
    late.join();
}

class ManualClockLoop : public testing::Test {
  protected:
    std::chrono::steady_clock::time_point now_{};
    // A 1000 ms native step stands in for the 2^31 ms limit of real timers.
    LoopMessageLoop loop_{[this] { return now_; }, 1000};
    std::vector<int> fired_;

    void SetUp() override {
        loop_.setTimerHandler([this](int id) { fired_.push_back(id); });
    }
    void Advance(std::chrono::milliseconds d) {
        now_ += d;
        // runPending is where the clock is checked, so timers fire only during Advance.
        loop_.runPending();
    }
};

TEST_F(ManualClockLoop, SingleShotFiresOnceAtItsTime) {
    loop_.setTimer(2026, 300);
    Advance(299ms);
    EXPECT_TRUE(fired_.empty());
    Advance(1ms);
    EXPECT_EQ(fired_, std::vector<int>{2026});
    EXPECT_FALSE(loop_.isTimerArmed(2026));
    Advance(1000ms);
    EXPECT_EQ(fired_.size(), 1u);
}

TEST_F(ManualClockLoop, LongDelaysAreReArmedInStepsAndFireOnce) {
    // 2048 + 7 is the id 2055 checked below; after each full step the timer must still be armed.
    loop_.setTimer(2048 + 7, 3500);  // four native steps: 1000, 1000, 1000, 500
    for (int i = 0; i < 3; ++i) {
        Advance(1000ms);
        EXPECT_TRUE(fired_.empty()) << "step " << i;
        EXPECT_TRUE(loop_.isTimerArmed(2055));
    }
    Advance(499ms);
    EXPECT_TRUE(fired_.empty());
    Advance(1ms);
    EXPECT_EQ(fired_, std::vector<int>{2055});
}

TEST_F(ManualClockLoop, RepeatingTimerKeepsFiringUntilKilled) {
    loop_.setTimer(2027, 1000, true);
    for (int i = 0; i < 3; ++i)
        Advance(1000ms);
    EXPECT_EQ(fired_.size(), 3u);
    loop_.killTimer(2027);
    Advance(5000ms);
    EXPECT_EQ(fired_.size(), 3u);
}

TEST_F(ManualClockLoop, ReArmingAnIdReplacesItsDeadline) {
    loop_.setTimer(2026, 300000);
    Advance(200000ms);
    // Setting the same id again replaces the 300000 ms deadline; the new one counts 10000 ms from
    // the current time.
    loop_.setTimer(2026, 10000);
    Advance(9999ms);
    EXPECT_TRUE(fired_.empty());
    Advance(1ms);
    EXPECT_EQ(fired_, std::vector<int>{2026});
}

TEST(LoopMessageLoopRealTime, TimerWakesASleepingLoop) {
    LoopMessageLoop loop;
    loop.setTimerHandler([&](int id) { loop.quit(id); });
    loop.setTimer(5, 20);
    EXPECT_EQ(loop.run(), 5);
}

}  // namespace
}  // namespace tvk
