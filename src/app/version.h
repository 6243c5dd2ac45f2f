#pragma once
// The program's version, as the windows, the log, the cloud requests and --version show it.

namespace tvk {

inline constexpr const char* kVersion = "1.3.3";

}  // namespace tvk
