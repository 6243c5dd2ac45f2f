/*
 * Reads the first worksheet of an .xls into a CellGrid and records in XlsLayout whether the
 * workbook is BIFF8 and what the sheet is called. ReadXls checks the compound file, picks the
 * Workbook stream or the older Book stream, and refuses encrypted files. For BIFF8 it first walks
 * the first worksheet's records itself (ReadExtras) to collect what FreeXL leaves out. FreeXL then
 * reads the cells from a one-stream copy of the compound file. Its numbers and texts go into the
 * grid, its dates are swapped for the raw numbers from the extras, and cached formula results,
 * boolean and error cells and the last used row are added after; the grid is finished last.
 */
#include "workbook/xls_reader.h"

#include <cstring>
#include <unordered_map>

#include "workbook/biff.h"
#include "workbook/compound_file.h"
#include "workbook/freexl_child.h"
#include "workbook/limits.h"

namespace tvk {
namespace {

using Code = WorkbookError::Code;
namespace lim = workbook_limits;

// One map key per cell: the row is shifted past 16 bits and the column sits in the low 16, which
// holds any column read with U16; row 2, column 3 gives 0x20003.
uint64_t Key(uint32_t row, uint32_t col) {
    return (uint64_t{row} << 16) | col;
}

// What FreeXL does not give: formula results, booleans and errors, and the numbers behind the
// dates it turns into text.
struct SheetExtras {
    // Looked up only for the cells FreeXL reports as dates, so that they get back their day number
    // instead of FreeXL's text.
    std::unordered_map<uint64_t, double> numbers;  // NUMBER, RK and MULRK cells
    // One cell's cached formula result: type says whether number or text holds it, and kOther uses
    // neither.
    struct Formula {
        uint32_t row, col;
        CellType type;
        double number;
        std::string text;
    };
    std::vector<Formula> formulas;
    std::vector<std::pair<uint32_t, uint32_t>> others;  // BOOLERR cells
    // One past the highest row any cell record names, so 0 means the sheet had no cell record at
    // all.
    uint32_t lastRow = 0;
};

WorkbookResult<SheetExtras> ReadExtras(const std::vector<biff::Record>& records) {
    using namespace biff;
    SheetExtras x;
    // The sheet substream opens with its own BOF, which takes depth to 1. Each embedded
    // substream's BOF raises it and its EOF lowers it, so only the sheet's own records pass the
    // check below. The sheet's final EOF drops depth to 0, which skips that record too.
    int depth = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        const Record& r = records[i];
        if (r.type == kBof)
            ++depth;
        if (r.type == kEof)
            --depth;
        if (depth != 1)  // inside a chart of the sheet
            continue;
        const std::string_view d = r.data;
        // Marks a row as used by keeping lastRow at least row + 1.
        auto used = [&](uint32_t row) { x.lastRow = std::max(x.lastRow, row + 1); };
        switch (r.type) {
            case kNumber:
                // NUMBER: row at offset 0, column at 2, and the 8-byte double at 6, 14 bytes in
                // all; a shorter record is ignored.
                if (d.size() >= 14) {
                    double v;
                    std::memcpy(&v, d.data() + 6, 8);
                    x.numbers[Key(U16(d, 0), U16(d, 2))] = v;
                    used(U16(d, 0));
                }
                break;
            case kRk:
                // RK: row, column, then the 32-bit RK value at offset 6, which RkValue turns into
                // a double.
                if (d.size() >= 10) {
                    x.numbers[Key(U16(d, 0), U16(d, 2))] = RkValue(U32(d, 6));
                    used(U16(d, 0));
                }
                break;
            case kMulRk:
                if (d.size() >= 6) {
                    const uint32_t row = U16(d, 0), first = U16(d, 2);
                    // MULRK: after row and first column come 6-byte entries (2 bytes, then the RK
                    // value) and a 2-byte last column, hence (size - 6) / 6 entries. An 18-byte
                    // record holds 2 cells, at first and first + 1, with their RK values at
                    // offsets 6 and 12.
                    const size_t n = (d.size() - 6) / 6;
                    for (size_t k = 0; k < n; ++k)
                        x.numbers[Key(row, first + static_cast<uint32_t>(k))] =
                            RkValue(U32(d, 4 + 6 * k + 2));
                    used(row);
                }
                break;
            case kFormula:
                // A FORMULA record needs row, column, the 8-byte result at offset 6 and 6 more
                // bytes, 20 in all.
                if (d.size() >= 20) {
                    SheetExtras::Formula f{U16(d, 0), U16(d, 2), CellType::kNumber, 0, {}};
                    used(f.row);
                    // Bytes 12 and 13 both 0xFF mark a result that is not a number; byte 6 then
                    // says what kind it is.
                    if (U16(d, 12) == 0xFFFF) {
                        const uint8_t kind = static_cast<uint8_t>(d[6]);
                        if (kind == 0) {  // a text: the String record that follows holds it
                            f.type = CellType::kString;
                            // The text of a string result comes in a later String record. Only
                            // shared-formula, array, table and Continue records may come between;
                            // any other record ends the search and leaves the text empty.
                            for (size_t k = i + 1; k < records.size(); ++k) {
                                if (records[k].type == kString) {
                                    if (auto s = ReadUnicodeString(records[k].data, 0, true))
                                        f.text = std::move(s->text);
                                    break;
                                }
                                if (records[k].type != kShrFmla && records[k].type != kArray &&
                                    records[k].type != kTable && records[k].type != kContinue)
                                    break;
                            }
                        } else if (kind == 3) {
                            f.type = CellType::kString;  // an empty text
                        } else {
                            f.type = CellType::kOther;  // a boolean or an error
                        }
                    } else {
                        // Otherwise the 8 result bytes are the double itself.
                        std::memcpy(&f.number, d.data() + 6, 8);
                    }
                    x.formulas.push_back(std::move(f));
                }
                break;
            case kBoolErr:
                if (d.size() >= 8) {
                    x.others.emplace_back(U16(d, 0), U16(d, 2));
                    used(U16(d, 0));
                }
                break;
            case kLabel:
            case kLabelSst:
            case kBlank:
            case kMulBlank:
            case kRString:
                if (d.size() >= 4)
                    used(U16(d, 0));
                break;
            default:
                break;
        }
    }
    return x;
}

}  // namespace

WorkbookStatus ReadXls(std::string_view bytes, CellGrid& grid, XlsLayout& layout) {
    // Not a compound file. A zip archive's signature means an .xlsx was given instead.
    if (!CompoundFile::HasSignature(bytes)) {
        if (bytes.starts_with("PK\x03\x04"))
            return MakeError(Code::kNotWorkbook, "this is an .xlsx workbook, not an .xls one");
        return MakeError(Code::kNotWorkbook, "this is not an .xls workbook");
    }
    auto file = CompoundFile::Open(bytes);
    if (!file)
        return file.error();
    // A stream named EncryptedPackage in the root marks a password-protected file.
    for (const std::string& name : (*file)->RootNames()) {
        if (name == "EncryptedPackage")
            return MakeError(Code::kEncrypted, "the workbook is protected with a password");
    }
    std::string streamName = "Workbook";
    // The Workbook stream is read under the file-size cap. A read error stops here, while a
    // missing stream falls back to the Book stream.
    auto stream = (*file)->ReadStream(streamName, lim::kMaxFileBytes);
    if (!stream)
        return stream.error();
    if (!*stream) {
        auto old = (*file)->ReadStream("Book", lim::kMaxFileBytes);
        if (!old)
            return old.error();
        if (!*old)
            return MakeError(Code::kNotWorkbook,
                             "the compound file holds no workbook (a document of another program?)");
        // A Book stream is never read as BIFF8, so no extras are collected for it.
        layout.biff8 = false;
        streamName = "Book";
        stream = std::move(old);
    }
    auto globals = biff::ReadGlobals(**stream);
    if (!globals)
        return globals.error();
    if (globals->encrypted)
        return MakeError(Code::kEncrypted, "the workbook is protected with a password");
    // BIFF8 stays set only if no Book fallback cleared it and the globals report version 0x0600.
    layout.biff8 = layout.biff8 && globals->version == 0x0600;

    SheetExtras extras;
    // Only BIFF8 sheets get extras. For the others, date cells become kOther, and no formula
    // results or boolean and error cells are added from this pass.
    if (layout.biff8) {
        // The first worksheet's name both picks its substream here and is handed to FreeXL below,
        // so both readers read the same sheet.
        const biff::SheetEntry* sheet = biff::FirstWorksheet(*globals);
        if (!sheet)
            return MakeError(Code::kNoSheet, "the workbook has no worksheet");
        layout.sheetName = sheet->name;
        auto records = biff::ReadSubstream(**stream, sheet->streamPos);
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
    auto plain = CompoundFile::Single(streamName, **stream);
    if (!plain)
        return plain.error();
    // For a non-BIFF8 workbook an empty name is passed, and the name of the sheet FreeXL returns
    // becomes the layout's sheet name.
    auto sheet = ReadCellsWithFreeXl(*plain, layout.biff8 ? layout.sheetName : std::string());
    if (!sheet)
        return sheet.error();
    if (!layout.biff8)
        layout.sheetName = sheet->name;
    for (FreeXlCell& cell : sheet->cells) {
        // A cell past the .xls row or column limits makes the whole read fail as damaged.
        if (cell.row >= lim::kXlsRows || cell.col >= lim::kXlsColumns)
            return MakeError(Code::kDamaged, "a cell lies outside an .xls sheet");
        switch (cell.kind) {
            case FreeXlCell::kNumber:
                grid.AddNumber(cell.row, cell.col, cell.number);
                break;
            case FreeXlCell::kText:
                // The inner AddText stores the text and returns its index, which the outer call
                // places at the cell.
                grid.AddText(cell.row, cell.col, grid.AddText(std::move(cell.text)));
                break;
            case FreeXlCell::kDate:
                // FreeXL turns a date into text. The raw NUMBER, RK or MULRK value under the same
                // key is used instead, and a date cell without one becomes kOther.
                if (const auto it = extras.numbers.find(Key(cell.row, cell.col));
                    it != extras.numbers.end()) {
                    grid.AddNumber(cell.row, cell.col, it->second);
                } else {
                    grid.AddOther(cell.row, cell.col);
                }
                break;
        }
        // The cell cap is checked after each cell, so an oversized sheet stops at the first cell
        // past it.
        if (grid.CellCount() > lim::kMaxCells)
            return MakeError(Code::kTooLarge, "the sheet holds too many cells");
    }
    // Cached formula results from the first pass are added after FreeXL's cells, then the BOOLERR
    // cells as kOther.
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
    // lastRow counts from 1, so the last used row index is lastRow - 1. A sheet with no cell
    // record notes nothing.
    if (extras.lastRow > 0)
        grid.NoteUsedRow(extras.lastRow - 1);
    grid.Finish();
    return Done{};
}

}  // namespace tvk
