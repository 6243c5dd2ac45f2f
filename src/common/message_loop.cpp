/*
 * Implements the UI-thread hand-off. MessageLoop keeps logical timers with absolute deadlines, and
 * subclasses only arm short single-shot native timers that it re-arms in steps. send is post plus
 * a notifier whose destruction wakes the sender. In LoopMessageLoop, run, runPending and runUntil
 * claim the calling thread and call runOne, which runs one queued task or one due native timer per
 * call, outside mutex_.
 */
#include "common/message_loop.h"

#include <algorithm>
#include <memory>

namespace tvk {

// ---- MessageLoop: timers by id ---------------------------------------------------------------

void MessageLoop::setTimerHandler(TimerHandler handler) {
    std::lock_guard lock(timersMutex_);
    handler_ = std::move(handler);
}

void MessageLoop::setTimer(int id, int64_t delayMs, bool repeat) {
    std::lock_guard lock(timersMutex_);
    Timer& t = timers_[id];
    // Negative delays count as zero. Setting an id that is already armed overwrites its entry, so
    // the old deadline is forgotten.
    t.interval = std::chrono::milliseconds(std::max<int64_t>(delayMs, 0));
    t.deadline = timerNow() + t.interval;
    t.repeat = repeat;
    armStep(id, t);
}

void MessageLoop::killTimer(int id) {
    std::lock_guard lock(timersMutex_);
    // cancelNativeTimer is called only for an id that was armed.
    if (timers_.erase(id))
        cancelNativeTimer(id);
}

bool MessageLoop::isTimerArmed(int id) const {
    std::lock_guard lock(timersMutex_);
    return timers_.count(id) != 0;
}

void MessageLoop::armStep(int id, Timer& t) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(t.deadline - timerNow()).count();
    // Example: with a 1000 ms step and a 2500 ms delay, the native timer is armed for 1000, 1000
    // and then 500 ms, and the handler runs only after the last. A deadline already past arms 0.
    armNativeTimer(id, std::clamp<int64_t>(left, 0, maxNativeDelayMs_));
}

void MessageLoop::onNativeTimer(int id) {
    TimerHandler handler;
    {
        std::lock_guard lock(timersMutex_);
        auto it = timers_.find(id);
        if (it == timers_.end())
            return;  // killed after the native timer fired
        Timer& t = it->second;
        const auto now = timerNow();
        if (now < t.deadline) {  // a long delay: wait the next step before firing
            armStep(id, t);
            return;
        }
        if (t.repeat) {
            // Missed periods (a busy or suspended loop) are dropped, not fired in a burst.
            t.deadline += t.interval;
            // Example: interval 100 and deadline 1000, fired at 1350. The new deadline 1100 is
            // already past, so it becomes 1450.
            if (t.deadline <= now)
                t.deadline = now + t.interval;
            armStep(id, t);
        } else {
            timers_.erase(it);
        }
        // The handler is copied and called outside timersMutex_, so it may call setTimer or
        // killTimer for any id without deadlock.
        handler = handler_;
    }
    if (handler)
        handler(id);
}

// ---- LoopMessageLoop ---------------------------------------------------------------------------

namespace {

// Lets a sender wait until its task has run or has been dropped: the notifier lives inside the
// queued task and signals when the task is destroyed, whichever way that happens.
struct SendState {
    std::mutex m;
    std::condition_variable cv;
    bool finished = false;
    bool ran = false;
};

struct SendNotifier {
    explicit SendNotifier(std::shared_ptr<SendState> s) : state(std::move(s)) {}
    SendNotifier(const SendNotifier&) = delete;
    SendNotifier& operator=(const SendNotifier&) = delete;
    std::shared_ptr<SendState> state;
    ~SendNotifier() {
        std::lock_guard lock(state->m);
        state->finished = true;
        state->cv.notify_all();
    }
};

}  // namespace

bool MessageLoop::send(Task fn) {
    // Running fn at once on the UI thread avoids waiting on a loop that only this thread can
    // drive.
    if (isUiThread()) {
        fn();
        return true;
    }
    if (ended())
        return false;
    auto state = std::make_shared<SendState>();
    auto notifier = std::make_shared<SendNotifier>(state);
    // The task owns the notifier and the state; ran is set only after fn has returned.
    post([fn = std::move(fn), notifier, state]() {
        fn();
        std::lock_guard lock(state->m);
        state->ran = true;
    });
    // After this reset the queued task holds the only notifier. Its destruction, after running or
    // when post or quit drops it, is what sets finished.
    notifier.reset();
    std::unique_lock lock(state->m);
    state->cv.wait(lock, [&] { return state->finished; });
    return state->ran;
}

LoopMessageLoop::LoopMessageLoop()
    : LoopMessageLoop([] { return std::chrono::steady_clock::now(); }, kMaxNativeDelayMs) {}

LoopMessageLoop::LoopMessageLoop(Clock clock, int64_t maxNativeDelayMs)
    : MessageLoop(maxNativeDelayMs), clock_(std::move(clock)) {}

LoopMessageLoop::~LoopMessageLoop() {
    quit(0);
}

std::chrono::steady_clock::time_point LoopMessageLoop::timerNow() const {
    return clock_();
}

void LoopMessageLoop::post(Task fn) {
    {
        std::lock_guard lock(mutex_);
        if (!ended_) {
            tasks_.push_back(std::move(fn));
            wake_.notify_one();
            return;
        }
    }
    // Dropped outside the lock: destroying a send task wakes its sender.
}

bool LoopMessageLoop::isUiThread() const {
    // Before the first run, runPending or runUntil, uiThread_ holds a default id that matches no
    // running thread, so this is false on every thread.
    return uiThread_.load() == std::this_thread::get_id();
}

void LoopMessageLoop::quit(int code) {
    std::deque<Task> dropped;
    {
        std::lock_guard lock(mutex_);
        // Only the first quit sets the exit code; later calls, the destructor's quit(0) included,
        // keep it.
        if (!ended_)
            exitCode_ = code;
        ended_ = true;
        // The dropped tasks are destroyed when `dropped` leaves scope after the lock is released,
        // and that wakes their senders.
        dropped.swap(tasks_);
        deadlines_.clear();
        wake_.notify_all();
    }
}

void LoopMessageLoop::claimUiThread() {
    uiThread_.store(std::this_thread::get_id());
}

void LoopMessageLoop::armNativeTimer(int id, int64_t delayMs) {
    std::lock_guard lock(mutex_);
    // Uses clock_, as timerNow does, so a manual test clock drives both. The notify makes a
    // waiting runOne work out its wake time again.
    deadlines_[id] = clock_() + std::chrono::milliseconds(delayMs);
    wake_.notify_one();
}

void LoopMessageLoop::cancelNativeTimer(int id) {
    std::lock_guard lock(mutex_);
    deadlines_.erase(id);
}

bool LoopMessageLoop::runOne(std::unique_lock<std::mutex>& lock, bool wait,
                             std::chrono::steady_clock::time_point until) {
    for (;;) {
        if (ended_)
            return false;
        if (!tasks_.empty()) {
            Task task = std::move(tasks_.front());
            tasks_.pop_front();
            lock.unlock();
            task();
            task = nullptr;  // destroy (and wake a sender) before taking the lock again
            lock.lock();
            return true;
        }
        // Linear search for the earliest native deadline. Queued tasks always run before due
        // timers.
        auto due = std::min_element(deadlines_.begin(), deadlines_.end(),
                                    [](const auto& a, const auto& b) { return a.second < b.second; });
        const auto now = clock_();
        if (due != deadlines_.end() && due->second <= now) {
            const int id = due->first;
            // Erased before the call because native timers are single-shot. The lock is released
            // because onNativeTimer may re-arm through armNativeTimer, which takes mutex_.
            deadlines_.erase(due);
            lock.unlock();
            onNativeTimer(id);
            lock.lock();
            return true;
        }
        if (!wait || now >= until)
            return false;
        const auto wakeAt = due != deadlines_.end() ? std::min(due->second, until) : until;
        // An unbounded until waits with no timeout. The loop checks everything again after each
        // wake, spurious wakes included.
        if (wakeAt == std::chrono::steady_clock::time_point::max()) {
            wake_.wait(lock);
        } else {
            wake_.wait_until(lock, wakeAt);
        }
    }
}

int LoopMessageLoop::run() {
    claimUiThread();
    std::unique_lock lock(mutex_);
    while (!ended_)
        runOne(lock, true, std::chrono::steady_clock::time_point::max());
    return exitCode_;
}

size_t LoopMessageLoop::runPending() {
    claimUiThread();
    std::unique_lock lock(mutex_);
    size_t count = 0;
    while (runOne(lock, false, {}))
        ++count;
    return count;
}

bool LoopMessageLoop::runUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
    claimUiThread();
    // The deadline uses the real steady clock, not clock_, so a manual test clock does not stretch
    // the timeout.
    const auto until = std::chrono::steady_clock::now() + timeout;
    std::unique_lock lock(mutex_);
    for (;;) {
        lock.unlock();
        if (pred())
            return true;
        lock.lock();
        if (std::chrono::steady_clock::now() >= until || ended_)
            break;
        // Wait for the next task or timer, but look at pred again at least every 10 ms in case
        // the condition changes on another thread without a task.
        runOne(lock, true, std::min(until, std::chrono::steady_clock::now() + std::chrono::milliseconds(10)));
    }
    lock.unlock();
    return pred();
}

}  // namespace tvk
