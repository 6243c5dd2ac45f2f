#pragma once
// What a workbook may cost. A call list of a hundred thousand rows stays far below every limit;
// a hostile file (a zip bomb, a sheet that claims a million rows of nothing) meets one of them
// and is refused with kTooLarge before it can take the memory or the time.
#include <cstddef>
#include <cstdint>

namespace tvk::workbook_limits {

inline constexpr size_t kMiB = size_t{1} << 20;

// The file itself, read whole into memory.
inline constexpr size_t kMaxFileBytes = 256 * kMiB;
// Unpacked parts of an .xlsx archive: the sheet, the shared strings, everything else.
inline constexpr size_t kMaxSheetXmlBytes = 192 * kMiB;
inline constexpr size_t kMaxSharedStringsBytes = 128 * kMiB;
inline constexpr size_t kMaxOtherPartBytes = 16 * kMiB;
// Cells that hold a value (what the program keeps in memory).
inline constexpr size_t kMaxCells = 16'000'000;
// The grid of the formats: .xlsx up to row 1,048,576 and column XFD, .xls (BIFF8) up to row
// 65,536 and column IV.
inline constexpr uint32_t kXlsxRows = 1'048'576;
inline constexpr uint32_t kXlsxColumns = 16'384;
inline constexpr uint32_t kXlsRows = 65'536;
inline constexpr uint32_t kXlsColumns = 256;

}  // namespace tvk::workbook_limits
