#pragma once
// Writing cells back into an .xls (Excel 97-2003 or Excel 5/95) in place: the first worksheet's
// records in the workbook stream are patched (the cell's Number or Label record put into its
// row, replacing what the cell held), and everything that depends on byte positions follows: the
// row's column range, the sheet's dimensions, the row blocks' DBCell offsets, the Index record,
// the BoundSheet positions and Index records of the sheets after it. Every other record is
// copied byte for byte, those found among the cells (merged ranges, hyperlinks, notes, charts)
// next to the cell they followed, and the compound file is written again with every other stream
// unchanged. A cell that other cells depend on (the first cell of a shared formula, a part of an
// array formula or a data table) is refused with kCellInUse.
#include <string>
#include <string_view>
#include <vector>

#include "workbook/shared/cell_write.h"
#include "workbook/workbook_error.h"

namespace tvk {

// The workbook stream with the writes applied.
WorkbookResult<std::string> PatchWorkbookStream(std::string_view stream,
                                                const std::vector<CellWrite>& writes);

// The whole file with the writes applied.
WorkbookResult<std::string> WriteXls(std::string_view original, const std::vector<CellWrite>& writes);

}  // namespace tvk
