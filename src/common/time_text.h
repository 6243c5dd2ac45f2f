#pragma once
// The time texts the program writes: call-log and SMS times, recording file names, note
// reminder times, the call timer and the HTTP Date header.
#include <ctime>
#include <string>

namespace tvk {

// Local time "%4d/%02d/%02d %02d:%02d:%02d" (call log and SMS; compared as text by the filters).
std::u16string FormatLogTime(std::time_t t);
// Local time "%4d-%02d-%02d %02d-%02d-%02d" (start of a recording file name).
std::u16string FormatRecordingStamp(std::time_t t);
// Local time "%d-%.2d-%.2d %.2d:%.2d:%.2d" (a note's reminder as shown).
std::u16string FormatNoteTime(std::time_t t);
// Elapsed call time: hours, minutes, seconds joined by ":", each "0%d" below 10 else "%d";
// hours are not capped (3725 s -> "01:02:05", 360000 s -> "100:00:00").
std::u16string FormatElapsed(long long seconds);
// UTC in the 24-character asctime layout without the newline ("Thu Jan  1 00:00:00 1970").
std::string AsctimeUtc(std::time_t t);

}  // namespace tvk
