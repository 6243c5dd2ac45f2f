#include "platform/mp3_player.h"

#include <fcntl.h>
#include <mpg123.h>
#include <out123.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/alsa_capture.h"

namespace tvk {
namespace {

// Only real sound outputs: the other libout123 modules either discard the sound without pacing
// (dummy), start servers (jack) or are not safe to probe (portaudio crashes without a card).
constexpr const char* kOutputModules = "pulse,alsa";
// The device buffer asked of libout123 (its usual default); the end of play waits this long
// after the last write before draining, so Stop is not held up by a drain.
constexpr double kDeviceBufferSeconds = 0.5;

std::string ClipErrorText(std::string text) {
    if (text.size() <= Mp3Player::kMaxErrorText)
        return text;
    size_t cut = Mp3Player::kMaxErrorText;
    // Back off UTF-8 continuation bytes so a character is never split.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    text.resize(cut);
    return text;
}

}  // namespace

struct Mp3Player::Decoder {
    mpg123_handle* mh = nullptr;
    int fd = -1;
    long rate = 0;
    int channels = 0;

    Decoder() = default;
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;
    ~Decoder() {
        if (mh != nullptr) {
            mpg123_close(mh);
            mpg123_delete(mh);
        }
        if (fd >= 0)
            ::close(fd);
    }
};

class Mp3Player::Output {
  public:
    virtual ~Output() = default;
    // Plays (or paces) one decoded chunk; false when Stop interrupted it.
    virtual bool Write(unsigned char* data, size_t size) = 0;
    // Lets what was written finish playing; false when Stop interrupted it.
    virtual bool Finish() = 0;
};

class Mp3Player::Out123Output final : public Output {
  public:
    Out123Output(Mp3Player& player, out123_handle* ao) : player_(player), ao_(ao) {}
    ~Out123Output() override {
        // Drop first: closing alone would drain, holding Stop up for the device buffer.
        out123_drop(ao_);
        out123_del(ao_);
    }
    bool Write(unsigned char* data, size_t size) override {
        // out123_play returns once the device took the chunk: at most a frame of waiting.
        if (out123_play(ao_, data, size) < size)
            spdlog::debug("Sound output: {}", out123_strerror(ao_));
        return !player_.StopRequested();
    }
    bool Finish() override {
        const auto buffer = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(kDeviceBufferSeconds));
        if (!player_.WaitUntil(std::chrono::steady_clock::now() + buffer))
            return false;
        out123_drain(ao_);  // what is left is less than a device buffer; usually nothing
        return true;
    }

  private:
    Mp3Player& player_;
    out123_handle* ao_;
};

// Takes the sound away at the pace it would play (times `speed`): the end of play comes when it
// would have with a sound card.
class Mp3Player::NullOutput final : public Output {
  public:
    NullOutput(Mp3Player& player, long rate, int channels, double speed)
        : player_(player),
          bytesPerSecond_(static_cast<double>(rate) * channels * 2 * (speed > 0 ? speed : 0)),
          start_(std::chrono::steady_clock::now()) {}
    bool Write(unsigned char*, size_t size) override {
        bytes_ += size;
        if (bytesPerSecond_ <= 0)
            return !player_.StopRequested();
        const auto played = std::chrono::duration<double>(static_cast<double>(bytes_) / bytesPerSecond_);
        return player_.WaitUntil(start_ +
                                 std::chrono::duration_cast<std::chrono::steady_clock::duration>(played));
    }
    bool Finish() override { return !player_.StopRequested(); }

  private:
    Mp3Player& player_;
    const double bytesPerSecond_;
    const std::chrono::steady_clock::time_point start_;
    uint64_t bytes_ = 0;
};

Mp3Player::Mp3Player(FinishedCallback onFinished, Mp3PlayerOptions options)
    : onFinished_(std::move(onFinished)), options_(options) {}

Mp3Player::~Mp3Player() {
    Stop();
}

Result<uint64_t> Mp3Player::Play(const std::string& path) {
    Stop();
    auto decoder = std::make_unique<Decoder>();
    decoder->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (decoder->fd < 0)
        return Error{ClipErrorText("Cannot open " + path + ": " + std::strerror(errno))};
    int err = MPG123_OK;
    decoder->mh = mpg123_new(nullptr, &err);
    if (decoder->mh == nullptr)
        return Error{ClipErrorText("Cannot play " + path + ": " + mpg123_plain_strerror(err))};
    mpg123_param(decoder->mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    // 16-bit samples at the file's own rate and channel count, whatever they are.
    mpg123_format_none(decoder->mh);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format(decoder->mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    int encoding = 0;
    if (mpg123_open_fd(decoder->mh, decoder->fd) != MPG123_OK ||
        mpg123_getformat(decoder->mh, &decoder->rate, &decoder->channels, &encoding) != MPG123_OK) {
        return Error{ClipErrorText("Cannot play " + path + ": " + mpg123_strerror(decoder->mh))};
    }
    {
        std::lock_guard lock(mutex_);
        stop_ = false;
    }
    playing_ = true;
    const uint64_t playId = ++lastPlayId_;
    thread_ = std::thread([this, d = std::move(decoder), playId]() mutable { Run(std::move(d), playId); });
    return playId;
}

void Mp3Player::Stop() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
    playing_ = false;
}

bool Mp3Player::StopRequested() {
    std::lock_guard lock(mutex_);
    return stop_;
}

bool Mp3Player::WaitUntil(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    return !wake_.wait_until(lock, deadline, [this] { return stop_; });
}

std::unique_ptr<Mp3Player::Output> Mp3Player::OpenOutput(long rate, int channels) {
    if (!options_.nullOutputOnly) {
        RouteAlsaMessagesToLog();
        if (out123_handle* ao = out123_new()) {
            // Not OUT123_QUIET: with it the ALSA module installs its own ALSA message handler
            // and leaves it behind when it is unloaded, so the next ALSA message anywhere in
            // the process (a capture device that fails to open) jumps into unmapped code.
            out123_param_float(ao, OUT123_DEVICEBUFFER, kDeviceBufferSeconds);
            if (out123_open(ao, kOutputModules, nullptr) == OUT123_OK &&
                out123_start(ao, rate, channels, MPG123_ENC_SIGNED_16) == OUT123_OK) {
                return std::make_unique<Out123Output>(*this, ao);
            }
            spdlog::info("No sound output ({}): playing to the null output", out123_strerror(ao));
            out123_del(ao);
        }
    }
    return std::make_unique<NullOutput>(*this, rate, channels, options_.nullOutputSpeed);
}

void Mp3Player::Run(std::unique_ptr<Decoder> decoder, uint64_t playId) {
    bool reachedEnd = false;
    {
        const std::unique_ptr<Output> output = OpenOutput(decoder->rate, decoder->channels);
        std::vector<unsigned char> chunk(mpg123_outblock(decoder->mh));
        for (;;) {
            size_t got = 0;
            const int r = mpg123_read(decoder->mh, chunk.data(), chunk.size(), &got);
            if (got > 0 && !output->Write(chunk.data(), got))
                break;
            if (r == MPG123_DONE) {
                reachedEnd = output->Finish();
                break;
            }
            if (r != MPG123_OK && r != MPG123_NEW_FORMAT) {
                // A damaged file ends its playback as its end would, so the window resets.
                spdlog::warn("Playback stopped by a decoding error: {}", mpg123_strerror(decoder->mh));
                reachedEnd = !StopRequested();
                break;
            }
            if (StopRequested())
                break;
        }
    }  // output closed before the decoder and before the notification
    decoder.reset();
    playing_ = false;
    if (!reachedEnd)
        return;
    std::lock_guard lock(mutex_);
    if (!stop_ && onFinished_)
        onFinished_(playId);
}

}  // namespace tvk
