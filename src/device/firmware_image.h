#pragma once
// Firmware upgrade files: text, one frame per line written as hexadecimal digits (two per byte,
// either case, no separators). Lines are read as the box's tools write them: a trailing CR LF is
// removed, a lone trailing LF is kept (and, being an odd last character, ignored), and a line
// longer than 1023 characters is read as several lines.
#include <cstdint>
#include <string>
#include <vector>

#include "common/result.h"

namespace tvk {

// One HID report carries 64 bytes of frame; a queue entry holds 128.
inline constexpr size_t kMaxUpgradeLineBytes = 64;

// Reads and decodes every line. A file that cannot be read, a character that is not a hex digit,
// or a line that decodes to more than kMaxUpgradeLineBytes bytes refuses the whole file, with a
// message saying which line, before anything is sent.
Result<std::vector<std::vector<uint8_t>>> ReadUpgradeImage(const std::string& path);

}  // namespace tvk
