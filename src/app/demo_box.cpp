#include "app/demo_box.h"

#include "boxsim/box_simulator.h"
#include "common/log.h"

namespace tvk {

DemoBox::DemoBox() = default;

DemoBox::DemoBox(Sink sink, double timeScale) : sink_(std::move(sink)), timeScale_(timeScale) {}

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
    if (sink_) {
        scriptThread_ = std::thread([this] { Script(); });
        return true;
    }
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

void DemoBox::PlayAnotherCall() {
    std::lock_guard lock(mutex_);
    ++requested_;
    wake_.notify_all();
}

bool DemoBox::Pause(int ms) {
    std::unique_lock lock(mutex_);
    const auto scaled = std::chrono::milliseconds(static_cast<long long>(ms * timeScale_));
    return !wake_.wait_for(lock, scaled, [this] { return stopping_; });
}

bool DemoBox::WaitForRequest() {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return stopping_ || requested_ > 0; });
    if (stopping_)
        return false;
    --requested_;
    return true;
}

void DemoBox::Send(const std::string& command) {
    spdlog::info("Demo: the box {}", command);
    if (sink_)
        sink_(command);
    else
        sim_->Post(command);
}

void DemoBox::Script() {
    // The phone app is linked (status bit 0), so phone calls and SMS work too.
    if (!Pause(1500))
        return;
    Send("hello 1");
    int round = 0;
    for (; round < kDemoCallsAtStart; ++round) {
        if (!Pause(3000))
            return;
        PlayCall(round);
    }
    // Then the user looks around; a call comes when asked for.
    while (WaitForRequest())
        PlayCall(round++);
}

// A call comes in, is answered and recorded, and hangs up; every third one is missed.
void DemoBox::PlayCall(int round) {
    static const char* const kCallers[] = {"013912345678", "01062345678", "15800001111"};
    if (round % 3 == 2) {
        Send("missed 013800138000");
        return;
    }
    Send(std::string("incoming ") + kCallers[round % 3]);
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
    // The call window closes before the next one comes.
    Pause(4000);
}

}  // namespace tvk
