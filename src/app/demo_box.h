#pragma once
// The demo: a simulated box on pseudo-terminals inside the program, and a script that plays a
// call on it every little while (a call comes in, is recorded, hangs up; now and then a missed
// call), so a newcomer sees the program work without hardware.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tvk {

namespace boxsim {
class BoxSimulator;
}

class DemoBox {
  public:
    DemoBox();
    ~DemoBox();
    DemoBox(const DemoBox&) = delete;
    DemoBox& operator=(const DemoBox&) = delete;

    // Opens the simulated box; false (logged) when no pseudo-terminal is available.
    bool Start();
    // The box's serial ports (port A, port B) for the program to open.
    std::vector<std::string> SerialPaths() const;

  private:
    void Script();
    // Waits, unless the demo is ending; false when it is.
    bool Pause(int ms);
    void Send(const std::string& command);

    std::unique_ptr<boxsim::BoxSimulator> sim_;
    std::thread simThread_, scriptThread_;
    std::mutex mutex_;  // guards stopping_
    std::condition_variable wake_;
    bool stopping_ = false;
};

}  // namespace tvk
