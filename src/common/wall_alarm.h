#pragma once
// A wake-up at a time of the wall clock. The loop's timers count elapsed time (a monotonic clock
// that stands still while the machine sleeps), so a timer set for "in an hour" fires an hour of
// running time later, however the wall clock moved meanwhile. What is due at a wall-clock time
// (a note's reminder at 18:55:05) sets a WallAlarm beside its timer: the alarm wakes its owner at
// that time of the wall clock, and also whenever the wall clock is set (a time sync, a manual
// change, a resume from suspend), so the owner can read the clock again and re-arm.
//
// The system's alarm is platform/wall_clock_alarm.h; tests use one of their own.
#include <cstdint>
#include <functional>
#include <memory>

namespace tvk {

class WallAlarm {
  public:
    // Called on the alarm's own thread (never the UI thread): the deadline came, or the wall
    // clock was set. The owner hands it to its thread and reads the clock there.
    using Wake = std::function<void()>;

    virtual ~WallAlarm() = default;
    // Wakes at `wallMs` (milliseconds since 1970 on the wall clock), at once when that has
    // passed; replaces the deadline set before.
    virtual void WakeAt(int64_t wallMs) = 0;
    // No deadline any more (a set clock wakes nobody either).
    virtual void Cancel() = 0;
};

// Makes an alarm that calls `wake`; null when the system has none to give (the owner then
// keeps to its timers).
using WallAlarmFactory = std::function<std::unique_ptr<WallAlarm>(WallAlarm::Wake wake)>;

}  // namespace tvk
