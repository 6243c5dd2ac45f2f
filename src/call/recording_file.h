#pragma once
// Where a recording's bytes go. The recorder writes through this small layer so that a test can
// put a file in its place that fails on cue, as a disk that fills up at a chosen byte does.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tvk {

class RecordingFile {
  public:
    virtual ~RecordingFile() = default;
    // Appends all of `data`; false, with errno set, when the file took less (what it took may
    // stay at its end).
    virtual bool Append(const uint8_t* data, size_t size) = 0;
    // Overwrites `size` bytes at `offset` (the length tag at the start of the file).
    virtual bool WriteAt(const uint8_t* data, size_t size, off_t offset) = 0;
    // Cuts the file to `size` bytes.
    virtual bool Truncate(off_t size) = 0;
    // Closes the file; false, with errno set, when closing reported an error.
    virtual bool Close() = 0;
};

// Makes a new file at `path`, never opening one that is there already, readable and writable by
// the user only (a recording of a call is private). Null, with errno set, when it cannot.
using RecordingFileFactory = std::function<std::unique_ptr<RecordingFile>(const std::string& path)>;

// The file system's files.
std::unique_ptr<RecordingFile> CreateRecordingFile(const std::string& path);

}  // namespace tvk
