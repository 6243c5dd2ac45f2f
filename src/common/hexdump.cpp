/*
 * Turns bytes into upper-case hexadecimal pairs joined by single blanks, and puts a label in front
 * for log lines. {0x0A, 0xFF} gives "0A FF", and with "Recv:" gives "Recv: 0A FF".
 */
#include "common/hexdump.h"

namespace tvk {

std::string HexBytes(std::span<const uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 3);
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i)
            out.push_back(' ');
        out.push_back(kDigits[bytes[i] >> 4]);
        out.push_back(kDigits[bytes[i] & 0xF]);
    }
    return out;
}

std::string HexDumpLine(std::string_view prefix, std::span<const uint8_t> bytes) {
    std::string out(prefix);
    out.push_back(' ');
    out += HexBytes(bytes);
    return out;
}

}  // namespace tvk
