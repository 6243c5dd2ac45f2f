#pragma once
// Diagnostic lines go to stderr through spdlog (journald picks them up under systemd).
// The texts of the lines are the program's own ("Recv:", "HID Send:", "start run http server").
#include <spdlog/spdlog.h>

#include <string_view>

namespace tvk {

// Sets up the stderr logger. `level` is one of trace, debug, info, warn, error, critical, off;
// returns false (and keeps "info") for anything else.
bool InitLogging(std::string_view level);

}  // namespace tvk
