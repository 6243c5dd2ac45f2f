#pragma once
// SIGINT and SIGTERM end the program cleanly: they are blocked in every thread and read from a
// signalfd by one watcher thread, which hands them on as a callback. Construct it before any
// other thread starts, so that those threads inherit the blocked mask.
#include <functional>
#include <thread>

namespace tvk {

class SignalWatcher {
  public:
    explicit SignalWatcher(std::function<void(int signal)> onSignal);
    ~SignalWatcher();
    SignalWatcher(const SignalWatcher&) = delete;
    SignalWatcher& operator=(const SignalWatcher&) = delete;

  private:
    void Watch();

    std::function<void(int)> onSignal_;
    int signalFd_ = -1;
    int stopFd_ = -1;
    std::thread thread_;
};

}  // namespace tvk
