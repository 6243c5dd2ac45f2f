/*
 * Moves frames between a HID box and the program. Start runs a reader that turns each report into
 * a frame and hands it to the sink. WriteFrame packs outgoing frames into reports under ioMutex_.
 * Stop ends the reader before closing the handle. A reader that sees the device vanish marks the
 * box lost, and writes are refused from then on.
 */
#include "device/hid_device.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "common/hexdump.h"

namespace tvk {

std::vector<uint8_t> FrameFromHidReport(const HidReport& report) {
    // report[1] is the frame's first byte; its LEN sits one byte later in 0xA6 frames.
    size_t length = report[1] == 0xA6 ? report[4] : report[3];
    // The length is clamped, so a 0xA5 report whose LEN byte at report[3] reads 200 yields only 64
    // bytes. A zero LEN yields an empty frame, which the reader skips.
    length = std::min(length, kHidDataSize);
    return {report.begin() + 1, report.begin() + 1 + static_cast<std::ptrdiff_t>(length)};
}

bool BuildHidReport(std::span<const uint8_t> data, HidReport& report) {
    if (data.size() > kHidDataSize)
        return false;
    report.fill(0);
    // Byte 0 stays zero as the report ID, and everything after the data stays zero padding.
    std::copy(data.begin(), data.end(), report.begin() + 1);
    return true;
}

CHidDevice::CHidDevice(HidHandle handle) : handle_(std::move(handle)) {}

CHidDevice::~CHidDevice() {
    Stop();
}

void CHidDevice::Start(DeviceMessageSink sink, std::function<void()> onLost) {
    // A second Start, or a Start on an invalid handle, does nothing.
    if (!handle_.valid() || reader_.Started())
        return;
    running_ = true;
    // The reader keeps only a weak reference, so frames are delivered only while the box is still
    // owned elsewhere. Once it is released, the loop ends.
    std::weak_ptr<CHidDevice> weakSelf = weak_from_this();
    const HidHandle* handle = &handle_;
    reader_.Start([this, weakSelf, handle, path = handle_.path(), sink = std::move(sink),
                   onLost = std::move(onLost)](BoxReader::Gate& gate) {
        spdlog::info("新建线程");
        bool gone = false;
        for (;;) {
            const auto r = handle->ReadReport(gate.stop);
            if (r.kind == ReadOutcome::kStopped)
                break;
            if (r.kind == ReadOutcome::kGone) {
                gone = true;
                break;
            }
            std::vector<uint8_t> frame = FrameFromHidReport(r.report);
            if (frame.empty())
                continue;
            auto self = weakSelf.lock();
            if (!self)
                break;
            // A false from Deliver ends the reader just as a stop does.
            if (!gate.Deliver(sink, DeviceMessage{DeviceMessage::kFrame, std::move(self), std::move(frame)}))
                break;
        }
        spdlog::info("退出HID线程");
        // The box may already be gone (stopped while this reader was handing over its last frame):
        // only a reader that was not stopped may touch it.
        if (gone && !gate.Stopping()) {
            lost_ = true;
            running_ = false;
            spdlog::info("The HID box {} went away", path);
            if (onLost)
                onLost();
        }
    });
}

bool CHidDevice::WriteFrame(std::span<const uint8_t> data) {
    HidReport report;
    if (!BuildHidReport(data, report)) {
        spdlog::warn("A frame of {} bytes does not fit in one HID report", data.size());
        return false;
    }
    std::lock_guard lock(ioMutex_);
    if (!handle_.valid() || lost_)
        return false;
    spdlog::info("{}", HexDumpLine("HID Send:", data));
    auto written = handle_.WriteReport(report);
    if (!written) {
        spdlog::warn("{}", written.error());
        return false;
    }
    return true;
}

bool CHidDevice::CanWrite() const {
    std::lock_guard lock(ioMutex_);
    return handle_.valid() && !lost_;
}

void CHidDevice::Stop() {
    BeginStop();  // releases a reader waiting for the UI thread, which may be the caller
    reader_.Stop();
    running_ = false;
    std::lock_guard lock(ioMutex_);
    // The close happens under ioMutex_, so a WriteFrame already holding the lock finishes first.
    // Any later write sees an invalid handle and returns false.
    handle_.Close();
}

}  // namespace tvk
