#pragma once
// One serial port of a box, opened by device path (/dev/ttyUSB0, /dev/ttyACM0, a pseudo-terminal
// or a symlink to one). The box talks at 4800 baud, 8 data bits, no parity, 2 stop bits, raw.
// The port is opened exclusively: a second program opening it gets EBUSY (unless privileged).
#include <cstdint>
#include <span>
#include <string>

#include "common/result.h"
#include "platform/fd_wait.h"
#include "platform/unique_fd.h"

namespace tvk {

class SerialPort {
  public:
    SerialPort() = default;
    // Opens and configures the port, then discards whatever was queued before we came. On
    // failure `errorCode` (when given) receives errno.
    static Result<SerialPort> Open(const std::string& path, int* errorCode = nullptr);

    bool valid() const { return fd_.valid(); }
    int fd() const { return fd_.get(); }
    const std::string& path() const { return path_; }
    void Close() { fd_.reset(); }

    // Writes every byte or fails. When the output queue is full it waits for room, at most
    // 500 ms + 100 ms per byte, like the box's own write time-outs.
    Result<size_t> Write(std::span<const uint8_t> bytes) const;

    // Blocks until bytes arrive, `stop` is raised or the port goes away (unplugged, the other
    // end of a pseudo-terminal closed).
    ReadOutcome Read(const StopSignal& stop, std::span<uint8_t> buf) const {
        return ReadOrStop(fd_.get(), stop, buf);
    }

  private:
    SerialPort(UniqueFd fd, std::string path) : fd_(std::move(fd)), path_(std::move(path)) {}
    UniqueFd fd_;
    std::string path_;
};

}  // namespace tvk
