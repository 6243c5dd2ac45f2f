#pragma once
// The system's WallAlarm: a timerfd on CLOCK_REALTIME set for an absolute time with
// TFD_TIMER_CANCEL_ON_SET. It becomes readable when the time comes, and a read fails with
// ECANCELED when the clock is set (by hand, by a time sync, or by the kernel on resume from
// suspend), which wakes the owner to look again. One thread sleeps in poll() on the timerfd and
// a stop signal, so nothing polls while it waits; it starts with the first deadline.
//
// Lifetime: the destructor stops and joins the thread (it wakes at once); `wake` is not called
// after it returns.
#include <memory>

#include "common/wall_alarm.h"

namespace tvk {

// Null, with a log line, when no timerfd can be made.
std::unique_ptr<WallAlarm> MakeWallClockAlarm(WallAlarm::Wake wake);

}  // namespace tvk
