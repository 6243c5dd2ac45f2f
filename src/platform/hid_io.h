#pragma once
// HID boxes on Linux. hidapi (hidraw backend) finds the interfaces; we open the /dev/hidrawN node
// ourselves so that a reader can sleep in poll() together with a stop signal (hidapi's own read
// cannot be woken from another thread).
//
// Report layout: the box speaks in 65-byte reports, report ID 0 followed by 64 data bytes. The
// box uses unnumbered reports, and hidraw hands those over without the report-ID byte; reading
// restores the 65-byte layout so the rest of the program sees what the box sent. Writing takes
// the 65-byte report, report ID first, which hidraw strips again on its way out.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/result.h"
#include "platform/fd_wait.h"
#include "platform/unique_fd.h"

namespace tvk {

inline constexpr size_t kHidReportSize = 65;
inline constexpr size_t kHidDataSize = kHidReportSize - 1;
using HidReport = std::array<uint8_t, kHidReportSize>;

struct HidInterfaceInfo {
    std::string path;  // /dev/hidrawN
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    int interfaceNumber = -1;
};

// Every HID interface with this vendor and product ID, in hidapi's order.
Result<std::vector<HidInterfaceInfo>> EnumerateHid(uint16_t vendorId, uint16_t productId);

// The report as the box sent it, from what one read of the hidraw node returned: report ID 0,
// then the bytes read (at most 64 are kept), then zeros.
HidReport RestoreReportLayout(std::span<const uint8_t> readBytes);

class HidHandle {
  public:
    HidHandle() = default;
    // Opens the node read+write. On failure `errorCode` (when given) receives errno, so callers
    // can tell a permission problem from a vanished device.
    static Result<HidHandle> Open(const std::string& path, int* errorCode = nullptr);

    bool valid() const { return fd_.valid(); }
    const std::string& path() const { return path_; }
    void Close() { fd_.reset(); }

    // Blocks until a report arrives, `stop` is raised or the device goes away.
    struct ReadResult {
        ReadOutcome::Kind kind = ReadOutcome::kGone;
        HidReport report{};
        int error = 0;
    };
    ReadResult ReadReport(const StopSignal& stop) const;

    // Sends one 65-byte report (byte 0 is the report ID). Returns the bytes the kernel took.
    Result<size_t> WriteReport(const HidReport& report) const;

  private:
    HidHandle(UniqueFd fd, std::string path) : fd_(std::move(fd)), path_(std::move(path)) {}
    UniqueFd fd_;
    std::string path_;
};

}  // namespace tvk
