/*
 * Captures S16_LE audio from an ALSA device opened non-blocking and hands it out in whole blocks.
 * Start opens the device, Configure sets the hardware and software parameters, the device is
 * started, an eventfd is made for stopping, and Run is launched on its own thread. Run polls that
 * eventfd together with the PCM descriptors, reads until the block buffer is full and calls
 * onBlock_; overruns and suspends go through Recover. Stop writes to the eventfd, joins the thread
 * and only then calls Release, which closes the device and the eventfd.
 */
#include "platform/alsa_capture.h"

#include <alsa/asoundlib.h>
#include <poll.h>
#include <spdlog/spdlog.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace tvk {
namespace {

constexpr size_t kBytesPerSample = 2;  // S16_LE

// Matches ALSA's error-handler signature; the format attribute lets the compiler check printf
// arguments (argument 5 is the format, the rest start at 6). Longer messages are cut to fit the
// 512-byte buffer.
__attribute__((format(printf, 5, 6))) void AlsaMessage(const char* file, int line, const char* function,
                                                       int err, const char* fmt, ...) {
    char text[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    // The ALSA error text is appended only when err is nonzero, so plain diagnostics end after the
    // message.
    spdlog::debug("ALSA {}:{} {}: {}{}{}", file ? file : "", line, function ? function : "", text,
                  err != 0 ? ": " : "", err != 0 ? snd_strerror(err) : "");
}

std::string AlsaError(const std::string& what, int err) {
    return what + ": " + snd_strerror(err);
}

// Sets the hardware and software parameters; returns an error text, empty on success.
std::string Configure(snd_pcm_t* pcm, const std::string& device, const CaptureFormat& format) {
    snd_pcm_hw_params_t* hwRaw = nullptr;
    if (snd_pcm_hw_params_malloc(&hwRaw) < 0)
        return "Out of memory";
    std::unique_ptr<snd_pcm_hw_params_t, decltype(&snd_pcm_hw_params_free)> hw(hwRaw,
                                                                               &snd_pcm_hw_params_free);
    int err = snd_pcm_hw_params_any(pcm, hw.get());
    if (err < 0)
        return AlsaError("No capture configuration on " + device, err);
    if ((err = snd_pcm_hw_params_set_access(pcm, hw.get(), SND_PCM_ACCESS_RW_INTERLEAVED)) < 0)
        return AlsaError(device + " refuses interleaved access", err);
    if ((err = snd_pcm_hw_params_set_format(pcm, hw.get(), SND_PCM_FORMAT_S16_LE)) < 0)
        return AlsaError(device + " refuses 16-bit little-endian samples", err);
    if ((err = snd_pcm_hw_params_set_channels(pcm, hw.get(), format.channels)) < 0)
        return AlsaError(device + " refuses " + std::to_string(format.channels) + " channel(s)", err);
    // Allows ALSA to resample, so a device with another native rate can still offer the asked one;
    // the result is not checked.
    snd_pcm_hw_params_set_rate_resample(pcm, hw.get(), 1);
    unsigned rate = format.sampleRate;
    if ((err = snd_pcm_hw_params_set_rate_near(pcm, hw.get(), &rate, nullptr)) < 0)
        return AlsaError(device + " refuses " + std::to_string(format.sampleRate) + " Hz", err);
    // set_rate_near may settle on a nearby rate, such as 22000 when 22050 was asked; any rate that
    // is not exact is rejected.
    if (rate != format.sampleRate)
        return device + " refuses " + std::to_string(format.sampleRate) + " Hz (offers " +
               std::to_string(rate) + ")";
    snd_pcm_uframes_t period = format.blockFrames;
    // Period and buffer sizes are requests; ALSA may round them, and only the buffer is checked,
    // once the parameters are applied.
    snd_pcm_hw_params_set_period_size_near(pcm, hw.get(), &period, nullptr);
    // Room for several blocks, so a late capture thread loses nothing.
    snd_pcm_uframes_t buffer = format.blockFrames * 8;
    snd_pcm_hw_params_set_buffer_size_near(pcm, hw.get(), &buffer);
    if ((err = snd_pcm_hw_params(pcm, hw.get())) < 0)
        return AlsaError(device + " refuses the capture format", err);
    // With the default 1024-frame block the request is 8192 frames; a buffer below one block could
    // never hold a whole block.
    if (buffer < format.blockFrames)
        return device + " offers too small a buffer";

    snd_pcm_sw_params_t* swRaw = nullptr;
    if (snd_pcm_sw_params_malloc(&swRaw) < 0)
        return "Out of memory";
    std::unique_ptr<snd_pcm_sw_params_t, decltype(&snd_pcm_sw_params_free)> sw(swRaw,
                                                                               &snd_pcm_sw_params_free);
    // Starts from the device's current software settings, so only avail_min is changed.
    snd_pcm_sw_params_current(pcm, sw.get());
    // Wake the capture thread only when a whole block is waiting.
    snd_pcm_sw_params_set_avail_min(pcm, sw.get(), format.blockFrames);
    if ((err = snd_pcm_sw_params(pcm, sw.get())) < 0)
        return AlsaError(device + " refuses the wake-up size", err);
    return {};
}

}  // namespace

void RouteAlsaMessagesToLog() {
    static std::once_flag once;
    // call_once installs the handler once, however many Start calls run and from whichever
    // threads.
    std::call_once(once, [] { snd_lib_error_set_handler(&AlsaMessage); });
}

AlsaCapture::~AlsaCapture() {
    Stop();
}

Result<std::monostate> AlsaCapture::Start(const std::string& device, const CaptureFormat& format,
                                          OnBlock onBlock) {
    RouteAlsaMessagesToLog();
    // Refused while the thread runs, since the thread alone uses pcm_ until Stop has joined it.
    if (IsRunning())
        return Error{"Capture from " + device + " is already running"};
    if (format.blockFrames == 0 || format.channels == 0)
        return Error{"Empty capture block asked of " + device};
    // Non-blocking: the thread waits in poll() with the stop event, never inside ALSA, so Stop
    // cannot hang on a device or sound server that has stalled.
    int err = snd_pcm_open(&pcm_, device.c_str(), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK);
    if (err < 0) {
        // Cleared so Release and IsRunning see no open device after a failed open.
        pcm_ = nullptr;
        return Error{AlsaError("Cannot open capture device " + device, err)};
    }
    std::string problem = Configure(pcm_, device, format);
    // Each later step runs only while no problem is recorded, so the text of the first failure is
    // the one returned.
    if (problem.empty() && (err = snd_pcm_start(pcm_)) < 0)
        problem = AlsaError("Cannot start capture on " + device, err);
    if (problem.empty() && (stopFd_ = eventfd(0, EFD_CLOEXEC)) < 0)
        problem = "No event descriptor for the capture thread";
    if (!problem.empty()) {
        // Closes whatever was opened so far; no thread exists yet, so nothing else is using pcm_.
        Release();
        return Error{problem};
    }
    // Set before the thread is created; creating the std::thread makes these writes visible to
    // Run.
    format_ = format;
    onBlock_ = std::move(onBlock);
    thread_ = std::thread([this] { Run(); });
    return std::monostate{};
}

void AlsaCapture::Stop() {
    if (thread_.joinable()) {
        const uint64_t one = 1;
        // Writing 1 to the eventfd makes it readable and wakes Run's poll; the result is ignored
        // because join follows either way.
        [[maybe_unused]] auto n = ::write(stopFd_, &one, sizeof one);
        thread_.join();
    }
    // After the join the capture thread no longer touches pcm_; when nothing was started this only
    // clears leftovers.
    Release();
    onBlock_ = nullptr;
}

void AlsaCapture::Release() {
    if (pcm_ != nullptr) {
        // Drop discards any frames still buffered before the device is closed.
        snd_pcm_drop(pcm_);
        snd_pcm_close(pcm_);
        pcm_ = nullptr;
    }
    if (stopFd_ >= 0) {
        ::close(stopFd_);
        stopFd_ = -1;
    }
}

bool AlsaCapture::Recover(long err) {
    // Overrun (the thread was late) or suspend: prepare again and restart; anything else (the
    // device was unplugged, the server went away) ends the capture.
    int r = snd_pcm_recover(pcm_, static_cast<int>(err), 1);
    // Recovery only prepares the stream again; capture has to be restarted explicitly.
    if (r >= 0)
        r = snd_pcm_start(pcm_);
    if (r < 0) {
        spdlog::warn("Sound capture ended: {}", snd_strerror(static_cast<int>(err)));
        return false;
    }
    spdlog::debug("Sound capture recovered from: {}", snd_strerror(static_cast<int>(err)));
    return true;
}

void AlsaCapture::Run() {
    // With one channel a frame is 2 bytes, so the default 1024-frame block is 2048 bytes.
    const size_t frameBytes = format_.channels * kBytesPerSample;
    std::vector<uint8_t> block(format_.blockFrames * frameBytes);
    // Kept across reads, because a non-blocking read can return fewer frames than were asked for.
    size_t filled = 0;  // frames already in block

    const int count = snd_pcm_poll_descriptors_count(pcm_);
    if (count <= 0) {
        spdlog::warn("Sound capture has no descriptor to wait on");
        return;
    }
    // Slot 0 is the stop eventfd; the remaining count slots are the PCM's own descriptors.
    std::vector<pollfd> fds(static_cast<size_t>(count) + 1);
    fds[0] = {stopFd_, POLLIN, 0};
    snd_pcm_poll_descriptors(pcm_, fds.data() + 1, static_cast<unsigned>(count));

    for (;;) {
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            spdlog::warn("Waiting for sound capture failed: {}", std::strerror(errno));
            return;
        }
        // Stop takes precedence over pending audio: frames not yet read are dropped with the
        // device.
        if (fds[0].revents != 0)
            return;
        unsigned short revents = 0;
        // ALSA turns the raw descriptor events into capture events; only readable data or an error
        // calls for a read.
        snd_pcm_poll_descriptors_revents(pcm_, fds.data() + 1, static_cast<unsigned>(count), &revents);
        if ((revents & (POLLIN | POLLERR)) == 0)
            continue;
        // Asks only for the frames the block still lacks, so a read never runs past its end: with
        // 1024 frames and 700 filled, at most 324 are requested.
        const snd_pcm_sframes_t got =
            snd_pcm_readi(pcm_, block.data() + filled * frameBytes, format_.blockFrames - filled);
        // Woken with no data yet: wait again.
        if (got == -EAGAIN)
            continue;
        if (got < 0) {
            if (!Recover(got))
                return;
            // A partial block from before the overrun or suspend is discarded rather than joined
            // to audio from after the gap.
            filled = 0;
            continue;
        }
        filled += static_cast<size_t>(got);
        if (filled == format_.blockFrames) {
            // Runs on this thread and must return before the next read, because the same buffer is
            // refilled for the next block.
            onBlock_(std::span<const uint8_t>(block));
            filled = 0;
        }
    }
}

}  // namespace tvk
