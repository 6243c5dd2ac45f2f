#pragma once
// The cells of a worksheet, read from its substream's records: Number, Rk and MulRk (numbers;
// a date is the number Excel keeps for it), Label, RString and LabelSst (texts), Formula (the
// value it last calculated, a text one from the String record after it), BoolErr (booleans and
// errors, which the call list counts as "other"), Blank and MulBlank (a used row, no value).
// Records of a chart inside the sheet are passed over, as is every record this list does not
// name. The records the writer relies on (cells, rows, dimensions) must be whole, or the sheet
// counts as damaged: a workbook that reads can always be written.
#include <cstddef>
#include <vector>

#include "workbook/shared/cell_grid.h"
#include "workbook/workbook_error.h"
#include "workbook/xls/biff_record.h"
#include "workbook/xls/biff_string.h"

namespace tvk::biff {

// `grid` holds the workbook's shared strings as its text table, the first `sharedCount` texts.
WorkbookStatus ReadSheetCells(const std::vector<Record>& records, const TextFormat& format,
                              size_t sharedCount, CellGrid& grid);

}  // namespace tvk::biff
