/*
 * Writes little-endian integers into or onto a byte string and builds whole BIFF records, the
 * counterpart of the header's U16 and U32 readers.
 */
#include "workbook/xls/biff_record.h"

namespace tvk::biff {

// Overwrites two bytes in place and never grows the string: 0x1234 becomes 0x34 then 0x12, so at +
// 1 must already lie inside it.
void PutU16(std::string& d, size_t at, uint16_t v) {
    d[at] = static_cast<char>(v & 0xFF);
    d[at + 1] = static_cast<char>(v >> 8);
}

void PutU32(std::string& d, size_t at, uint32_t v) {
    PutU16(d, at, static_cast<uint16_t>(v & 0xFFFF));
    PutU16(d, at + 2, static_cast<uint16_t>(v >> 16));
}

void AppendU16(std::string& d, uint16_t v) {
    d.push_back(static_cast<char>(v & 0xFF));
    d.push_back(static_cast<char>(v >> 8));
}

void AppendU32(std::string& d, uint32_t v) {
    AppendU16(d, static_cast<uint16_t>(v & 0xFFFF));
    AppendU16(d, static_cast<uint16_t>(v >> 16));
}

std::string MakeRecord(uint16_t type, std::string_view data) {
    std::string out;
    // Four header bytes, the type and then the data length, come before the data.
    out.reserve(4 + data.size());
    AppendU16(out, type);
    AppendU16(out, static_cast<uint16_t>(data.size()));
    out.append(data);
    return out;
}

}  // namespace tvk::biff
