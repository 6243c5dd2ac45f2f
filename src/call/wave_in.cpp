/*
 * Starts ALSA capture for CWaveIn with its fixed format, logging why a start failed.
 */
#include "call/wave_in.h"

#include <spdlog/spdlog.h>

namespace tvk {

bool CWaveIn::Start(std::function<void(std::span<const uint8_t>)> onData) {
    capture_.Stop();
    // 2048 bytes of 16-bit mono make 1024 frames per block.
    const CaptureFormat format{kSampleRate, kChannels, kBlockBytes / (kChannels * kBitsPerSample / 8)};
    auto started = capture_.Start(device_, format, std::move(onData));
    if (!started) {
        spdlog::warn("Sound input for the recording unavailable: {}", started.error());
        return false;
    }
    return true;
}

}  // namespace tvk
