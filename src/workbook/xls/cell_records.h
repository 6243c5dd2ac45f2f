#pragma once
// The cell decoder: what the cell records of a sheet hold, read the same way by the reader and
// the writer. Every cell record starts with the cell's row, its column and its format, 16 bits
// each. A Mul record (MulRk, MulBlank) holds a run of cells of one row: an entry per cell (its
// format, and for MulRk its number), then the run's last column. A Formula record may be
// followed by the String record of its text result and by the records of a formula it shares
// with other cells, any of them carried on by Continue records.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/cell_type.h"
#include "workbook/workbook_error.h"
#include "workbook/xls/biff_record.h"
#include "workbook/xls/biff_string.h"

namespace tvk::biff {

// Number, Rk, MulRk, Label, LabelSst, Blank, MulBlank, BoolErr, Formula and RString.
bool IsCellRecord(uint16_t type);
// String, ShrFmla, Array and Table: records that only ever follow a Formula record.
bool IsFormulaTail(uint16_t type);

inline uint16_t CellRow(std::string_view data) {
    return U16(data, 0);
}
inline uint16_t CellColumn(std::string_view data) {
    return U16(data, 2);
}

// The size of a cell's entry in a Mul record (6 in a MulRk, 2 in a MulBlank); 0 for a record of
// one cell.
size_t MulEntrySize(uint16_t type);

// The columns a cell record covers. kDamaged when the record is too short for its row, column
// and format, or when a Mul record's length does not match the columns it names.
struct CellSpan {
    uint16_t first = 0;
    uint16_t last = 0;
};
WorkbookResult<CellSpan> ReadCellSpan(uint16_t type, std::string_view data);

// The format of cell `col` of a cell record whose span covers it.
uint16_t CellFormat(uint16_t type, std::string_view data, uint16_t col);

// An 8-byte float from the 4-byte RK form of a number.
double RkValue(uint32_t rk);
// The number of a Number or Rk record; nothing for another record, or one too short to hold it.
std::optional<double> CellNumber(uint16_t type, std::string_view data);
// The numbers of a MulRk record: as many as its length has room for, from its first column on.
size_t MulRkCount(std::string_view data);
double MulRkNumber(std::string_view data, size_t index);

// The value a Formula record last calculated; nothing when the record is too short to hold it.
struct FormulaResult {
    CellType type = CellType::kNumber;
    double number = 0;         // a number result
    bool textFollows = false;  // a text result, which the String record after it holds
};
std::optional<FormulaResult> ReadFormulaResult(std::string_view data);
// The text in the String record after the Formula record records[formula], past the records of
// a shared formula and any Continue; "" when no String record follows.
std::string FormulaText(const std::vector<Record>& records, size_t formula, const TextFormat& format);

// The text of a Label or RString record; nothing when the record is too short for it.
std::optional<std::string> LabelText(std::string_view data, const TextFormat& format);
// The shared string a LabelSst record refers to.
inline uint32_t LabelSstIndex(std::string_view data) {
    return U32(data, 6);
}
// The smallest length of a record of one cell whose value the reader takes (a Number's 8 bytes,
// a LabelSst's index, ...): the row, column and format that every cell record has, and more.
size_t MinimumCellSize(uint16_t type);

}  // namespace tvk::biff
