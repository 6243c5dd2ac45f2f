#pragma once
// Sound input through ALSA: 16-bit little-endian samples handed over in fixed-size blocks on a
// capture thread. The "default" device reaches PipeWire or PulseAudio where they run.
//
// Threads: Start and Stop are called from one thread (the UI thread). While the capture thread
// runs it alone uses pcm_ and onBlock_; Stop wakes it through stopFd_, joins it and only then
// drops and closes the device, so no ALSA call on the PCM ever overlaps another. onBlock runs on
// the capture thread and is not called again once Stop has returned.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <thread>
#include <variant>

#include "common/result.h"

struct _snd_pcm;

namespace tvk {

struct CaptureFormat {
    unsigned sampleRate = 22050;
    unsigned channels = 1;
    // Frames per onBlock call; also the period size asked of the device.
    size_t blockFrames = 1024;
};

class AlsaCapture {
  public:
    using OnBlock = std::function<void(std::span<const uint8_t> block)>;

    AlsaCapture() = default;
    ~AlsaCapture();
    AlsaCapture(const AlsaCapture&) = delete;
    AlsaCapture& operator=(const AlsaCapture&) = delete;

    // Opens `device` for capture as S16_LE in `format` (the device may resample, but must accept
    // the exact rate), starts it and the capture thread, which calls onBlock with every full
    // block of blockFrames * channels * 2 bytes. The error text says why the device could not be
    // opened or which part of the format it refused.
    Result<std::monostate> Start(const std::string& device, const CaptureFormat& format, OnBlock onBlock);
    // Stops the device and the thread; returns once onBlock can no longer run. Safe to repeat.
    void Stop();
    bool IsRunning() const { return thread_.joinable(); }

  private:
    void Run();
    bool Recover(long err);
    void Release();

    _snd_pcm* pcm_ = nullptr;
    int stopFd_ = -1;
    CaptureFormat format_;
    OnBlock onBlock_;
    std::thread thread_;
};

// ALSA's library prints its diagnostics to stderr; this sends them to our log at debug level
// (probing a missing device is routine and the caller reports the failure itself). Idempotent.
void RouteAlsaMessagesToLog();

}  // namespace tvk
