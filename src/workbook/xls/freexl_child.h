#pragma once
// FreeXL at arm's length. FreeXL (1.0.6) crashes on some damaged workbooks and loses memory on
// others; the fuzz target found both within seconds. So it runs in a child process: the child
// reads the first worksheet's cells and sends them through a pipe, and when it crashes, hangs or
// sends something malformed, the workbook counts as damaged and this process carries on.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/workbook_error.h"

namespace tvk {

struct FreeXlCell {
    enum Kind : uint8_t { kNumber = 1, kText = 2, kDate = 3 };
    uint32_t row = 0;
    uint16_t col = 0;
    Kind kind = kNumber;
    double number = 0;  // kNumber
    std::string text;   // kText; a kDate carries nothing (FreeXL gives dates only as texts)
};

struct FreeXlSheet {
    std::string name;
    std::vector<FreeXlCell> cells;
};

// The cells of the worksheet named `sheetName` (the first worksheet when empty) of a compound
// file that holds the workbook stream.
WorkbookResult<FreeXlSheet> ReadCellsWithFreeXl(std::string_view compoundFile, const std::string& sheetName);

}  // namespace tvk
