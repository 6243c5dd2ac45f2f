#include "workbook/xls/xls_reader.h"

#include <algorithm>
#include <unordered_map>

#include "workbook/limits.h"
#include "workbook/shared/compound_file.h"
#include "workbook/xls/cell_records.h"
#include "workbook/xls/freexl_child.h"
#include "workbook/xls/substream.h"
#include "workbook/xls/workbook_globals.h"
#include "workbook/xls/workbook_stream.h"

namespace tvk {
namespace {

using Code = WorkbookError::Code;
namespace lim = workbook_limits;

uint64_t Key(uint32_t row, uint32_t col) {
    return (uint64_t{row} << 16) | col;
}

// What FreeXL does not give: formula results, booleans and errors, and the numbers behind the
// dates it turns into text.
struct SheetExtras {
    std::unordered_map<uint64_t, double> numbers;  // NUMBER, RK and MULRK cells
    struct Formula {
        uint32_t row, col;
        CellType type;
        double number;
        std::string text;
    };
    std::vector<Formula> formulas;
    std::vector<std::pair<uint32_t, uint32_t>> others;  // BOOLERR cells
    uint32_t lastRow = 0;
};

WorkbookResult<SheetExtras> ReadExtras(const std::vector<biff::Record>& records) {
    using namespace biff;
    SheetExtras x;
    for (size_t i = 0; i < records.size(); ++i) {
        const Record& r = records[i];
        if (r.depth != 1)  // inside a chart of the sheet
            continue;
        const std::string_view d = r.data;
        auto used = [&](uint32_t row) { x.lastRow = std::max(x.lastRow, row + 1); };
        switch (r.type) {
            case kNumber:
            case kRk:
                if (const auto number = CellNumber(r.type, d)) {
                    x.numbers[Key(CellRow(d), CellColumn(d))] = *number;
                    used(CellRow(d));
                }
                break;
            case kMulRk:
                if (d.size() >= 6) {
                    const uint32_t row = CellRow(d), first = CellColumn(d);
                    for (size_t k = 0; k < MulRkCount(d); ++k)
                        x.numbers[Key(row, first + static_cast<uint32_t>(k))] = MulRkNumber(d, k);
                    used(row);
                }
                break;
            case kFormula:
                if (const auto result = ReadFormulaResult(d)) {
                    SheetExtras::Formula f{CellRow(d), CellColumn(d), result->type, result->number, {}};
                    if (result->textFollows)
                        f.text = FormulaText(records, i);
                    used(f.row);
                    x.formulas.push_back(std::move(f));
                }
                break;
            case kBoolErr:
                if (d.size() >= 8) {
                    x.others.emplace_back(CellRow(d), CellColumn(d));
                    used(CellRow(d));
                }
                break;
            case kLabel:
            case kLabelSst:
            case kBlank:
            case kMulBlank:
            case kRString:
                if (d.size() >= 4)
                    used(CellRow(d));
                break;
            default:
                break;
        }
    }
    return x;
}

}  // namespace

WorkbookStatus ReadXls(std::string_view bytes, CellGrid& grid, XlsLayout& layout) {
    auto stream = OpenWorkbookStream(bytes);
    if (!stream)
        return stream.error();
    auto globals = biff::ReadGlobals(stream->bytes);
    if (!globals)
        return globals.error();
    layout.biff8 = stream->biff8 && globals->version == 0x0600;

    SheetExtras extras;
    if (layout.biff8) {
        const biff::SheetEntry* sheet = biff::FirstWorksheet(*globals);
        if (!sheet)
            return MakeError(Code::kNoSheet, "the workbook has no worksheet");
        layout.sheetName = sheet->name;
        auto records = biff::ReadSubstream(stream->bytes, sheet->streamPos);
        if (!records)
            return records.error();
        auto read = ReadExtras(*records);
        if (!read)
            return read.error();
        extras = std::move(*read);
    }

    // FreeXL reads the records of the workbook stream from a compound file that holds only that
    // stream: the container was checked by libgsf already, and FreeXL misreads some valid layouts
    // of it (a small workbook stream that does not start the mini stream).
    auto plain = CompoundFile::Single(stream->name, stream->bytes);
    if (!plain)
        return plain.error();
    auto sheet = ReadCellsWithFreeXl(*plain, layout.biff8 ? layout.sheetName : std::string());
    if (!sheet)
        return sheet.error();
    if (!layout.biff8)
        layout.sheetName = sheet->name;
    for (FreeXlCell& cell : sheet->cells) {
        if (cell.row >= lim::kXlsRows || cell.col >= lim::kXlsColumns)
            return MakeError(Code::kDamaged, "a cell lies outside an .xls sheet");
        switch (cell.kind) {
            case FreeXlCell::kNumber:
                grid.AddNumber(cell.row, cell.col, cell.number);
                break;
            case FreeXlCell::kText:
                grid.AddText(cell.row, cell.col, grid.AddText(std::move(cell.text)));
                break;
            case FreeXlCell::kDate:
                if (const auto it = extras.numbers.find(Key(cell.row, cell.col));
                    it != extras.numbers.end()) {
                    grid.AddNumber(cell.row, cell.col, it->second);
                } else {
                    grid.AddOther(cell.row, cell.col);
                }
                break;
        }
        if (grid.CellCount() > lim::kMaxCells)
            return MakeError(Code::kTooLarge, "the sheet holds too many cells");
    }
    for (auto& f : extras.formulas) {
        if (f.type == CellType::kNumber) {
            grid.AddNumber(f.row, f.col, f.number);
        } else if (f.type == CellType::kString) {
            grid.AddText(f.row, f.col, grid.AddText(std::move(f.text)));
        } else {
            grid.AddOther(f.row, f.col);
        }
    }
    for (const auto& [row, col] : extras.others)
        grid.AddOther(row, col);
    if (extras.lastRow > 0)
        grid.NoteUsedRow(extras.lastRow - 1);
    grid.Finish();
    return Done{};
}

}  // namespace tvk
