#pragma once
// Reading an .xlsx: the package relationships lead to the workbook part, its relationships to
// the first worksheet, the shared strings and the calculation chain; the worksheet's cells go
// into a CellGrid. Rows and cells without an "r" attribute follow the one before them.
#include <string>
#include <string_view>

#include "workbook/cell_grid.h"
#include "workbook/workbook_error.h"
#include "workbook/zip_archive.h"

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

WorkbookResult<XlsxLayout> FindXlsxLayout(const ZipArchive& zip);
WorkbookStatus ReadXlsxCells(const ZipArchive& zip, const XlsxLayout& layout, CellGrid& grid);

// Parts of the reading rules, shared with the writer and the tests.
// The value of a number cell ("13800138000", "1.5E+3"); nothing when it is not a finite number.
std::optional<double> ParseXlsxNumber(std::string_view text);
// An ISO 8601 date and time ("2024-03-01T12:00:00") as the day number Excel counts from 1899-12-30.
std::optional<double> ParseIsoDate(std::string_view text);
// Resolves a relationship target against the part that holds it ("worksheets/sheet1.xml" from
// "xl/workbook.xml" -> "xl/worksheets/sheet1.xml"; "/xl/a.xml" -> "xl/a.xml").
std::string ResolvePartName(const std::string& sourcePart, const std::string& target);
// "xl/workbook.xml" -> "xl/_rels/workbook.xml.rels".
std::string RelsPartFor(const std::string& part);

}  // namespace tvk
