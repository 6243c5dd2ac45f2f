#pragma once
// Frames to and from the box are logged as a prefix ("Recv:", "HID Send:", "Com Send:")
// followed by their bytes as upper-case hexadecimal pairs separated by blanks.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tvk {

std::string HexBytes(std::span<const uint8_t> bytes);
std::string HexDumpLine(std::string_view prefix, std::span<const uint8_t> bytes);

}  // namespace tvk
