#pragma once
// SystemBoxDiscovery: the boxes on this machine.
//
// A scan looks, in this order, at
//  1. USB serial ports, recognised by hardware ID: "USB\VID_03EB&PID_6133&REV_0100" with
//     interface 00 as port A and interface 02 as port B (the box is matched on interface 02), and
//     "USB\VID_10C4&PID_EA60&REV_0100..." with one port. Within one scan the last port A and
//     port B seen are kept, so a matched device is opened with both when both were seen;
//  2. serial boxes named by path (--serial PATH[,PATH_B], or "[devices] serial=" in the INI
//     file), present while port A's path exists (a symlink counts when its target exists);
//  3. HID boxes, 0483:8439, one per hidraw node.
// Keys: the hardware-ID pattern, "serial:" + the configured port A path, the hidraw path.
//
// A known key is only reported present. A box that lost its port (its reader saw the hang-up)
// is not reported at all, so the caller drops it, and another rescan is requested at once: that
// one opens the box anew (an unplug and replug can be quicker than the first rescan).
//
// Threads: Scan and StartMonitoring run on the UI thread and own tracked_ and warned_. Readers
// call RescanTrigger::Fire from their threads; it has its own lock.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "device/box_discovery.h"
#include "platform/device_monitor.h"

namespace tvk {

struct SerialBoxPaths {
    std::string portA;
    std::string portB;  // empty: a box with one port
};

// "PATH" or "PATH,PATH_B", as given to --serial and to "[devices] serial=".
Result<SerialBoxPaths> ParseSerialPaths(std::string_view text);

class SystemBoxDiscovery final : public BoxDiscovery {
  public:
    struct Options {
        std::vector<SerialBoxPaths> serialBoxes;
        // Tests turn the system-wide searches off, so a real box on the machine stays untouched.
        bool scanUsbSerial = true;
        bool scanHid = true;
        bool useUdevMonitor = true;
    };
    explicit SystemBoxDiscovery(Options options);
    ~SystemBoxDiscovery() override;

    ScanResult Scan(const std::set<std::u16string>& known, const DeviceMessageSink& sink) override;
    void StartMonitoring(std::function<void()> onChange) override;

  private:
    class ScanPass;
    // Asks the device monitor for a rescan; boxes keep it past the discovery's end.
    struct RescanTrigger {
        std::mutex mutex;
        DeviceMonitor* monitor = nullptr;  // guarded by mutex
        void Fire();
    };

    void ScanUsbSerial(ScanPass& pass);
    void ScanConfiguredSerial(ScanPass& pass);
    void ScanHid(ScanPass& pass);
    // Logs a failed open once per path (permission problems with how to fix them).
    void WarnOpenFailure(const std::string& path, int error, const std::string& message);

    const Options options_;
    std::shared_ptr<RescanTrigger> trigger_ = std::make_shared<RescanTrigger>();
    std::unique_ptr<DeviceMonitor> monitor_;
    // UI thread: whether the box we opened for a key lost its port (false once the box is gone).
    std::map<std::u16string, std::function<bool()>> tracked_;
    std::set<std::string> warned_;  // UI thread: paths whose open failure was logged
};

}  // namespace tvk
