/*
 * Puts RecordingFile on a POSIX descriptor: CreateRecordingFile opens the file and hands the
 * descriptor to PosixRecordingFile, which owns it and closes it on destruction unless Close
 * already did.
 */
#include "call/recording_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace tvk {
namespace {

class PosixRecordingFile final : public RecordingFile {
  public:
    explicit PosixRecordingFile(int fd) : fd_(fd) {}
    ~PosixRecordingFile() override {
        if (fd_ >= 0)
            ::close(fd_);
    }
    PosixRecordingFile(const PosixRecordingFile&) = delete;
    PosixRecordingFile& operator=(const PosixRecordingFile&) = delete;

    bool Append(const uint8_t* data, size_t size) override {
        // A short write is continued from where it stopped and EINTR retries; a zero-byte write is
        // reported as ENOSPC, so errno is set whenever this returns false.
        while (size > 0) {
            const ssize_t n = ::write(fd_, data, size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                if (n == 0)
                    errno = ENOSPC;
                return false;
            }
            data += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    }
    bool WriteAt(const uint8_t* data, size_t size, off_t offset) override {
        return ::pwrite(fd_, data, size, offset) == static_cast<ssize_t>(size);
    }
    bool Truncate(off_t size) override {
        // The offset moves back too, so the next Append continues at the cut rather than past it.
        return ::ftruncate(fd_, size) == 0 && ::lseek(fd_, size, SEEK_SET) == size;
    }
    bool Close() override {
        const int fd = fd_;
        // fd_ is cleared before close, so the destructor never closes it again, even when close
        // fails.
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

}  // namespace

std::unique_ptr<RecordingFile> CreateRecordingFile(const std::string& path) {
    // O_EXCL: an earlier recording of the same name stays intact; 0600: the user's alone.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return nullptr;
    return std::make_unique<PosixRecordingFile>(fd);
}

}  // namespace tvk
