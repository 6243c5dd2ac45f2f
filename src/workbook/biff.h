#pragma once
// The records of an .xls Workbook stream (BIFF8): each a 2-byte type, a 2-byte length and its
// data. The stream holds the workbook globals (shared strings, formats, and a BoundSheet record
// with the stream position of every sheet) and then one substream per sheet, each from a BOF
// record to its EOF record.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/workbook_error.h"

namespace tvk::biff {

// Record types used here.
enum : uint16_t {
    kFormula = 0x0006,
    kEof = 0x000A,
    kFilePass = 0x002F,
    kContinue = 0x003C,
    kDefColWidth = 0x0055,
    kColInfo = 0x007D,
    kBoundSheet = 0x0085,
    kMulRk = 0x00BD,
    kMulBlank = 0x00BE,
    kRString = 0x00D6,
    kDbCell = 0x00D7,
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
    kTable = 0x0236,
    kRk = 0x027E,
    kShrFmla = 0x04BC,
    kBof = 0x0809,
};

struct Record {
    uint16_t type = 0;
    uint32_t pos = 0;       // stream position of the record's header
    std::string_view data;  // the record's data, after the header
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

// The records of a substream that starts with the BOF record at `pos`, through the EOF that
// closes it (a chart inside a sheet brings its own BOF and EOF, which stay inside). kDamaged
// when a record runs past the end of the stream or no EOF comes.
WorkbookResult<std::vector<Record>> ReadSubstream(std::string_view stream, uint32_t pos);

// A sheet as the globals list it.
struct SheetEntry {
    uint32_t recordPos = 0;  // where its BoundSheet record is (to move its position)
    uint32_t streamPos = 0;  // where its BOF is
    uint8_t kind = 0;        // 0 worksheet, 1 macro sheet, 2 chart, 6 VBA module
    std::string name;        // UTF-8
};

struct Globals {
    uint16_t version = 0;  // 0x0600 for BIFF8
    bool encrypted = false;
    std::vector<SheetEntry> sheets;
    uint32_t end = 0;  // stream position after the globals' EOF
};

WorkbookResult<Globals> ReadGlobals(std::string_view stream);

// The first worksheet, as the call list takes it; nothing when there is none.
const SheetEntry* FirstWorksheet(const Globals& globals);

// An 8-byte float from the 4-byte RK form of a number.
double RkValue(uint32_t rk);

// An XLUnicodeString at `at` of `data` (16-bit count when `wideCount`, else 8-bit): its text as
// UTF-8, and where it ends. Nothing when it runs past the data.
struct StringRead {
    std::string text;
    size_t end = 0;
};
std::optional<StringRead> ReadUnicodeString(std::string_view data, size_t at, bool wideCount);

}  // namespace tvk::biff
