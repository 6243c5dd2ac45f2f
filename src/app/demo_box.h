#pragma once
// The demo: a simulated box on pseudo-terminals inside the program, and a script that plays a few
// calls on it at the start (calls come in, are recorded and hang up; one is missed), so a
// newcomer sees the program work without hardware, and then lets the user look around: another
// call comes only when the user asks for one (PlayAnotherCall, from the menu or a key).
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tvk {

namespace boxsim {
class BoxSimulator;
}

// The calls the demo plays at its start.
constexpr int kDemoCallsAtStart = 3;

class DemoBox {
  public:
    // What the script tells the box ("incoming 013912345678", "hangup").
    using Sink = std::function<void(const std::string& command)>;

    DemoBox();
    // The script alone, for tests: its commands go to `sink`, its pauses last `timeScale` times
    // as long (0: no pauses).
    DemoBox(Sink sink, double timeScale);
    ~DemoBox();
    DemoBox(const DemoBox&) = delete;
    DemoBox& operator=(const DemoBox&) = delete;

    // Opens the simulated box and starts the script; false (logged) when no pseudo-terminal is
    // available.
    bool Start();
    // The box's serial ports (port A, port B) for the program to open.
    std::vector<std::string> SerialPaths() const;
    // One more call, after the ones asked for before it. Any thread.
    void PlayAnotherCall();

  private:
    void Script();
    void PlayCall(int round);
    // Waits, unless the demo is ending; false when it is.
    bool Pause(int ms);
    // Waits for a call asked for; false when the demo is ending.
    bool WaitForRequest();
    void Send(const std::string& command);

    Sink sink_;
    double timeScale_ = 1.0;
    std::unique_ptr<boxsim::BoxSimulator> sim_;
    std::thread simThread_, scriptThread_;
    std::mutex mutex_;  // guards stopping_ and requested_
    std::condition_variable wake_;
    bool stopping_ = false;
    int requested_ = 0;
};

}  // namespace tvk
