#pragma once
// The ids of the main window's timers, for the hub and the parts that arm them, without the hub's
// header. (The version is app/version.h.)

#include "app/version.h"

namespace tvk {

// Timer ids on the main window. Call windows' one-second timers use negative ids, one each.
inline constexpr int kTimerContactTransfer = 2026;  // cloud contact backup/download time-out
inline constexpr int kTimerCallDuration = 2027;     // the call timer kind of the outgoing window
inline constexpr int kTimerNoteBase = 2048;         // + note id: note reminders
inline constexpr int kTimerKeptWrites = 2030;       // retry the call-log entries the database refused

}  // namespace tvk
