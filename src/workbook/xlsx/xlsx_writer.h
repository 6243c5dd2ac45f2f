#pragma once
// Writing cells back into an .xlsx in place. Only the worksheet's own XML part changes, and in
// it only the cell written (or the new cell, and its row when the row is new), the row's span
// hint and the sheet's dimension: every other byte of the part stays as it was, and every other
// part of the archive is copied as stored. A cell keeps its style; a text is written as an
// inline string so the shared strings stay untouched; a formula goes (with its entry in the
// calculation chain) only when its own cell is overwritten.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/shared/cell_write.h"
#include "workbook/workbook_error.h"
#include "workbook/xlsx/xlsx_reader.h"

namespace tvk {

struct SheetPatch {
    std::string xml;
    // The written cell held a formula, now gone: the calculation chain must forget it.
    bool droppedFormula = false;
};

// The worksheet XML with one cell set.
WorkbookResult<SheetPatch> PatchSheetXml(std::string_view xml, const CellWrite& write);

// The calculation chain without the cell `ref` of sheet `sheetId`; nothing when no entry is
// left (the part must then go).
WorkbookResult<std::optional<std::string>> RemoveCalcChainEntry(std::string_view xml,
                                                                const std::string& sheetId,
                                                                const std::string& ref);

// The whole archive with the writes applied.
WorkbookResult<std::string> WriteXlsx(std::string_view original, const XlsxLayout& layout,
                                      const std::vector<CellWrite>& writes);

}  // namespace tvk
