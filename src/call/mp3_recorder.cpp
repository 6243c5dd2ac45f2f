#include "call/mp3_recorder.h"

#include <lame/lame.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "call/recording_name.h"
#include "call/sample_convert.h"

namespace tvk {
namespace {

// lame_encode_flush may emit this much; it is also the constant part of LAME's bound for
// lame_encode_buffer (1.25 * samples + 7200).
constexpr size_t kLameSlack = 7200;
// One lame_encode_buffer call takes an int sample count; blocks from the box are far smaller,
// this only keeps a pathological caller from overflowing it.
constexpr size_t kMaxSamplesPerCall = size_t{1} << 20;
// The largest MP3 frame, and so the largest tag frame.
constexpr size_t kMaxFrameBytes = 2880;
// How many recordings of one number within one second get their own file before Open gives up.
constexpr int kMaxSameSecond = 999;

size_t Mp3BufferBound(size_t samples) {
    return samples + samples / 4 + kLameSlack;
}

Error ErrnoError(const std::string& what, const std::string& path, int err) {
    return Error{what + " " + path + ": " + std::strerror(err)};
}

// VBR rather than CBR: at 16 and 22.05 kHz the CBR frames that suit speech are too small to hold
// LAME's tag frame, and without that frame players cannot trim the encoder delay and padding,
// so every recording would report up to a tenth of a second too much. VBR also keeps the quiet
// stretches of a call small.
// On failure returns null and sets `err` to ENOMEM (no encoder state) or EINVAL (LAME refused
// the settings, e.g. a sample rate MP3 cannot carry).
lame_global_struct* NewEncoder(int inputRate, int& err) {
    lame_global_flags* gf = lame_init();
    if (gf == nullptr) {
        err = ENOMEM;
        return nullptr;
    }
    lame_set_in_samplerate(gf, inputRate);
    lame_set_out_samplerate(gf, inputRate);  // the box rates are MP3 rates: no resampling
    lame_set_num_channels(gf, 1);
    lame_set_mode(gf, MONO);
    lame_set_quality(gf, 5);  // LAME's default trade of speed for quality
    lame_set_VBR(gf, vbr_default);
    lame_set_VBR_quality(gf, 4);
    lame_set_bWriteVbrTag(gf, 1);
    if (lame_init_params(gf) < 0) {
        lame_close(gf);
        err = EINVAL;
        return nullptr;
    }
    return gf;
}

}  // namespace

Mp3Recorder::Mp3Recorder(RecordingFileFactory createFile) : createFile_(std::move(createFile)) {}

Mp3Recorder::~Mp3Recorder() {
    Close();
}

void Mp3Recorder::SetWriteFailureHandler(WriteFailureHandler handler) {
    std::lock_guard lock(mutex_);
    onWriteFailure_ = std::move(handler);
}

Result<std::u16string> Mp3Recorder::Open(const std::string& recFolder, std::time_t start,
                                         std::u16string_view number, int inputRate) {
    std::lock_guard lock(mutex_);
    CloseLocked();
    lastErrno_ = 0;
    const std::u16string base = RecordingBaseName(start, number);
    const std::string firstPath = RecordingPath(recFolder, base);
    if (inputRate <= 0) {
        lastErrno_ = EINVAL;
        return Error{"Invalid sample rate " + std::to_string(inputRate) + " for " + firstPath};
    }
    lame_global_struct* encoder = NewEncoder(inputRate, lastErrno_);
    if (encoder == nullptr) {
        return Error{"Cannot set up the MP3 encoder at " + std::to_string(inputRate) + " Hz for " +
                     firstPath};
    }
    for (int n = 1;; ++n) {
        const std::u16string name = NumberedBaseName(base, n);
        const std::string path = RecordingPath(recFolder, name);
        // A file of that name is never opened: an earlier recording stays intact, and the next
        // suffix is tried.
        errno = 0;
        if (auto file = createFile_(path)) {
            lame_ = encoder;
            file_ = std::move(file);
            path_ = path;
            writeFailed_ = false;
            goodSize_ = 0;
            return name;
        }
        if (errno != EEXIST || n == kMaxSameSecond) {
            lastErrno_ = errno;
            lame_close(encoder);
            return ErrnoError("Cannot create", path, lastErrno_);
        }
    }
}

void Mp3Recorder::Write(std::span<const uint8_t> audio, int source) {
    std::lock_guard lock(mutex_);
    if (audio.empty() || lame_ == nullptr) {
        spdlog::warn("录音数据异常");
        return;
    }
    if (writeFailed_)
        return;  // the file takes nothing more: the rest of the call is dropped
    samples_.clear();
    AppendSamples(audio, source, samples_);
    for (size_t at = 0; at < samples_.size(); at += kMaxSamplesPerCall) {
        const size_t count = std::min(kMaxSamplesPerCall, samples_.size() - at);
        mp3_.resize(Mp3BufferBound(count));
        // Mono: LAME reads only the left buffer, the right one is passed for form's sake.
        const int produced =
            lame_encode_buffer(lame_, samples_.data() + at, samples_.data() + at, static_cast<int>(count),
                               mp3_.data(), static_cast<int>(mp3_.size()));
        if (produced < 0) {
            spdlog::error("MP3 encoder error {} on {}", produced, path_);
            return;
        }
        WriteFileLocked(mp3_.data(), static_cast<size_t>(produced));
    }
}

void Mp3Recorder::Close() {
    std::lock_guard lock(mutex_);
    CloseLocked();
}

void Mp3Recorder::CloseLocked() {
    if (lame_ == nullptr)
        return;
    mp3_.resize(kLameSlack);
    const int produced = lame_encode_flush(lame_, mp3_.data(), static_cast<int>(mp3_.size()));
    if (produced > 0)
        WriteFileLocked(mp3_.data(), static_cast<size_t>(produced));
    // The tag frame (exact length, encoder delay and padding) replaces the placeholder frame
    // LAME put at the start of the file; it can only be made once the flush has run.
    uint8_t tag[kMaxFrameBytes];
    const size_t tagSize = lame_get_lametag_frame(lame_, tag, sizeof tag);
    // After a failed write the tag would claim audio the file does not hold: the file keeps
    // LAME's blank first frame, which players skip.
    if (tagSize > 0 && tagSize <= sizeof tag && !writeFailed_ && !file_->WriteAt(tag, tagSize, 0)) {
        spdlog::error("Cannot write the MP3 length tag of {}: {}", path_, std::strerror(errno));
    }
    if (!file_->Close())
        spdlog::error("Closing {} failed: {}", path_, std::strerror(errno));
    file_.reset();
    lame_close(lame_);
    lame_ = nullptr;
}

void Mp3Recorder::WriteFileLocked(const uint8_t* data, size_t size) {
    if (size == 0 || writeFailed_)
        return;
    if (file_->Append(data, size)) {
        goodSize_ += static_cast<off_t>(size);
        return;
    }
    // Disk full or gone: the rest of the call is lost. Each block LAME hands over is whole
    // frames, so cutting back to the last whole block leaves a playable MP3.
    const int err = errno;
    writeFailed_ = true;
    spdlog::error("Writing the recording {} failed: {}; it keeps the {} bytes written so far", path_,
                  std::strerror(err), static_cast<long long>(goodSize_));
    if (!file_->Truncate(goodSize_))
        spdlog::error("Cannot cut {} back to its last whole frame: {}", path_, std::strerror(errno));
    if (onWriteFailure_)
        onWriteFailure_(path_, err);
}

bool Mp3Recorder::IsOpen() const {
    std::lock_guard lock(mutex_);
    return lame_ != nullptr;
}

std::string Mp3Recorder::Path() const {
    std::lock_guard lock(mutex_);
    return path_;
}

int Mp3Recorder::LastErrno() const {
    std::lock_guard lock(mutex_);
    return lastErrno_;
}

}  // namespace tvk
