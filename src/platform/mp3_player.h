#pragma once
// Plays a recording: decoded with libmpg123 and played through libout123 (PulseAudio, which
// PipeWire also serves, or else ALSA) on a playback thread. Where no sound output can be opened
// a null output takes the decoded sound at the pace it would play, so the end of play still
// comes about the file's duration after Play.
//
// Threads: Play and Stop are called from one thread (the UI thread). While the playback thread
// runs it alone uses the decoder and the output; mutex_ guards stop_ and is held while
// onFinished runs, so once Stop has set stop_ no end notification can follow. onFinished runs on
// the playback thread, once for each Play that reaches the end, with the id that Play returned,
// and must not call Play or Stop (post to the UI thread instead). The id tells a late end
// notification from the end of a playback that began after it.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "common/result.h"

namespace tvk {

struct Mp3PlayerOptions {
    // Skip the sound devices and use the null output (tests, machines without sound).
    bool nullOutputOnly = false;
    // How many times faster than real time the null output plays; 0 or less: as fast as it
    // decodes. Tests raise it; the program keeps 1 so the end of play comes at the usual time.
    double nullOutputSpeed = 1.0;
};

class Mp3Player {
  public:
    // Longest error text Play returns, in bytes (cut on a character boundary).
    static constexpr size_t kMaxErrorText = 128;

    using FinishedCallback = std::function<void(uint64_t playId)>;

    explicit Mp3Player(FinishedCallback onFinished, Mp3PlayerOptions options = {});
    ~Mp3Player();
    Mp3Player(const Mp3Player&) = delete;
    Mp3Player& operator=(const Mp3Player&) = delete;

    // Stops whatever played before, opens `path` (UTF-8) and starts playing it. The file is
    // opened and its format read before Play returns, so a missing or unreadable file gives its
    // error text here ("Cannot open <path>: No such file or directory"); the sound output is
    // opened on the playback thread. Returns the playback's id (a new one for every Play).
    Result<uint64_t> Play(const std::string& path);
    // Stops playing and closes the file and the output; no end notification follows. Returns
    // after at most one decoded frame's worth of output.
    void Stop();
    // True from Play until the end is reached or Stop.
    bool IsPlaying() const { return playing_; }

  private:
    struct Decoder;  // libmpg123 handle and the open file
    class Output;
    class Out123Output;
    class NullOutput;

    void Run(std::unique_ptr<Decoder> decoder, uint64_t playId);
    std::unique_ptr<Output> OpenOutput(long rate, int channels);
    // Waits until `deadline` or Stop; false when stopped.
    bool WaitUntil(std::chrono::steady_clock::time_point deadline);
    bool StopRequested();

    const FinishedCallback onFinished_;
    const Mp3PlayerOptions options_;
    std::mutex mutex_;
    std::condition_variable wake_;  // signalled with mutex_ when stop_ is set
    bool stop_ = false;             // guarded by mutex_
    std::atomic<bool> playing_{false};
    std::thread thread_;       // touched only by the thread calling Play and Stop
    uint64_t lastPlayId_ = 0;  // likewise
};

}  // namespace tvk
