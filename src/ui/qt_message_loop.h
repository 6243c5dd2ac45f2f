#pragma once
// The MessageLoop of the desktop program: the Qt event loop of the GUI thread.
//
// Posted work waits in our own queue, and one queued Qt event drains it, so that quit() can
// drop what is still pending: after the loop has ended nothing runs into a hub that is going
// away, even when Qt's event queue is spun again later (a modal dialog, a test's wait). A drain
// runs for at most a few milliseconds before it yields to painting and input.
//
// Timers are QTimer single shots on the GUI thread; the base class keeps the table by id and
// re-arms long delays in steps.
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "common/message_loop.h"

class QTimer;

namespace tvk {

class QtMessageLoop final : public MessageLoop {
  public:
    // Construct on the GUI thread, after the QApplication.
    QtMessageLoop();
    ~QtMessageLoop() override;

    void post(Task fn) override;
    bool isUiThread() const override;
    void quit(int code) override;

    // Runs the Qt event loop until quit(); returns the exit code. Returns at once when quit()
    // came before.
    int run();
    bool ended() const override;

  protected:
    void armNativeTimer(int id, int64_t delayMs) override;
    void cancelNativeTimer(int id) override;

  private:
    class Receiver;
    void drain();
    void wake();
    void armOnUiThread(int id, int64_t delayMs);
    void cancelOnUiThread(int id);

    const std::thread::id uiThread_;
    std::unique_ptr<Receiver> receiver_;  // takes the drain events; parent of the timers
    mutable std::mutex mutex_;            // guards tasks_, ended_, running_, wakePosted_, exitCode_
    std::deque<Task> tasks_;
    bool ended_ = false;
    bool running_ = false;  // inside run(): quit() ends the Qt event loop
    bool wakePosted_ = false;
    int exitCode_ = 0;
    std::map<int, QTimer*> timers_;  // GUI thread only
};

}  // namespace tvk
