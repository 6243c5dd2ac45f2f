#pragma once
// Diagnostic lines go to stderr through spdlog (journald picks them up under systemd).
// The texts of the lines are the program's own ("Recv:", "HID Send:", "start run http server").
#include <spdlog/spdlog.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace tvk {

// Sets up the stderr logger. `level` is one of trace, debug, info, warn, error, critical, off;
// returns false (and keeps "info") for anything else.
bool InitLogging(std::string_view level);

// What a log line shows of a text from outside (a service's message, a reply): at most the first
// `maxBytes` bytes, cut between characters, with every control character, backslash and invalid
// UTF-8 byte escaped, so one line stays one short line and no terminal sequence gets through.
// A cut text ends in "... (N bytes)".
//   "a\nb\x1b[31m" -> "a\\nb\\x1b[31m"; 30 MiB of "x" -> 120 "x" then "... (31457280 bytes)"
inline constexpr size_t kLoggedTextBytes = 120;
std::string LogExcerpt(std::string_view text, size_t maxBytes = kLoggedTextBytes);

}  // namespace tvk
