#pragma once
// CHidDevice: a box on USB HID (kind 3), one hidraw node, one reader thread.
//
// A report from the box holds one frame: report byte 0 is the report ID, the frame starts at byte
// 1, and its length is the frame's LEN byte (frame offset 2, or offset 3 for frames that start
// with 0xA6). Frames go out as one 65-byte report, report ID 0, zero-padded.
//
// Threads: the reader thread reads and delivers; WriteFrame runs on the send thread; Stop on the
// UI thread. ioMutex_ guards handle_ (a write never meets a close).
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <vector>

#include "device/box_discovery.h"
#include "device/box_reader.h"
#include "device/device_box.h"
#include "platform/hid_io.h"

namespace tvk {

// The frame a report carries: its length from the LEN byte, cut to the 64 bytes the report
// holds. Empty when the length is zero.
std::vector<uint8_t> FrameFromHidReport(const HidReport& report);

// The report that carries `data` to the box. False when the data does not fit (over 64 bytes).
bool BuildHidReport(std::span<const uint8_t> data, HidReport& report);

class CHidDevice final : public CDeviceBox, public std::enable_shared_from_this<CHidDevice> {
  public:
    explicit CHidDevice(HidHandle handle);
    ~CHidDevice() override;

    // Starts the reader; call once kind and key are set. `onLost` runs on the reader thread when
    // the device goes away (not when stopped).
    void Start(DeviceMessageSink sink, std::function<void()> onLost);

    bool WriteFrame(std::span<const uint8_t> data) override;
    bool CanWrite() const override;
    void Stop() override;

    bool Running() const { return running_; }
    // The reader ended because the device went away.
    bool Lost() const { return lost_; }

  private:
    mutable std::mutex ioMutex_;
    HidHandle handle_;  // guarded by ioMutex_ against Stop's close; the reader reads it unlocked
    std::atomic<bool> running_{false};
    std::atomic<bool> lost_{false};
    BoxReader reader_;
};

}  // namespace tvk
