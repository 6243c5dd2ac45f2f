#pragma once
// Blocking reads that another thread can interrupt. A reader thread sleeps in poll() on its
// device and on a "stop" eventfd; writing the eventfd wakes it at once, so stopping a reader
// never needs a time-out, a signal or a busy loop.
#include <cstddef>
#include <cstdint>
#include <span>

#include "common/result.h"
#include "platform/unique_fd.h"

namespace tvk {

// An eventfd used as a wake-up flag: Signal() makes it readable until Clear() drains it.
class StopSignal {
  public:
    StopSignal();
    bool valid() const { return fd_.valid(); }
    int fd() const { return fd_.get(); }
    void Signal() const;
    void Clear() const;
    bool IsSignalled() const;

  private:
    UniqueFd fd_;
};

struct ReadOutcome {
    enum Kind {
        kData,     // `size` bytes were read (never 0)
        kStopped,  // the stop signal was raised
        kGone,     // the device went away: hang-up, error condition, EIO/ENODEV, end of file
    };
    Kind kind = kGone;
    size_t size = 0;
    int error = 0;  // errno when kind is kGone because a call failed
};

// Waits until `fd` has bytes or `stop` is raised, then reads at most buf.size() bytes. The stop
// signal wins over pending data, so a stopped reader delivers nothing more. Data still queued
// when the peer hangs up is read first; the hang-up is reported by the next call.
ReadOutcome ReadOrStop(int fd, const StopSignal& stop, std::span<uint8_t> buf);

// Text for an errno value: "No such file or directory".
const char* ErrnoText(int error);

}  // namespace tvk
