#pragma once
// The sound input of an HID dialer box: the box plays the call into the PC's microphone or line
// input, captured as 1 channel, 22050 Hz, 16 bits and delivered in 2048-byte blocks (the
// recording's "source 3" audio).
//
// Threads: Start and Stop from the UI thread; onData runs on the capture thread and must only
// hand the block on (Mp3Recorder::Write is made for that). After Stop returns, onData is not
// called again, so Stop before closing the recording.
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "platform/alsa_capture.h"

namespace tvk {

class CWaveIn {
  public:
    static constexpr unsigned kChannels = 1;
    static constexpr unsigned kSampleRate = 22050;
    static constexpr unsigned kBitsPerSample = 16;
    static constexpr size_t kBlockBytes = 2048;

    // `device` is an ALSA device name; "default" follows the desktop's sound server.
    explicit CWaveIn(std::string device = "default") : device_(std::move(device)) {}

    // Opens the device and starts capturing; false, with the reason logged, when no capture
    // device can be opened or it refuses the format. A running capture is stopped first.
    bool Start(std::function<void(std::span<const uint8_t>)> onData);
    void Stop() { capture_.Stop(); }
    bool IsStarted() const { return capture_.IsRunning(); }

  private:
    std::string device_;
    AlsaCapture capture_;
};

}  // namespace tvk
