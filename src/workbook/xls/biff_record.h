#pragma once
// The records of an .xls workbook stream (BIFF8, and BIFF5 where the same records serve): each a
// 2-byte type, a 2-byte length and its data, little-endian. The stream holds the workbook globals (shared
// strings, formats, and a BoundSheet record with the stream position of every sheet) and then one substream
// per sheet, each from a BOF record to its EOF record (xls/substream.h walks them).
#include <cstdint>
#include <string>
#include <string_view>

namespace tvk::biff {

// Record types used here.
enum : uint16_t {
    kFormula = 0x0006,
    kEof = 0x000A,
    kFilePass = 0x002F,
    kContinue = 0x003C,
    kCodePage = 0x0042,
    kDefColWidth = 0x0055,
    kColInfo = 0x007D,
    kBoundSheet = 0x0085,
    kMulRk = 0x00BD,
    kMulBlank = 0x00BE,
    kRString = 0x00D6,
    kDbCell = 0x00D7,
    kSst = 0x00FC,
    kLabelSst = 0x00FD,
    kDimensions = 0x0200,
    kBlank = 0x0201,
    kNumber = 0x0203,
    kLabel = 0x0204,
    kBoolErr = 0x0205,
    kString = 0x0207,
    kRow = 0x0208,
    kIndex = 0x020B,
    kArray = 0x0221,
    kDefaultRowHeight = 0x0225,
    kTable = 0x0236,
    kRk = 0x027E,
    kShrFmla = 0x04BC,
    kBof = 0x0809,
};

struct Record {
    uint16_t type = 0;
    uint32_t pos = 0;       // stream position of the record's header
    std::string_view data;  // the record's data, after the header
    // 1 for the records of the substream itself, its BOF and EOF among them; 2 for those of a
    // chart inside a sheet, which brings a BOF and an EOF of its own.
    int depth = 0;
    uint32_t Size() const { return 4 + static_cast<uint32_t>(data.size()); }
    uint32_t End() const { return pos + Size(); }
};

inline uint16_t U16(std::string_view d, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(d[at]) |
                                 (static_cast<unsigned char>(d[at + 1]) << 8));
}
inline uint32_t U32(std::string_view d, size_t at) {
    return U16(d, at) | (static_cast<uint32_t>(U16(d, at + 2)) << 16);
}
void PutU16(std::string& d, size_t at, uint16_t v);
void PutU32(std::string& d, size_t at, uint32_t v);
void AppendU16(std::string& d, uint16_t v);
void AppendU32(std::string& d, uint32_t v);
// A whole record: header and data.
std::string MakeRecord(uint16_t type, std::string_view data);

}  // namespace tvk::biff
