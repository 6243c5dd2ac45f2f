#pragma once
// The workbook globals of an .xls: the substream at the start of the workbook stream, which
// names the sheets and says where in the stream each begins. A workbook protected with a
// password has a FilePass record here and every record after it scrambled, so reading the
// globals is where both the reader and the writer refuse it.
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
    uint8_t kind = 0;        // 0 worksheet, 1 macro sheet, 2 chart, 6 VBA module
    std::string name;        // UTF-8
};

struct Globals {
    uint16_t version = 0;  // 0x0600 for BIFF8
    std::vector<SheetEntry> sheets;
    uint32_t end = 0;  // stream position after the globals' EOF
};

// kEncrypted for a workbook protected with a password; kDamaged when the globals cannot be
// walked to their EOF.
WorkbookResult<Globals> ReadGlobals(std::string_view stream);

// The first worksheet, as the call list takes it; nothing when there is none.
const SheetEntry* FirstWorksheet(const Globals& globals);

}  // namespace tvk::biff
