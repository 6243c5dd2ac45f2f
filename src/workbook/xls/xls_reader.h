#pragma once
// Reading an .xls: the compound file through libgsf, the workbook globals through our record
// reader (encryption, the sheet list), and the cells of the first worksheet through FreeXL
// (shared strings, labels, numbers, RK and MULRK cells). FreeXL leaves out formulas and turns
// dates into texts; our record reader fills in each formula's last calculated value and gives
// dates back the number Excel stores for them.
#include <string>
#include <string_view>

#include "workbook/shared/cell_grid.h"
#include "workbook/workbook_error.h"

namespace tvk {

struct XlsLayout {
    std::string sheetName;
    bool biff8 = true;  // false for the Excel 5/95 format, which is read but not written
};

WorkbookStatus ReadXls(std::string_view bytes, CellGrid& grid, XlsLayout& layout);

}  // namespace tvk
