#include "platform/hid_io.h"

#include <fcntl.h>
#include <hidapi/hidapi.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>

namespace tvk {

namespace {

// hid_init is not thread-safe and only needs to run once per process.
bool InitHidApi() {
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] { ok = ::hid_init() == 0; });
    return ok;
}

}  // namespace

Result<std::vector<HidInterfaceInfo>> EnumerateHid(uint16_t vendorId, uint16_t productId) {
    if (!InitHidApi())
        return Error{"hidapi could not be initialised"};
    std::vector<HidInterfaceInfo> found;
    hid_device_info* list = ::hid_enumerate(vendorId, productId);
    for (const hid_device_info* d = list; d != nullptr; d = d->next) {
        if (d->path == nullptr)
            continue;
        found.push_back({d->path, d->vendor_id, d->product_id, d->interface_number});
    }
    ::hid_free_enumeration(list);
    return found;
}

HidReport RestoreReportLayout(std::span<const uint8_t> readBytes) {
    HidReport report{};
    const size_t n = std::min(readBytes.size(), kHidDataSize);
    std::copy_n(readBytes.begin(), n, report.begin() + 1);
    return report;
}

Result<HidHandle> HidHandle::Open(const std::string& path, int* errorCode) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        if (errorCode)
            *errorCode = err;
        return Error{"Cannot open " + path + ": " + ErrnoText(err)};
    }
    if (errorCode)
        *errorCode = 0;
    return HidHandle(UniqueFd(fd), path);
}

HidHandle::ReadResult HidHandle::ReadReport(const StopSignal& stop) const {
    // One read returns one report. The box's reports are unnumbered, 64 bytes as hidraw gives
    // them; a longer one would not have our layout anyway, and hidraw cuts it to the buffer.
    std::array<uint8_t, kHidDataSize> buf{};
    const ReadOutcome r = ReadOrStop(fd_.get(), stop, buf);
    ReadResult out;
    out.kind = r.kind;
    out.error = r.error;
    if (r.kind == ReadOutcome::kData)
        out.report = RestoreReportLayout(std::span(buf.data(), r.size));
    return out;
}

Result<size_t> HidHandle::WriteReport(const HidReport& report) const {
    for (;;) {
        const ssize_t n = ::write(fd_.get(), report.data(), report.size());
        if (n >= 0)
            return static_cast<size_t>(n);
        if (errno == EINTR)
            continue;
        return Error{"Cannot write to " + path_ + ": " + ErrnoText(errno)};
    }
}

}  // namespace tvk
