#pragma once
// The workbook globals of an .xls: the substream at the start of the workbook stream, which
// names the sheets and says where in the stream each begins, which code page the workbook's
// 8-bit texts are in, and where its shared strings are. A workbook protected with a password
// has a FilePass record here and every record after it scrambled, so reading the globals is
// where both the reader and the writer refuse it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/workbook_error.h"

namespace tvk::biff {

// A sheet as the globals list it.
struct SheetEntry {
    uint32_t recordPos = 0;  // where its BoundSheet record is (to move its position)
    uint32_t streamPos = 0;  // where its BOF is
    uint8_t kind = 0;        // 0 worksheet (or dialog), 1 macro sheet, 2 chart, 6 VBA module
    std::string name;        // UTF-8
};

struct Globals {
    uint16_t version = 0;  // 0x0600 for BIFF8, 0x0500 for BIFF5
    // Excel 97-2003 (BIFF8); else Excel 5/95 (BIFF5), whose texts are bytes in `codePage`.
    bool biff8 = true;
    uint16_t codePage = 0;  // from the CodePage record (the default when there is none)
    std::vector<SheetEntry> sheets;
    uint32_t end = 0;     // stream position after the globals' EOF
    uint32_t sstPos = 0;  // stream position of the shared-string table (SST); 0 when none
};

// kEncrypted for a workbook protected with a password; kDamaged when the globals cannot be
// walked to their EOF.
WorkbookResult<Globals> ReadGlobals(std::string_view stream);

// The first worksheet, as the call list takes it; nothing when there is none.
const SheetEntry* FirstWorksheet(const Globals& globals);

// A sheet that runs from its BOF at sheet.streamPos to `sheetEnd` must lie after the globals and
// hold no other sheet's start, and the sheets after it (whose positions a write moves) must walk
// from their BOF to their EOF; kDamaged otherwise. The reader and the writer refuse alike.
WorkbookStatus CheckSheetPlace(std::string_view stream, const Globals& globals, const SheetEntry& sheet,
                               uint32_t sheetEnd);

}  // namespace tvk::biff
