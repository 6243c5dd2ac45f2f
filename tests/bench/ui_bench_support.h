#pragma once
// What the desktop speed programs share: a steady clock in milliseconds, waiting on the Qt event
// loop without sleeping, and a heartbeat that finds the longest time the UI thread did not answer.
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace tvk::bench {

using Clock = std::chrono::steady_clock;

inline double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Runs the Qt event loop until pred holds. A zero-time timer looks at pred whenever the loop is
// idle, so the loop itself never sleeps in between (QTest::qWaitFor would sleep 10 ms a turn and
// hide or invent stalls). A bench that cannot reach its point ends with an error.
inline void Await(const std::function<bool()>& pred, const char* what, int limitMs = 60000) {
    QEventLoop loop;
    QTimer poll, limit;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (pred())
            loop.quit();
    });
    QObject::connect(&limit, &QTimer::timeout, [&] {
        std::fprintf(stderr, "bench: gave up waiting for %s\n", what);
        std::exit(1);
    });
    poll.start(0);
    limit.start(limitMs);
    loop.exec();
}

inline void Pause(int ms) {
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    Await([&] { return Clock::now() >= until; }, "a pause");
}

// Counts how long the UI thread leaves a 1 ms timer waiting.
class Heartbeat {
  public:
    Heartbeat() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const auto now = Clock::now();
            if (last_ != Clock::time_point{})
                longest_ = std::max(longest_, now - last_);
            last_ = now;
            ++beats_;
        });
    }
    void Start() {
        last_ = {};
        longest_ = {};
        beats_ = 0;
        timer_.start();
    }
    void Stop() { timer_.stop(); }
    // The longest gap so far; Restart() forgets it but keeps beating.
    double LongestMs() const { return Ms(longest_); }
    void Restart() { longest_ = {}; }
    int Beats() const { return beats_; }

  private:
    QTimer timer_;
    Clock::time_point last_{};
    Clock::duration longest_{};
    int beats_ = 0;
};

inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace tvk::bench
