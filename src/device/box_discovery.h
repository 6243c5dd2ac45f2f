#pragma once
// BoxDiscovery: finds dialer boxes on the system, opens them and starts their readers; the
// transports (hidraw through hidapi, serial ports through udev and termios, ports named by path)
// live behind it. CTvkDevice::Rescan calls Scan on the UI thread.
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "device/tvk_device.h"

namespace tvk {

// Called on a reader thread for every frame (code 257) or audio block (258); it must not return
// before the UI thread has handled the message. Returns false when the program is ending: the
// reader then stops.
using DeviceMessageSink = std::function<bool(DeviceMessage)>;

struct ScanResult {
    std::vector<std::u16string> present;  // keys of every box seen, new or known, in scan order
    std::vector<BoxPtr> created;          // newly opened boxes, kind and key set, readers running
};

class BoxDiscovery {
  public:
    virtual ~BoxDiscovery() = default;

    // Serial scan, then HID scan. A box whose key is in `known` is only reported present; any
    // other matching box is opened and returned in `created`, its readers delivering to `sink`.
    virtual ScanResult Scan(const std::set<std::u16string>& known, const DeviceMessageSink& sink) = 0;

    // Starts watching for boxes arriving or leaving (udev, watched paths, a reader that lost its
    // port); `onChange` runs on a watcher thread and asks for a rescan. Stopped by destruction.
    virtual void StartMonitoring(std::function<void()> onChange) = 0;
};

}  // namespace tvk
