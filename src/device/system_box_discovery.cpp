/*
 * Finds boxes on this machine and opens the new ones. Each Scan builds a ScanPass that records
 * which keys are reported present and adds newly opened boxes. It also remembers in tracked_ how
 * to ask each box whether it lost its port. Boxes that lose their port fire a shared RescanTrigger
 * from their reader threads, which pokes the device monitor for another scan. The trigger's mutex
 * keeps that poke from meeting a monitor being replaced or destroyed.
 */
#include "device/system_box_discovery.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>

#include "common/text.h"
#include "device/com_device.h"
#include "device/hid_device.h"
#include "platform/hid_io.h"
#include "platform/serial_port.h"
#include "platform/udev_ports.h"

namespace tvk {

namespace {

constexpr uint16_t kHidVendor = 0x0483;
constexpr uint16_t kHidProduct = 0x8439;
constexpr std::string_view kTwoPortKey = "USB\\VID_03EB&PID_6133&REV_0100";
constexpr std::string_view kTwoPortA = "USB\\VID_03EB&PID_6133&REV_0100&MI_00";
constexpr std::string_view kTwoPortB = "USB\\VID_03EB&PID_6133&REV_0100&MI_02";
constexpr std::string_view kOnePortKey = "USB\\VID_10C4&PID_EA60&REV_0100";

// Hardware IDs are upper-cased before being compared with the constants, so the comparison ignores
// case.
std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// Only spaces and tabs are stripped; a text of nothing but blanks gives an empty string.
std::string Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

}  // namespace

// ", b" and "a," are refused, as is "a,b,c". "a , b" gives port A "a" and port B "b". With ",b",
// port B is set first and the empty port A is refused afterwards.
Result<SerialBoxPaths> ParseSerialPaths(std::string_view text) {
    SerialBoxPaths paths;
    const auto comma = text.find(',');
    paths.portA = Trim(text.substr(0, comma));
    if (comma != std::string_view::npos) {
        const std::string_view rest = text.substr(comma + 1);
        if (rest.find(',') != std::string_view::npos)
            return Error{"At most two serial paths (port A,port B)"};
        paths.portB = Trim(rest);
        if (paths.portB.empty())
            return Error{"The second serial path is empty"};
    }
    if (paths.portA.empty())
        return Error{"The serial path is empty"};
    return paths;
}

// The state of one Scan call: what was reported, what was opened.
class SystemBoxDiscovery::ScanPass {
  public:
    // Holds references to the caller's known set and sink, so a pass must not outlive the Scan
    // call that made it.
    ScanPass(SystemBoxDiscovery& owner, const std::set<std::u16string>& known, const DeviceMessageSink& sink)
        : owner_(owner), known_(known), sink_(sink) {}

    // Reports `key`; opens the box with `open` when it is new. True when `open` is still wanted
    // (the key is neither known nor reported yet).
    bool NeedsOpening(const std::u16string& key) {
        // A key already handled in this pass is skipped. For example, a second port matching the
        // one-port prefix gets no second box.
        if (reported_.count(key))
            return false;
        if (known_.count(key)) {
            // The tracked_ check is true only while the box still exists and its reader reported
            // the device gone.
            auto it = owner_.tracked_.find(key);
            if (it != owner_.tracked_.end() && it->second()) {
                // Its box lost the port: leave it out so it is dropped, and look again.
                spdlog::info("The box {} lost its port; it is reopened by the next scan", U8(key));
                // The key counts as reported, so Finish keeps its tracked_ entry, but it is not in
                // present. The caller drops the box, and on the next scan the key is no longer
                // known and the box is opened anew.
                rescanAgain_ = true;
                reported_.insert(key);
                return false;
            }
            Present(key);
            return false;
        }
        return true;
    }

    template <class Box>
    void Add(const std::u16string& key, int kind, const std::shared_ptr<Box>& box) {
        // Kind and key are set before Start, as the reader requires.
        box->SetKind(kind);
        box->SetKey(key);
        // The callback holds the trigger weakly. Once the discovery and its trigger are gone, a
        // lost box fires nothing.
        std::weak_ptr<RescanTrigger> trigger = owner_.trigger_;
        box->Start(sink_, [trigger] {
            if (auto t = trigger.lock())
                t->Fire();
        });
        std::weak_ptr<Box> weak = box;
        // The check holds the box weakly, so tracking never keeps a dropped box alive, and it
        // answers false once the box is destroyed.
        owner_.tracked_[key] = [weak] {
            auto b = weak.lock();
            return b && b->Lost();
        };
        Present(key);
        result_.created.push_back(box);
    }

    ScanResult Finish() {
        // Forget boxes that are neither known any more nor seen now.
        std::erase_if(owner_.tracked_, [&](const auto& entry) {
            // An entry survives while the caller still lists the key or this pass reported it.
            return !known_.count(entry.first) && !reported_.count(entry.first);
        });
        // The extra rescan is requested only after tracked_ is settled, so the next scan sees the
        // dropped key as new.
        if (rescanAgain_)
            owner_.trigger_->Fire();
        return std::move(result_);
    }

  private:
    void Present(const std::u16string& key) {
        reported_.insert(key);
        result_.present.push_back(key);
    }

    SystemBoxDiscovery& owner_;
    const std::set<std::u16string>& known_;
    const DeviceMessageSink& sink_;
    std::set<std::u16string> reported_;
    ScanResult result_;
    bool rescanAgain_ = false;
};

// Taking the lock here and in the destructor means Poke is never called on a monitor that is being
// destroyed.
void SystemBoxDiscovery::RescanTrigger::Fire() {
    std::lock_guard lock(mutex);
    if (monitor)
        monitor->Poke();
}

SystemBoxDiscovery::SystemBoxDiscovery(Options options) : options_(std::move(options)) {}

SystemBoxDiscovery::~SystemBoxDiscovery() {
    {
        std::lock_guard lock(trigger_->mutex);
        // The pointer is cleared before monitor_ is reset, so a reader firing at this moment finds
        // no monitor to poke.
        trigger_->monitor = nullptr;
    }
    monitor_.reset();
}

// The order matters: USB serial first, then configured paths, then HID. Within one scan, a key
// already handled by an earlier step is not opened twice.
ScanResult SystemBoxDiscovery::Scan(const std::set<std::u16string>& known, const DeviceMessageSink& sink) {
    ScanPass pass(*this, known, sink);
    if (options_.scanUsbSerial)
        ScanUsbSerial(pass);
    ScanConfiguredSerial(pass);
    if (options_.scanHid)
        ScanHid(pass);
    return pass.Finish();
}

void SystemBoxDiscovery::WarnOpenFailure(const std::string& path, int error, const std::string& message) {
    // A path already in warned_ logs nothing. A successful open erases the path, so a later
    // failure is logged again.
    if (!warned_.insert(path).second)
        return;
    if (error == EACCES || error == EPERM) {
        spdlog::warn(
            "Cannot open {} (permission denied): install resources/udev/70-tovrilka-dialer.rules into "
            "/etc/udev/rules.d and re-plug the box, or add yourself to the group that owns the device",
            path);
    } else {
        spdlog::warn("{}", message);
    }
}

namespace {

// Opens a port of a serial box; an empty path or a failed open gives an invalid port.
template <class Warn>
SerialPort OpenPort(const std::string& path, Warn&& warn, std::set<std::string>& warned) {
    // An empty path, as for a one-port box's port B, gives an invalid port without any warning.
    if (path.empty())
        return {};
    int error = 0;
    auto port = SerialPort::Open(path, &error);
    if (!port) {
        warn(path, error, port.error());
        return {};
    }
    warned.erase(path);
    return std::move(*port);
}

}  // namespace

// The carried-over portA and portB decide the kind. Interface 00 followed by 02 gives kind 2 with
// both ports. A one-port device with no port B seen gives kind 1 with port A alone. A device on
// interface 02 with no port A seen keeps kind 0 and two invalid ports.
void SystemBoxDiscovery::ScanUsbSerial(ScanPass& pass) {
    auto ports = EnumerateUsbSerialPorts();
    if (!ports) {
        spdlog::warn("Cannot list serial ports: {}", ports.error());
        return;
    }
    auto warn = [this](const std::string& p, int e, const std::string& m) { WarnOpenFailure(p, e, m); };
    // Kept across the devices of this scan: a two-port box shows interface 00 before 02.
    std::string portA;
    std::string portB;
    for (const SerialPortInfo& port : *ports) {
        // Upper-casing lets enumerated IDs in any case match the constants.
        const std::string id = Upper(port.hardwareId);
        std::string_view key;
        if (id == kTwoPortA) {
            portA = port.devNode;  // port A alone makes no box: it is matched on interface 02
            continue;
        } else if (id == kTwoPortB) {
            portB = port.devNode;
            key = kTwoPortKey;
        } else if (id.starts_with(kOnePortKey)) {
            portA = port.devNode;
            key = kOnePortKey;
        } else {
            continue;
        }
        spdlog::info("扫描串口:{}", key);
        const std::u16string key16 = U16(key);
        if (!pass.NeedsOpening(key16))
            continue;
        int kind = 0;
        SerialPort a;
        SerialPort b;
        if (portB.empty()) {
            kind = 1;
            a = OpenPort(portA, warn, warned_);
        } else if (!portA.empty()) {
            kind = 2;
            a = OpenPort(portA, warn, warned_);
            b = OpenPort(portB, warn, warned_);
        }
        // The box is added even when opening failed; its ports are then invalid.
        pass.Add(key16, kind, std::make_shared<CComDevice>(std::move(a), std::move(b)));
    }
}

void SystemBoxDiscovery::ScanConfiguredSerial(ScanPass& pass) {
    auto warn = [this](const std::string& p, int e, const std::string& m) { WarnOpenFailure(p, e, m); };
    for (const SerialBoxPaths& paths : options_.serialBoxes) {
        std::error_code ec;
        // The error_code overload does not throw; an error counts as absent and the box is
        // skipped.
        if (!std::filesystem::exists(paths.portA, ec))
            continue;  // follows a symlink to its target
        const std::u16string key = U16("serial:" + paths.portA);
        spdlog::info("扫描串口:serial:{}", paths.portA);
        if (!pass.NeedsOpening(key))
            continue;
        // Port B is opened only when configured, since OpenPort returns an invalid port for the
        // empty path.
        SerialPort a = OpenPort(paths.portA, warn, warned_);
        SerialPort b = OpenPort(paths.portB, warn, warned_);
        pass.Add(key, paths.portB.empty() ? 1 : 2, std::make_shared<CComDevice>(std::move(a), std::move(b)));
    }
}

// One box per hidraw path. Unlike serial boxes, a HID device that fails to open is not added. Its
// key stays unreported and unknown, so every later scan tries it again, while the warning is
// logged only once.
void SystemBoxDiscovery::ScanHid(ScanPass& pass) {
    auto found = EnumerateHid(kHidVendor, kHidProduct);
    if (!found) {
        spdlog::warn("Cannot list HID devices: {}", found.error());
        return;
    }
    for (const HidInterfaceInfo& info : *found) {
        const std::u16string key = U16(info.path);
        if (!pass.NeedsOpening(key))
            continue;
        int error = 0;
        auto handle = HidHandle::Open(info.path, &error);
        if (!handle) {
            WarnOpenFailure(info.path, error, handle.error());
            continue;
        }
        warned_.erase(info.path);
        spdlog::info("扫描HID:{}", info.path);
        pass.Add(key, 3, std::make_shared<CHidDevice>(std::move(*handle)));
    }
}

// Both ports of each configured box are watched, so their coming and going triggers onChange.
void SystemBoxDiscovery::StartMonitoring(std::function<void()> onChange) {
    DeviceMonitor::Options options;
    options.useUdev = options_.useUdevMonitor;
    for (const SerialBoxPaths& paths : options_.serialBoxes) {
        options.watchedPaths.push_back(paths.portA);
        if (!paths.portB.empty())
            options.watchedPaths.push_back(paths.portB);
    }
    std::lock_guard lock(trigger_->mutex);
    // The old monitor is destroyed under the trigger lock before the new one starts, so Fire only
    // ever pokes the current monitor.
    monitor_.reset();
    monitor_ = std::make_unique<DeviceMonitor>(std::move(options), std::move(onChange));
    trigger_->monitor = monitor_.get();
}

}  // namespace tvk
