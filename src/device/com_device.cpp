/*
 * Serial-port box. Start launches one BoxReader per valid port. Each reader loops on the port's
 * Read, which also watches the gate's stop signal. It cuts port A bytes into frames, or passes
 * port B reads on as audio blocks, and delivers each piece through the gate with a strong
 * reference locked from a weak one. Writes go only to port A, under ioMutex_. Stop raises the box
 * gate, stops both readers, then closes both ports under that lock.
 */
#include "device/com_device.h"

#include <spdlog/spdlog.h>

#include <array>

#include "common/hexdump.h"
#include "device/frame_cutter.h"

namespace tvk {

CComDevice::CComDevice(SerialPort portA, SerialPort portB)
    : portA_(std::move(portA)), portB_(std::move(portB)) {}

CComDevice::~CComDevice() {
    Stop();
}

void CComDevice::Start(DeviceMessageSink sink, std::function<void()> onLost) {
    // The Started check keeps a repeated Start from launching a second reader on the same port.
    if (portA_.valid() && !readerA_.Started())
        StartReader(readerA_, portA_, DeviceMessage::kFrame, sink, onLost);
    if (portB_.valid() && !readerB_.Started())
        StartReader(readerB_, portB_, DeviceMessage::kAudio, sink, onLost);
}

void CComDevice::StartReader(BoxReader& reader, const SerialPort& port, int code,
                             const DeviceMessageSink& sink, const std::function<void()>& onLost) {
    // The reader holds the box only weakly, so it does not keep the box alive. A box already
    // destroyed makes the next delivery end the reader.
    std::weak_ptr<CComDevice> weakSelf = weak_from_this();
    const SerialPort* p = &port;
    reader.Start([this, weakSelf, p, path = port.path(), code, sink, onLost](BoxReader::Gate& gate) {
        spdlog::info("Reading serial port {}", path);
        FrameCutter cutter;  // the reader's own: it may outlive the box by one hand-over
        // Audio is delivered in blocks of at most 62 bytes, as the box sends it.
        std::array<uint8_t, 256> buf{};
        // Audio reads are capped at kAudioBlock, so each delivered audio block is at most 62
        // bytes.
        const size_t readSize = code == DeviceMessage::kAudio ? kAudioBlock : buf.size();
        bool gone = false;
        int error = 0;
        bool goOn = true;
        while (goOn) {
            // Read returns kStopped once Stop raised gate.stop, and kGone when the port went away.
            const ReadOutcome r = p->Read(gate.stop, std::span(buf.data(), readSize));
            if (r.kind == ReadOutcome::kStopped)
                break;
            if (r.kind == ReadOutcome::kGone) {
                gone = true;
                error = r.error;
                break;
            }
            std::vector<std::vector<uint8_t>> blocks;
            if (code == DeviceMessage::kFrame) {
                blocks = cutter.Feed(std::span(buf.data(), r.size));
            } else {
                blocks.emplace_back(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(r.size));
            }
            for (auto& block : blocks) {
                auto self = weakSelf.lock();
                if (!self || !gate.Deliver(sink, DeviceMessage{code, std::move(self), std::move(block)})) {
                    goOn = false;
                    break;
                }
            }
        }
        // Losing a port is reported only when no stop is under way. A stopped reader just logs and
        // ends.
        if (gone && !gate.Stopping()) {
            // Stop() joins a reader that is not inside the sink, so the box is still here.
            lost_ = true;
            // Only port A's loss blocks WriteFrame. Losing port B sets lost_, but frames can still
            // be written.
            if (code == DeviceMessage::kFrame)
                portAGone_ = true;
            spdlog::info("Serial port {} went away{}{}", path, error ? ": " : "",
                         error ? ErrnoText(error) : "");
            if (onLost)
                onLost();
        } else {
            spdlog::info("Stopped reading serial port {}", path);
        }
    });
}

bool CComDevice::WriteFrame(std::span<const uint8_t> data) {
    std::lock_guard lock(ioMutex_);
    // Refuses to write once port A's reader found the port gone.
    if (!portA_.valid() || portAGone_)
        return false;
    spdlog::info("{}", HexDumpLine("Com Send:", data));
    auto written = portA_.Write(data);
    if (!written) {
        spdlog::warn("{}", written.error());
        return false;
    }
    return true;
}

bool CComDevice::CanWrite() const {
    std::lock_guard lock(ioMutex_);
    return portA_.valid() && !portAGone_;
}

void CComDevice::Stop() {
    BeginStop();  // releases a reader waiting for the UI thread, which may be the caller
    readerA_.Stop();
    readerB_.Stop();
    // Closing under ioMutex_ waits for a WriteFrame in progress, so the handle is never closed
    // during a write.
    std::lock_guard lock(ioMutex_);
    portA_.Close();
    portB_.Close();
}

}  // namespace tvk
