/*
 * Tests Worker, which runs jobs on one background thread and hands their results back through the
 * LoopMessageLoop the test thread drives. Run queues ordered jobs that run in turn. A Lane's Ask
 * supersedes its earlier requests, skipping queued ones and marking the running one as stopping;
 * only the current request's results and Deliver callbacks reach the UI thread. Tests synchronise
 * with Gate and pump the loop with runUntil so handbacks run on the test thread.
 */
#include "common/worker.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "common/message_loop.h"

namespace tvk {
namespace {

using namespace std::chrono_literals;

// A gate a job waits at until the test opens it.
class Gate {
  public:
    // Setting open_ under the lock before notifying means a Wait that starts later still returns
    // at once.
    void Open() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        cv_.notify_all();
    }
    void Wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        // The predicate covers spurious wakeups and an Open that ran before the wait began.
        cv_.wait(lock, [this] { return open_; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool open_ = false;
};

class WorkerTest : public testing::Test {
  protected:
    // runPending here binds the loop to the test thread before any job can hand back.
    void SetUp() override { loop_.runPending(); }  // this thread is the UI thread
    // Pumps the loop on this thread, for at most ten seconds, until pred holds.
    bool Until(const std::function<bool()>& pred) { return loop_.runUntil(pred, 10s); }
    LoopMessageLoop loop_;
};

TEST_F(WorkerTest, OrderedJobsRunInOrderOffTheUiThreadAndHandBackOnIt) {
    Worker worker(loop_, "test");
    std::vector<int> handed;
    std::vector<std::thread::id> ranOn;
    for (int i = 0; i < 5; ++i) {
        worker.Run<int>(
            [i, &ranOn](const JobContext&) {
                ranOn.push_back(std::this_thread::get_id());  // jobs never overlap: one thread
                return i * 10;
            },
            [&handed](int v) { handed.push_back(v); });
    }
    ASSERT_TRUE(Until([&] { return handed.size() == 5; }));
    EXPECT_EQ(handed, (std::vector<int>{0, 10, 20, 30, 40}));
    for (auto id : ranOn) {
        EXPECT_NE(id, std::this_thread::get_id());
        EXPECT_EQ(id, ranOn.front());
    }
    // The last job hands its result back before its thread has put it away, so idle follows.
    EXPECT_TRUE(Until([&] { return !worker.Busy(); }));
}

TEST_F(WorkerTest, ANewerRequestOfALaneSupersedesQueuedAndRunningOnes) {
    Worker worker(loop_, "test");
    Worker::Lane lane(worker);
    Gate started, release;
    std::atomic<bool> sawStop{false};
    std::vector<std::string> shown;
    std::atomic<int> ran{0};

    // The first request runs and waits; the second waits in the queue; the third supersedes both.
    lane.Ask<std::string>(
        [&](const JobContext& c) {
            ++ran;
            started.Open();
            release.Wait();
            // The third Ask marks this running job as stopping; it still returns, but its result
            // is not shown.
            sawStop = c.Stopping();
            return std::string("first");
        },
        [&](std::string s) { shown.push_back(s); });
    started.Wait();
    lane.Ask<std::string>(
        [&](const JobContext&) {
            ++ran;
            return std::string("second");
        },
        [&](std::string s) { shown.push_back(s); });
    lane.Ask<std::string>(
        [&](const JobContext&) {
            ++ran;
            return std::string("third");
        },
        [&](std::string s) { shown.push_back(s); });
    release.Open();
    // Wait for the shown result and for idle, then drain any handbacks still queued, so a late one
    // from the first job would be caught.
    ASSERT_TRUE(Until([&] { return !shown.empty(); }));
    ASSERT_TRUE(Until([&] { return !worker.Busy(); }));
    loop_.runPending();
    EXPECT_TRUE(sawStop);
    EXPECT_EQ(ran, 2);  // the second never started
    EXPECT_EQ(shown, (std::vector<std::string>{"third"}));
}

TEST_F(WorkerTest, APartialResultShowsOnlyWhileItsRequestIsCurrent) {
    Worker worker(loop_, "test");
    Worker::Lane lane(worker);
    std::vector<std::string> shown;
    lane.Ask([&](const JobContext& c) {
        // Deliver passes a callback to the UI thread while the job runs; both arrive in order
        // because this request stays current.
        c.Deliver([&] { shown.push_back("head"); });
        c.Deliver([&] { shown.push_back("whole"); });
    });
    ASSERT_TRUE(Until([&] { return shown.size() == 2; }));
    EXPECT_EQ(shown, (std::vector<std::string>{"head", "whole"}));

    // Handed over, then cancelled before the UI thread got to it: it never shows.
    Gate delivered;
    lane.Ask([&](const JobContext& c) {
        c.Deliver([&] { shown.push_back("late"); });
        delivered.Open();
    });
    delivered.Wait();
    // The late callback is already queued on the loop, but Cancel makes its request stale, so it
    // is dropped when the loop gets to it.
    lane.Cancel();
    ASSERT_TRUE(Until([&] { return !worker.Busy(); }));
    loop_.runPending();
    EXPECT_EQ(shown.size(), 2u);
}

TEST_F(WorkerTest, OrderedJobsAreNeverSupersededByALane) {
    Worker worker(loop_, "test");
    Worker::Lane lane(worker);
    Gate release;
    std::vector<std::string> done;
    // This job holds the thread so the next three are all queued before any of them runs.
    worker.Run([&](const JobContext&) { release.Wait(); });
    worker.Run<std::string>([](const JobContext&) { return std::string("write 1"); },
                            [&](std::string s) { done.push_back(s); });
    lane.Ask<std::string>([](const JobContext&) { return std::string("read"); },
                          [&](std::string s) { done.push_back(s); });
    worker.Run<std::string>([](const JobContext&) { return std::string("write 2"); },
                            [&](std::string s) { done.push_back(s); });
    release.Open();
    ASSERT_TRUE(Until([&] { return done.size() == 3; }));
    // The lane's read runs between the writes in queue order, and its Ask drops neither write.
    EXPECT_EQ(done, (std::vector<std::string>{"write 1", "read", "write 2"}));
}

TEST_F(WorkerTest, AThrowingJobIsLoggedAndTheNextOneRuns) {
    Worker worker(loop_, "test");
    int after = 0;
    // The exception stays inside the worker thread, which goes on to the next job.
    worker.Run([](const JobContext&) { throw std::bad_alloc(); });
    worker.Run<int>([](const JobContext&) { return 7; }, [&](int v) { after = v; });
    ASSERT_TRUE(Until([&] { return after == 7; }));
}

TEST_F(WorkerTest, DestroyingAWorkerDoesNotWaitForAStuckJobAndHandsNothingOver) {
    auto worker = std::make_unique<Worker>(loop_, "test");
    auto stuck = std::make_shared<Gate>();
    auto started = std::make_shared<Gate>();
    auto triedToHandOver = std::make_shared<Gate>();
    bool handed = false;
    // The job owns what it uses: it outlives the Worker.
    worker->Run([stuck, started, triedToHandOver, &handed](const JobContext& c) {
        started->Open();
        stuck->Wait();  // as an open() of a FIFO would
        c.Deliver([&handed] { handed = true; });
        triedToHandOver->Open();
    });
    started->Wait();
    worker.reset();  // returns although the job never ends by itself
    stuck->Open();
    triedToHandOver->Wait();
    // Running the loop after the job's Deliver shows that nothing was queued for the destroyed
    // Worker.
    loop_.runPending();
    EXPECT_FALSE(handed);
}

}  // namespace
}  // namespace tvk
