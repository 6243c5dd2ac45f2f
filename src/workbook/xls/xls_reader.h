#pragma once
// Reading an .xls: the compound file through libgsf, then our own record reader: the workbook
// globals (encryption, the sheet list, the code page, the shared strings) and the cells of the
// first worksheet (xls/sheet_cells.h). Both the Excel 97-2003 format (BIFF8) and the Excel 5/95
// one (BIFF5) are read.
#include <string>
#include <string_view>

#include "workbook/shared/cell_grid.h"
#include "workbook/workbook_error.h"

namespace tvk {

struct XlsLayout {
    std::string sheetName;
    bool biff8 = true;  // false for the Excel 5/95 format
};

WorkbookStatus ReadXls(std::string_view bytes, CellGrid& grid, XlsLayout& layout);

}  // namespace tvk
