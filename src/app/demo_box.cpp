#include "app/demo_box.h"

#include "boxsim/box_simulator.h"
#include "common/log.h"

namespace tvk {

DemoBox::DemoBox() = default;

DemoBox::~DemoBox() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        wake_.notify_all();
    }
    if (scriptThread_.joinable())
        scriptThread_.join();
    if (sim_)
        sim_->Stop();
    if (simThread_.joinable())
        simThread_.join();
}

bool DemoBox::Start() {
    sim_ = std::make_unique<boxsim::BoxSimulator>(boxsim::BoxSimulatorOptions{}, [](const std::string& line) {
        // The box's side of the conversation, for the curious (--log-level debug).
        spdlog::debug("demo box: {}", line);
    });
    if (auto started = sim_->Start(); !started) {
        spdlog::error("Cannot start the demo box: {}", started.error());
        sim_.reset();
        return false;
    }
    simThread_ = std::thread([this] { sim_->Run(); });
    scriptThread_ = std::thread([this] { Script(); });
    spdlog::info("Demo: a simulated box is on {} and {}", sim_->PortPath(0), sim_->PortPath(1));
    return true;
}

std::vector<std::string> DemoBox::SerialPaths() const {
    if (!sim_)
        return {};
    return {sim_->PortPath(0), sim_->PortPath(1)};
}

bool DemoBox::Pause(int ms) {
    std::unique_lock lock(mutex_);
    return !wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_; });
}

void DemoBox::Send(const std::string& command) {
    spdlog::info("Demo: the box {}", command);
    sim_->Post(command);
}

void DemoBox::Script() {
    // The phone app is linked (status bit 0), so phone calls and SMS work too.
    if (!Pause(1500))
        return;
    Send("hello 1");
    const char* callers[] = {"013912345678", "01062345678", "15800001111"};
    for (int round = 0;; ++round) {
        if (!Pause(3000))
            return;
        if (round % 3 == 2) {
            Send("missed 013800138000");
            continue;
        }
        Send(std::string("incoming ") + callers[round % 3]);
        if (!Pause(2500))
            return;
        Send("recstart");
        Send("audio tone 4 440");
        if (!Pause(4500))
            return;
        Send("recstop");
        if (!Pause(1500))
            return;
        Send("hangup");
        if (!Pause(15000))
            return;
    }
}

}  // namespace tvk
