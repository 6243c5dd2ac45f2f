#pragma once
// A recording file that fails on cue: it takes `capacity` bytes and then fails as a full disk
// does (ENOSPC, after taking what still fits). The bytes go to a real file, so what was written
// can be decoded afterwards.
#include <cerrno>
#include <memory>
#include <string>

#include "call/recording_file.h"

namespace tvk::test {

class FullDiskFile final : public RecordingFile {
  public:
    struct Counts {
        size_t appends = 0;           // Append calls, also the failing ones
        size_t appendsAfterFull = 0;  // Append calls after the first failure
    };

    FullDiskFile(std::unique_ptr<RecordingFile> real, size_t capacity, Counts& counts)
        : real_(std::move(real)), capacity_(capacity), counts_(counts) {}

    // A factory for Mp3Recorder whose files fill up at `capacity` bytes.
    static RecordingFileFactory Factory(size_t capacity, Counts& counts) {
        return [capacity, &counts](const std::string& path) -> std::unique_ptr<RecordingFile> {
            auto real = CreateRecordingFile(path);
            if (!real)
                return nullptr;
            return std::make_unique<FullDiskFile>(std::move(real), capacity, counts);
        };
    }

    bool Append(const uint8_t* data, size_t size) override {
        ++counts_.appends;
        if (full_)
            ++counts_.appendsAfterFull;
        const size_t room = capacity_ > size_ ? capacity_ - size_ : 0;
        const size_t taken = std::min(room, size);
        if (taken > 0 && !real_->Append(data, taken))
            return false;
        size_ += taken;
        if (taken < size) {
            full_ = true;
            errno = ENOSPC;
            return false;
        }
        return true;
    }
    bool WriteAt(const uint8_t* data, size_t size, off_t offset) override {
        return real_->WriteAt(data, size, offset);
    }
    bool Truncate(off_t size) override {
        size_ = static_cast<size_t>(size);
        return real_->Truncate(size);
    }
    bool Close() override { return real_->Close(); }

  private:
    std::unique_ptr<RecordingFile> real_;
    size_t capacity_;
    size_t size_ = 0;
    bool full_ = false;
    Counts& counts_;
};

}  // namespace tvk::test
