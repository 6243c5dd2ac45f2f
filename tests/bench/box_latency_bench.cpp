// Latency through the box path: a frame written on the box's side of a pseudo-terminal until the
// hub has handled it on the UI thread. One frame at a time (the next after the last was handled),
// so the figures are latency, not queueing:
//   hang-up:   A5 14 04 55 -> the hub's hang-up handler runs
//   caller ID: A5 30 ... 55 -> the call-log row is written (the page reload that follows it)
//   bench_box_latency [frames]     (TVK_TEMPLATE_DB / TVK_LOCATION_DB: the shipped databases)
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "app/headless_shell.h"
#include "app/hub.h"
#include "common/log.h"
#include "device/system_box_discovery.h"

namespace tvk {
namespace {

using Clock = std::chrono::steady_clock;

// Hands the UI thread's "handled" moments to the driver thread.
class Handled {
  public:
    void Mark() {
        std::lock_guard lock(mutex_);
        times_.push_back(Clock::now());
        cv_.notify_all();
    }
    Clock::time_point WaitFor(size_t count) {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [&] { return times_.size() >= count; });
        return times_[count - 1];
    }

  private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<Clock::time_point> times_;
};

class TimedShell : public HeadlessShell {
  public:
    Handled rows;
    void ReloadPage(Page page) override {
        if (page == Page::kCallLog)
            rows.Mark();
    }
};

class TimedHub : public CMainWndUI {
  public:
    using CMainWndUI::CMainWndUI;
    Handled hangUps;

  protected:
    void OnHangUpEvent(const BoxPtr& box) override {
        hangUps.Mark();
        CMainWndUI::OnHangUpEvent(box);
    }
};

void Report(const char* what, std::vector<double> us) {
    std::sort(us.begin(), us.end());
    std::printf("%-28s frames %5zu  median %8.1f us  p99 %8.1f us  max %8.1f us\n", what, us.size(),
                us[us.size() / 2], us[std::min(us.size() - 1, us.size() * 99 / 100)], us.back());
}

int Run(int frames) {
    InitLogging("warn");
    const auto dir = std::filesystem::temp_directory_path() / ("tvk-latency-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "install/Data");
    std::filesystem::copy_file(std::getenv("TVK_TEMPLATE_DB"), dir / "install/Data/db_dialer.db");
    std::filesystem::copy_file(std::getenv("TVK_LOCATION_DB"), dir / "install/Data/MoblieAreacode.db");

    // The box's side of its serial port.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
        return 1;
    termios raw{};
    ::tcgetattr(master, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(master, TCSANOW, &raw);
    const std::string slave = ::ptsname(master);

    SystemBoxDiscovery::Options o;
    o.serialBoxes.push_back({slave, ""});
    o.scanUsbSerial = o.scanHid = o.useUdevMonitor = false;
    LoopMessageLoop loop;
    TimedShell shell;
    auto hub = std::make_unique<TimedHub>(
        loop, shell, AppFolders::Make((dir / "docs").string(), (dir / "install/").string()),
        std::make_unique<SystemBoxDiscovery>(o));
    hub->InitWindow();

    std::vector<double> hangUpUs, callerUs;
    auto timeFrame = [&](const std::vector<uint8_t>& frame, Handled& handled, size_t count) {
        const auto sent = Clock::now();
        if (::write(master, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size()))
            return -1.0;
        return std::chrono::duration<double, std::micro>(handled.WaitFor(count) - sent).count();
    };
    std::thread driver([&] {
        // Drain what the program writes to the box (acknowledgements, hang-up commands).
        std::thread drain([&] {
            char buf[256];
            while (::read(master, buf, sizeof buf) > 0) {
            }
        });
        drain.detach();
        const std::vector<uint8_t> hangUp{0xA5, 0x14, 0x04, 0x55};
        const std::vector<uint8_t> caller{0xA5, 0x30, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                          1,    3,    9,  1, 2, 3, 4, 5, 6, 7, 8, 0x55};
        size_t hangUps = 0;
        for (int i = 0; i < frames; ++i)
            hangUpUs.push_back(timeFrame(hangUp, hub->hangUps, ++hangUps));
        for (int i = 1; i <= frames; ++i) {
            callerUs.push_back(timeFrame(caller, shell.rows, static_cast<size_t>(i)));
            timeFrame(hangUp, hub->hangUps, ++hangUps);  // closes the pop-up again
        }
        loop.post([&] { loop.quit(0); });
    });
    loop.run();
    driver.join();
    Report("hang-up to handler", hangUpUs);
    Report("caller ID to call-log row", callerUs);
    hub.reset();
    ::close(master);
    std::filesystem::remove_all(dir);
    return 0;
}

}  // namespace
}  // namespace tvk

int main(int argc, char** argv) {
    return tvk::Run(argc > 1 ? std::atoi(argv[1]) : 1000);
}
