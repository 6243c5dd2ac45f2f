#pragma once
// Reading an .xlsx: the package relationships lead to the workbook part, its relationships to
// the first worksheet, the shared strings and the calculation chain; the worksheet's cells go
// into a CellGrid. Rows and cells without an "r" attribute follow the one before them.
#include <string>
#include <string_view>

#include "workbook/shared/cell_grid.h"
#include "workbook/workbook_error.h"

namespace tvk {

// Where the parts of the first worksheet are (part names as stored in the archive).
struct XlsxLayout {
    std::string workbookPart;       // "xl/workbook.xml"
    std::string workbookRelsPart;   // "xl/_rels/workbook.xml.rels"
    std::string sheetPart;          // "xl/worksheets/sheet1.xml"
    std::string sheetName;          // as the tab shows it
    std::string sheetId;            // the number the calculation chain knows the sheet by
    std::string sharedStringsPart;  // "" when the workbook has none
    std::string calcChainPart;      // "" when the workbook has none
};

// The file's layout and the first worksheet's cells. A file that is no zip archive says what it
// is instead: a workbook protected with a password, an .xls under the wrong name, or neither.
WorkbookStatus ReadXlsx(std::string_view bytes, CellGrid& grid, XlsxLayout& layout);

// Resolves a relationship target against the part that holds it ("worksheets/sheet1.xml" from
// "xl/workbook.xml" -> "xl/worksheets/sheet1.xml"; "/xl/a.xml" -> "xl/a.xml"). The writer
// follows relationships the same way.
std::string ResolvePartName(const std::string& sourcePart, const std::string& target);
// "xl/workbook.xml" -> "xl/_rels/workbook.xml.rels".
std::string RelsPartFor(const std::string& part);

}  // namespace tvk
