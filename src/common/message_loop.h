#pragma once
// The UI-thread hand-off. State changes happen on the UI thread only: worker threads (box
// readers, servers, loaders) give it work with send (run and wait) or post (queue and go on).
// Timers are kept by id, as the hub numbers them (2026 contact transfer, 2027 call timer,
// 2048 + note id reminders).
//
// Two implementations: LoopMessageLoop (headless mode and tests) and the Qt one of the desktop
// program. Both arm single-shot native timers of at most kMaxNativeDelayMs; the base class
// re-arms longer delays in steps and repeats repeating timers, so a reminder weeks ahead fires
// once, at its time.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace tvk {

class MessageLoop {
  public:
    using Task = std::function<void()>;
    using TimerHandler = std::function<void(int id)>;
    static constexpr int64_t kMaxNativeDelayMs = 0x7FFFFFFF;

    explicit MessageLoop(int64_t maxNativeDelayMs = kMaxNativeDelayMs)
        : maxNativeDelayMs_(maxNativeDelayMs) {}
    virtual ~MessageLoop() = default;
    MessageLoop(const MessageLoop&) = delete;
    MessageLoop& operator=(const MessageLoop&) = delete;

    // Queues fn for the UI thread and returns at once. Dropped when the loop has ended.
    virtual void post(Task fn) = 0;
    // Runs fn on the UI thread and waits until it has run. On the UI thread itself fn runs at
    // once. Returns false, without running fn, when the loop has ended or ends before fn ran.
    // Built on post: a loop drops queued work when it ends, and the dropped task wakes its sender.
    bool send(Task fn);
    // True once the loop has ended (run returned or quit was called).
    virtual bool ended() const = 0;
    virtual bool isUiThread() const = 0;
    // Ends run() with the exit code.
    virtual void quit(int code) = 0;

    // The one handler that receives every timer expiry, on the UI thread.
    void setTimerHandler(TimerHandler handler);
    // Arms (or re-arms) timer `id` to fire after delayMs, then every delayMs when repeating.
    void setTimer(int id, int64_t delayMs, bool repeat = false);
    void killTimer(int id);
    bool isTimerArmed(int id) const;

  protected:
    // Single-shot native timer; a later arm of the same id replaces the earlier one.
    virtual void armNativeTimer(int id, int64_t delayMs) = 0;
    virtual void cancelNativeTimer(int id) = 0;
    // Called by the implementation on the UI thread when a native timer fires.
    void onNativeTimer(int id);
    // The clock timer deadlines are measured with.
    virtual std::chrono::steady_clock::time_point timerNow() const {
        return std::chrono::steady_clock::now();
    }

  private:
    struct Timer {
        std::chrono::milliseconds interval{0};
        std::chrono::steady_clock::time_point deadline;  // absolute, so late steps do not drift
        bool repeat = false;
    };
    void armStep(int id, Timer& t);

    const int64_t maxNativeDelayMs_;
    mutable std::mutex timersMutex_;
    std::map<int, Timer> timers_;
    TimerHandler handler_;
};

// Our own loop: a task queue, a condition variable and a timer table. The thread that calls
// run() (or runPending()) is the UI thread. Tests may drive it with a manual clock.
class LoopMessageLoop final : public MessageLoop {
  public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    LoopMessageLoop();
    // A test clock and a small native step let tests fire long timers deterministically.
    LoopMessageLoop(Clock clock, int64_t maxNativeDelayMs);
    ~LoopMessageLoop() override;

    void post(Task fn) override;
    bool isUiThread() const override;
    void quit(int code) override;

    // Runs tasks and timers until quit(); returns the exit code.
    int run();
    // Runs every queued task and every due timer without waiting; returns how many ran.
    // Makes the calling thread the UI thread.
    size_t runPending();
    // Runs until pred() holds or the timeout passes (real time); for tests. True when pred held.
    bool runUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout);
    bool ended() const override { return ended_; }

  protected:
    void armNativeTimer(int id, int64_t delayMs) override;
    void cancelNativeTimer(int id) override;
    std::chrono::steady_clock::time_point timerNow() const override;

  private:
    struct Pending;
    bool runOne(std::unique_lock<std::mutex>& lock, bool wait, std::chrono::steady_clock::time_point until);
    void claimUiThread();

    Clock clock_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> tasks_;
    std::map<int, std::chrono::steady_clock::time_point> deadlines_;
    std::atomic<bool> ended_{false};
    int exitCode_ = 0;
    std::atomic<std::thread::id> uiThread_{};
};

}  // namespace tvk
