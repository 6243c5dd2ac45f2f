#pragma once
// CComDevice: a box on serial ports (kind 1: port A only; kind 2: ports A and B; kind 0: no
// usable port). Port A carries the frames both ways; port B carries call audio from the box.
// Each open port has its own reader thread: port A's bytes go through the frame cutter and each
// frame is delivered as code 257; port B's reads (up to 62 bytes) are delivered as code 258.
// A port that hangs up (box unplugged, simulator closed) ends its reader, which asks for a rescan.
//
// Threads: readers deliver; WriteFrame runs on the send thread; Stop on the UI thread.
// ioMutex_ guards portA_'s handle against Stop's close; port B is only closed after its reader
// has been stopped. The flags are atomic.
#include <atomic>
#include <functional>
#include <mutex>
#include <span>

#include "device/box_discovery.h"
#include "device/box_reader.h"
#include "device/device_box.h"
#include "platform/serial_port.h"

namespace tvk {

class CComDevice final : public CDeviceBox, public std::enable_shared_from_this<CComDevice> {
  public:
    static constexpr size_t kAudioBlock = 62;

    // Either port may be invalid (absent, or it could not be opened).
    CComDevice(SerialPort portA, SerialPort portB);
    ~CComDevice() override;

    // Starts one reader per open port; call once kind and key are set. `onLost` runs on a reader
    // thread when a port goes away (not when stopped).
    void Start(DeviceMessageSink sink, std::function<void()> onLost);

    bool WriteFrame(std::span<const uint8_t> data) override;
    bool CanWrite() const override;
    void Stop() override;

    bool HasPortA() const { return portA_.valid(); }
    bool HasPortB() const { return portB_.valid(); }
    // A reader ended because its port went away.
    bool Lost() const { return lost_; }

  private:
    void StartReader(BoxReader& reader, const SerialPort& port, int code, const DeviceMessageSink& sink,
                     const std::function<void()>& onLost);

    mutable std::mutex ioMutex_;
    SerialPort portA_;  // guarded by ioMutex_ for writes and the close
    SerialPort portB_;
    std::atomic<bool> lost_{false};
    std::atomic<bool> portAGone_{false};
    BoxReader readerA_;
    BoxReader readerB_;
};

}  // namespace tvk
