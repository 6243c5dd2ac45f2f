#pragma once
// The time of an event as RFC 3339 with the local offset, so a reader far away knows both the
// moment and the wall clock the user saw.
#include <ctime>
#include <string>

namespace tvk {

// "2026-12-13T22:05:31+08:00" (local time; "+00:00" under UTC).
std::string Rfc3339Local(std::time_t t);

}  // namespace tvk
