/*
 * Walks a sheet's records in order and puts each cell's value into the CellGrid. Along the way it
 * checks the lengths of Row, Dimensions and cell records, the columns each cell covers, its
 * shared-string index and the grid's cell count. The first failure ends the walk with an error,
 * and only a walk that reaches the last record calls grid.Finish().
 */
#include "workbook/xls/sheet_cells.h"

#include <string>

#include "workbook/limits.h"
#include "workbook/xls/cell_records.h"

namespace tvk::biff {
namespace {

using Code = WorkbookError::Code;
namespace lim = workbook_limits;

WorkbookError TooShort(const char* what) {
    return MakeError(Code::kDamaged, std::string("a ") + what + " record is too short");
}

}  // namespace

WorkbookStatus ReadSheetCells(const std::vector<Record>& records, const TextFormat& format,
                              size_t sharedCount, CellGrid& grid) {
    // An index rather than a range loop, because FormulaText needs the Formula's position to find
    // the records after it.
    for (size_t i = 0; i < records.size(); ++i) {
        const Record& r = records[i];
        // ReadSubstream counts enclosing BOFs, so depth 1 is the sheet itself and a chart's nested
        // BOF to EOF is 2 or more.
        if (r.depth != 1)  // inside a chart of the sheet
            continue;
        const std::string_view d = r.data;
        if (r.type == kRow && d.size() < 16)
            return TooShort("Row");
        if (r.type == kDimensions && d.size() < (format.biff8 ? 14u : 10u))
            return TooShort("Dimensions");
        if (!IsCellRecord(r.type))
            continue;
        const auto span = ReadCellSpan(r.type, d);
        if (!span)
            return span.error();
        // ReadCellSpan has already matched a Mul record's length to its columns; a record of one
        // cell must be at least MinimumCellSize long, which the unchecked value reads below rely
        // on.
        if (!MulEntrySize(r.type) && d.size() < MinimumCellSize(r.type))
            return MakeError(Code::kDamaged, "a cell record is too short");
        // Tests the run's last column, so a MulRk that starts inside the sheet but runs past its
        // last column is refused too.
        if (span->last >= lim::kXlsColumns)
            return MakeError(Code::kDamaged, "a cell lies outside an .xls sheet");
        const uint32_t row = CellRow(d), col = span->first;
        switch (r.type) {
            case kNumber:
            case kRk:
                grid.AddNumber(row, col, *CellNumber(r.type, d));
                break;
            case kMulRk:
                for (size_t k = 0; k < MulRkCount(d); ++k)
                    grid.AddNumber(row, col + static_cast<uint32_t>(k), MulRkNumber(d, k));
                break;
            case kLabel:
            case kRString: {
                auto text = LabelText(d, format);
                if (!text)
                    return MakeError(Code::kDamaged, "a text cell's record is too short for its text");
                grid.AddText(row, col, grid.AddText(std::move(*text)));
                break;
            }
            case kLabelSst: {
                const uint32_t index = LabelSstIndex(d);
                // Compared with sharedCount rather than the grid's whole text table, since texts
                // added by Label and Formula cells lie past the shared strings in the same table.
                if (index >= sharedCount)
                    return MakeError(Code::kDamaged, "a cell refers to shared string " +
                                                         std::to_string(index) +
                                                         ", which the workbook does not have");
                grid.AddText(row, col, index);
                break;
            }
            case kFormula: {
                const auto result = ReadFormulaResult(d);
                if (result->type == CellType::kNumber) {
                    grid.AddNumber(row, col, result->number);
                } else if (result->type == CellType::kString) {
                    grid.AddText(row, col,
                                 grid.AddText(result->textFollows ? FormulaText(records, i, format) : ""));
                } else {
                    grid.AddOther(row, col);
                }
                break;
            }
            case kBoolErr:
                grid.AddOther(row, col);
                break;
            default:  // Blank, MulBlank: a formatted cell without a value
                grid.NoteUsedRow(row);
                break;
        }
        // Checked after each record rather than each cell, so one MulRk may carry the count past
        // the limit before it is refused.
        if (grid.CellCount() > lim::kMaxCells)
            return MakeError(Code::kTooLarge, "the sheet holds too many cells");
    }
    grid.Finish();
    return Done{};
}

}  // namespace tvk::biff
