#include "workbook/xls/xls_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>

#include "workbook/limits.h"
#include "workbook/shared/utf8.h"
#include "workbook/xls/biff_record.h"
#include "workbook/xls/cell_records.h"
#include "workbook/xls/code_page.h"
#include "workbook/xls/substream.h"
#include "workbook/xls/workbook_globals.h"
#include "workbook/xls/workbook_stream.h"
#include "workbook/xlsx/cell_ref.h"

namespace tvk {
namespace {

using Code = WorkbookError::Code;
using namespace biff;

// What a sheet's cell table holds: Row and DBCell records, the cells, and what follows a formula.
bool IsCellTableRecord(uint16_t type) {
    return type == kRow || type == kDbCell || IsCellRecord(type) || IsFormulaTail(type);
}

// One cell record (a Mul record: several cells of a row) with what belongs to it.
struct Unit {
    uint16_t type = 0;
    uint16_t firstCol = 0;
    uint16_t lastCol = 0;
    std::string raw;  // header and data, then any String, ShrFmla, Array, Table and Continue records
    bool sharesFormula = false;  // the first cell of a formula that others share (a ShrFmla follows)
    // Records of other kinds found among the cells (merged ranges, hyperlinks, notes, a chart...),
    // kept byte for byte next to the cell they came after (or, before the first cell, before it).
    std::string before;
    std::string after;
};

struct RowData {
    std::optional<std::string> rowRecord;  // the Row record's data
    std::vector<Unit> units;               // in column order
};

// Cells a write must not change: those of an array formula or of a data table.
struct Range {
    uint16_t firstRow, lastRow, firstCol, lastCol;
    bool Holds(uint32_t row, uint32_t col) const {
        return row >= firstRow && row <= lastRow && col >= firstCol && col <= lastCol;
    }
};

// The first worksheet's substream, taken apart around its cell table.
struct SheetModel {
    bool biff8 = true;
    const CodePage* codePage = nullptr;  // for the texts of a BIFF5 sheet
    std::vector<Record> prefix;          // up to the cell table
    std::vector<Record> suffix;          // after it
    std::map<uint32_t, RowData> rows;
    // Records of other kinds in a cell table without any cell, kept at its end.
    std::string tableTail;
    std::vector<Range> lockedRanges;
    bool hasRowRecords = false;
    bool hasDbCells = false;
    // Each Row record is followed by its row's cells (as xlwt writes), rather than a block of
    // Row records followed by their cells (as Excel and LibreOffice write).
    bool rowByRow = false;
    uint16_t defaultRowHeight = 0x00FF;
    std::optional<std::string> dimensions;  // the Dimensions record's data
};

size_t DimensionsSize(bool biff8) {
    return biff8 ? 14 : 10;
}

WorkbookResult<SheetModel> TakeApart(const std::vector<Record>& records, bool biff8) {
    SheetModel m;
    m.biff8 = biff8;
    // The cell table runs from the first to the last record of the sheet itself (depth 1) that
    // belongs to it; a chart inside the sheet (depth 2) before or after it stays where it is.
    size_t first = records.size(), last = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        if (records[i].depth == 1 && IsCellTableRecord(records[i].type)) {
            first = std::min(first, i);
            last = i;
        }
    }
    // A Continue record goes with the record before it (the last cell's String record, say).
    while (first < records.size() && last + 1 < records.size() && records[last + 1].type == kContinue)
        ++last;
    if (first == records.size()) {
        // No cells yet: the cell table goes after the Dimensions record (before Window2).
        first = records.size() - 1;
        for (size_t i = 0; i < records.size(); ++i) {
            if (records[i].depth == 1 && records[i].type == kDimensions) {
                first = i + 1;
                break;
            }
        }
        last = first - 1;
    }
    for (size_t i = 0; i < first; ++i)
        m.prefix.push_back(records[i]);
    for (size_t i = last + 1; i < records.size(); ++i)
        m.suffix.push_back(records[i]);
    for (size_t i = 0; i < first; ++i) {
        const Record& r = records[i];
        if (r.type == kDimensions && r.depth == 1) {
            if (r.data.size() < DimensionsSize(biff8))
                return MakeError(Code::kDamaged, "the sheet's Dimensions record is too short");
            m.dimensions = std::string(r.data);
        } else if (r.type == kDefaultRowHeight && r.data.size() >= 4) {
            m.defaultRowHeight = U16(r.data, 2);
        }
    }

    Unit* open = nullptr;             // the unit that Continue and formula records attach to
    Unit* lastUnit = nullptr;         // the unit that other records found after it stay with
    const Unit* blockCell = nullptr;  // a cell since the last DBCell record
    std::string pending;              // other records before the first cell
    for (size_t i = first; i <= last && last >= first; ++i) {
        const Record& r = records[i];
        const std::string_view dat = r.data;
        const bool own = r.depth == 1;
        if (own && r.type == kContinue && open) {
            open->raw += MakeRecord(r.type, r.data);
            continue;
        }
        if (own && IsFormulaTail(r.type) && open && open->type == kFormula) {
            open->raw += MakeRecord(r.type, r.data);
            if (r.type == kShrFmla)
                open->sharesFormula = true;
            if ((r.type == kArray || r.type == kTable) && dat.size() >= 6) {
                m.lockedRanges.push_back(Range{U16(dat, 0), U16(dat, 2), static_cast<uint8_t>(dat[4]),
                                               static_cast<uint8_t>(dat[5])});
            }
            continue;
        }
        if (own && r.type == kRow) {
            if (dat.size() < 16)
                return MakeError(Code::kDamaged, "a Row record is too short");
            m.rows[U16(dat, 0)].rowRecord = std::string(dat);
            m.hasRowRecords = true;
            // A Row record right after a cell of its own row block: the file goes row by row.
            if (blockCell && U16(blockCell->raw, 4) / 32 == U16(dat, 0) / 32)
                m.rowByRow = true;
            open = nullptr;
            continue;
        }
        if (own && r.type == kDbCell) {
            m.hasDbCells = true;
            open = nullptr;
            blockCell = nullptr;
            continue;
        }
        if (!own || !IsCellRecord(r.type)) {
            // Any other record (and a Continue after it) is kept as it is, after the cell before it.
            (lastUnit ? lastUnit->after : pending) += MakeRecord(r.type, r.data);
            open = nullptr;
            continue;
        }
        const auto span = ReadCellSpan(r.type, dat);
        if (!span)
            return span.error();
        Unit u;
        u.type = r.type;
        u.firstCol = span->first;
        u.lastCol = span->last;
        u.raw = MakeRecord(r.type, r.data);
        u.before = std::move(pending);
        pending.clear();
        RowData& row = m.rows[CellRow(dat)];
        row.units.push_back(std::move(u));
        open = lastUnit = &row.units.back();
        blockCell = open;
    }
    m.tableTail = std::move(pending);
    return m;
}

uint16_t XfOfUnit(const Unit& u, uint16_t col) {
    return CellFormat(u.type, std::string_view(u.raw).substr(4), col);
}

// The format a new cell takes: its row's, else its column's, else the default cell format.
uint16_t DefaultXf(const SheetModel& m, const RowData& row, uint16_t col) {
    if (row.rowRecord && (U16(*row.rowRecord, 12) & 0x80))
        return U16(*row.rowRecord, 14) & 0x0FFF;
    for (const Record& r : m.prefix) {
        if (r.type == kColInfo && r.data.size() >= 8 && col >= U16(r.data, 0) && col <= U16(r.data, 2))
            return U16(r.data, 6);
    }
    return 15;
}

std::string NewRowRecord(uint16_t row, uint16_t height) {
    std::string d;
    AppendU16(d, row);
    AppendU16(d, 0);  // first column
    AppendU16(d, 0);  // one past the last column
    AppendU16(d, height);
    AppendU16(d, 0);
    AppendU16(d, 0);
    AppendU16(d, 0x0100);  // flags: the reserved bit that is always set
    AppendU16(d, 0x000F);  // default format
    return d;
}

WorkbookResult<Unit> NewCell(const SheetModel& m, const CellWrite& w, uint16_t xf) {
    Unit u;
    u.firstCol = u.lastCol = static_cast<uint16_t>(w.col);
    std::string d;
    AppendU16(d, static_cast<uint16_t>(w.row));
    AppendU16(d, static_cast<uint16_t>(w.col));
    AppendU16(d, xf);
    if (w.isText && !m.biff8) {
        // BIFF5: the text's bytes in the workbook's code page.
        std::string bytes;
        if (!m.codePage || !m.codePage->FromUtf8(w.text, bytes))
            return MakeError(Code::kUnsupported,
                             "the text has characters that this Excel 5/95 workbook's code page (" +
                                 std::to_string(m.codePage ? m.codePage->Number() : 0) + ") cannot hold");
        if (bytes.size() > 255)
            return MakeError(Code::kUnsupported, "an .xls cell text written here may have at most 255 bytes");
        AppendU16(d, static_cast<uint16_t>(bytes.size()));
        d += bytes;
        u.type = kLabel;
    } else if (w.isText) {
        const auto units = utf8::ToUtf16(w.text);
        if (!units)
            return MakeError(Code::kUnsupported, "the text is not valid UTF-8");
        if (units->size() > 255)
            return MakeError(Code::kUnsupported,
                             "an .xls cell text written here may have at most 255 characters");
        const bool wide = std::any_of(units->begin(), units->end(), [](char16_t c) { return c > 0xFF; });
        AppendU16(d, static_cast<uint16_t>(units->size()));
        d.push_back(wide ? 1 : 0);
        for (char16_t c : *units) {
            if (wide) {
                AppendU16(d, c);
            } else {
                d.push_back(static_cast<char>(c));
            }
        }
        u.type = kLabel;
    } else {
        if (!std::isfinite(w.number))
            return MakeError(Code::kUnsupported, "a cell cannot hold an infinite number");
        char bytes[8];
        std::memcpy(bytes, &w.number, 8);
        d.append(bytes, 8);
        u.type = kNumber;
    }
    u.raw = MakeRecord(u.type, d);
    return u;
}

// The cells [from, to] of a Mul record as a record of their own (a single cell as Rk or Blank).
std::optional<Unit> MulPart(const Unit& mul, uint16_t from, uint16_t to) {
    if (from > to)
        return std::nullopt;
    const std::string_view d = std::string_view(mul.raw).substr(4);
    const uint16_t row = CellRow(d);
    const size_t each = MulEntrySize(mul.type);
    Unit u;
    u.firstCol = from;
    u.lastCol = to;
    std::string data;
    AppendU16(data, row);
    AppendU16(data, from);
    data.append(d.substr(4 + each * (from - mul.firstCol), each * (to - from + 1u)));
    if (from == to) {
        u.type = mul.type == kMulRk ? kRk : kBlank;
    } else {
        AppendU16(data, to);
        u.type = mul.type;
    }
    u.raw = MakeRecord(u.type, data);
    return u;
}

bool Covers(const Unit& u, uint16_t col) {
    return u.firstCol <= col && col <= u.lastCol;
}

WorkbookStatus Apply(SheetModel& m, const CellWrite& w) {
    if (w.row >= workbook_limits::kXlsRows || w.col >= workbook_limits::kXlsColumns)
        return MakeError(Code::kTooLarge, "an .xls sheet has no cell at row " + std::to_string(w.row + 1) +
                                              ", column " + std::to_string(w.col + 1));
    const auto col = static_cast<uint16_t>(w.col);
    for (const Range& r : m.lockedRanges) {
        if (r.Holds(w.row, col))
            return MakeError(Code::kCellInUse, "cell " + FormatCellRef(w.row, w.col) +
                                                   " is part of an array formula or a data table; it "
                                                   "is left as it is");
    }
    const bool newRow = m.rows.find(w.row) == m.rows.end();
    RowData& row = m.rows[w.row];
    if (newRow && m.hasRowRecords)
        row.rowRecord = NewRowRecord(static_cast<uint16_t>(w.row), m.defaultRowHeight);
    const bool rowHadCells = !row.units.empty();

    // The cell keeps its format. A file may give a cell twice; the last record is the one that
    // counts, for its value and so for its format.
    std::optional<uint16_t> xf;
    for (const Unit& u : row.units) {
        if (!Covers(u, col))
            continue;
        if (u.type == kFormula && u.sharesFormula)
            return MakeError(Code::kCellInUse, "cell " + FormatCellRef(w.row, w.col) +
                                                   " holds a formula that other cells share; it is "
                                                   "left as it is");
        xf = XfOfUnit(u, col);
    }
    auto cell = NewCell(m, w, xf ? *xf : DefaultXf(m, row, col));
    if (!cell)
        return cell.error();
    if (!xf) {
        auto before =
            std::find_if(row.units.begin(), row.units.end(), [&](const Unit& u) { return u.firstCol > col; });
        row.units.insert(before, std::move(*cell));
    } else {
        // Every record that covers the cell gives it up: a Mul record keeps the cells left and
        // right of it as records of their own, and the cell's place (with the records of other
        // kinds kept next to it) goes to the new cell; any earlier record of the same cell leaves
        // an empty place that only keeps those other records.
        std::vector<Unit> units;
        std::optional<size_t> place;
        for (Unit& u : row.units) {
            if (!Covers(u, col)) {
                units.push_back(std::move(u));
                continue;
            }
            std::vector<Unit> parts;
            if (col > u.firstCol && MulEntrySize(u.type))
                parts.push_back(*MulPart(u, u.firstCol, static_cast<uint16_t>(col - 1)));
            Unit hole;
            hole.firstCol = 1;  // covers no column
            hole.lastCol = 0;
            parts.push_back(std::move(hole));
            const size_t holeAt = units.size() + parts.size() - 1;
            if (col < u.lastCol && MulEntrySize(u.type))
                parts.push_back(*MulPart(u, static_cast<uint16_t>(col + 1), u.lastCol));
            parts.front().before = std::move(u.before);
            parts.back().after = std::move(u.after);
            for (Unit& p : parts)
                units.push_back(std::move(p));
            place = holeAt;
        }
        Unit& target = units[*place];
        target.type = cell->type;
        target.firstCol = target.lastCol = col;
        target.raw = std::move(cell->raw);
        row.units = std::move(units);
    }

    // The row's column range takes the cell in.
    if (row.rowRecord) {
        std::string& r = *row.rowRecord;
        uint16_t first = U16(r, 2), pastLast = U16(r, 4);
        if (!rowHadCells || first >= pastLast) {
            first = col;
            pastLast = static_cast<uint16_t>(col + 1);
        }
        PutU16(r, 2, std::min(first, col));
        PutU16(r, 4, std::max<uint16_t>(pastLast, static_cast<uint16_t>(col + 1)));
    }
    // And so do the sheet's dimensions: rows in 32 bits from BIFF8 on, in 16 before.
    if (m.dimensions) {
        std::string& d = *m.dimensions;
        const size_t colsAt = m.biff8 ? 8 : 4;
        uint32_t r0 = m.biff8 ? U32(d, 0) : U16(d, 0), r1 = m.biff8 ? U32(d, 4) : U16(d, 2);
        uint16_t c0 = U16(d, colsAt), c1 = U16(d, colsAt + 2);
        if (r1 <= r0 || c1 <= c0) {
            r0 = w.row, r1 = w.row + 1, c0 = col, c1 = static_cast<uint16_t>(col + 1);
        }
        r0 = std::min(r0, w.row);
        r1 = std::max(r1, w.row + 1);
        if (m.biff8) {
            PutU32(d, 0, r0);
            PutU32(d, 4, r1);
        } else {
            // One past the last row of a full Excel 5 sheet does not fit 16 bits: it stays at the top.
            PutU16(d, 0, static_cast<uint16_t>(r0));
            PutU16(d, 2, static_cast<uint16_t>(std::min<uint32_t>(r1, 0xFFFF)));
        }
        PutU16(d, colsAt, std::min(c0, col));
        PutU16(d, colsAt + 2, std::max<uint16_t>(c1, static_cast<uint16_t>(col + 1)));
    }
    return Done{};
}

// Where the Index record keeps what it keeps: its row range and the DefColWidth position, 32
// bits each from BIFF8 on, the rows in 16 bits before; then the positions of the DBCell records.
struct IndexLayout {
    size_t rowsAt = 4;
    bool wideRows = true;
    size_t defColWidthAt = 12;
    size_t dbCellsAt = 16;
};
IndexLayout IndexLayoutOf(bool biff8) {
    return biff8 ? IndexLayout{} : IndexLayout{4, false, 8, 12};
}

// A unit as the file keeps it: the other records before it, the cell record, those after it.
// `cellAt` is where the cell record begins.
void AppendUnit(std::string& out, const Unit& u, uint32_t start, std::optional<uint32_t>* cellAt = nullptr) {
    out += u.before;
    if (cellAt && !*cellAt && !u.raw.empty())
        *cellAt = start + static_cast<uint32_t>(out.size());
    out += u.raw;
    out += u.after;
}

// The substream again, for a sheet that begins at stream position `start`.
WorkbookResult<std::string> Assemble(const SheetModel& m, uint32_t start) {
    const IndexLayout index = IndexLayoutOf(m.biff8);
    std::string out;
    size_t indexAt = std::string::npos;  // where the Index record's data begins in `out`
    uint32_t oldIbXf = 0;
    std::optional<uint32_t> defColWidthPos;
    const bool writeDbCells = m.hasDbCells || std::any_of(m.prefix.begin(), m.prefix.end(),
                                                          [](const Record& r) { return r.type == kIndex; });
    // Row blocks as Excel makes them: rows 0-31, 32-63, ... (those that have rows).
    std::vector<std::vector<uint32_t>> blocks;
    for (const auto& [row, data] : m.rows) {
        if (blocks.empty() || blocks.back().front() / 32 != row / 32)
            blocks.emplace_back();
        blocks.back().push_back(row);
    }

    for (const Record& r : m.prefix) {
        if (r.type == kIndex && indexAt == std::string::npos && r.data.size() >= index.dbCellsAt) {
            oldIbXf = U32(r.data, index.defColWidthAt);
            const size_t size = index.dbCellsAt + 4 * (writeDbCells ? blocks.size() : 0);
            if (size > 0xFFFF)
                return MakeError(Code::kTooLarge, "the sheet's Index record would grow past a record's size");
            AppendU16(out, kIndex);
            AppendU16(out, static_cast<uint16_t>(size));
            indexAt = out.size();
            out.append(size, '\0');
        } else if (r.type == kDimensions && m.dimensions) {
            out += MakeRecord(kDimensions, *m.dimensions);
        } else {
            if (r.type == kDefColWidth && !defColWidthPos)
                defColWidthPos = start + static_cast<uint32_t>(out.size());
            out += MakeRecord(r.type, r.data);
        }
    }

    std::vector<uint32_t> dbCellPos;
    if (m.rowByRow && !writeDbCells) {
        for (const auto& [row, data] : m.rows) {
            if (data.rowRecord)
                out += MakeRecord(kRow, *data.rowRecord);
            for (const Unit& u : data.units)
                AppendUnit(out, u, start);
        }
        blocks.clear();
    }
    for (const auto& block : blocks) {
        const uint32_t firstRowPos = start + static_cast<uint32_t>(out.size());
        bool anyRowRecord = false;
        for (uint32_t row : block) {
            if (const auto& rec = m.rows.at(row).rowRecord) {
                out += MakeRecord(kRow, *rec);
                anyRowRecord = true;
            }
        }
        std::vector<uint32_t> firstCellPos;
        for (uint32_t row : block) {
            const RowData& data = m.rows.at(row);
            std::optional<uint32_t> cellAt;
            for (const Unit& u : data.units)
                AppendUnit(out, u, start, &cellAt);
            if (data.rowRecord)
                firstCellPos.push_back(cellAt ? *cellAt : start + static_cast<uint32_t>(out.size()));
        }
        if (!writeDbCells)
            continue;
        const uint32_t here = start + static_cast<uint32_t>(out.size());
        std::string d;
        AppendU32(d, anyRowRecord ? here - firstRowPos : 0);
        for (size_t i = 0; i < firstCellPos.size(); ++i) {
            // The first offset counts from the end of the first Row record, the others from the
            // cell before.
            const uint32_t from = i == 0 ? firstRowPos + 20 : firstCellPos[i - 1];
            AppendU16(d, static_cast<uint16_t>(firstCellPos[i] - from));
        }
        out += MakeRecord(kDbCell, d);
        dbCellPos.push_back(here);
    }
    out += m.tableTail;
    for (const Record& r : m.suffix)
        out += MakeRecord(r.type, r.data);

    if (indexAt != std::string::npos) {
        uint32_t rwMic = 0, rwMac = 0;
        for (const auto& [row, data] : m.rows) {
            if (data.units.empty())
                continue;
            if (rwMac == 0)
                rwMic = row;
            rwMac = row + 1;
        }
        PutU32(out, indexAt, 0);
        if (index.wideRows) {
            PutU32(out, indexAt + index.rowsAt, rwMic);
            PutU32(out, indexAt + index.rowsAt + 4, rwMac);
        } else {
            PutU16(out, indexAt + index.rowsAt, static_cast<uint16_t>(rwMic));
            PutU16(out, indexAt + index.rowsAt + 2, static_cast<uint16_t>(std::min<uint32_t>(rwMac, 0xFFFF)));
        }
        PutU32(out, indexAt + index.defColWidthAt,
               oldIbXf != 0 && defColWidthPos ? *defColWidthPos : oldIbXf);
        for (size_t i = 0; i < dbCellPos.size(); ++i)
            PutU32(out, indexAt + index.dbCellsAt + 4 * i, dbCellPos[i]);
    }
    return out;
}

// A sheet after the patched one moved by `delta`: its Index record points at its own DBCell
// records (and its DefColWidth record) by stream position.
WorkbookStatus ShiftIndex(std::string& stream, uint32_t pos, int64_t delta, bool biff8) {
    const IndexLayout index = IndexLayoutOf(biff8);
    auto records = ReadSubstream(stream, pos);
    if (!records)
        return records.error();
    for (const Record& r : *records) {
        if (r.depth != 1 || r.type != kIndex || r.data.size() < index.dbCellsAt)
            continue;
        const size_t at = r.pos + 4;
        if (const uint32_t ibXf = U32(stream, at + index.defColWidthAt); ibXf != 0)
            PutU32(stream, at + index.defColWidthAt, static_cast<uint32_t>(ibXf + delta));
        for (size_t k = index.dbCellsAt; k + 4 <= r.data.size(); k += 4)
            PutU32(stream, at + k, static_cast<uint32_t>(U32(stream, at + k) + delta));
    }
    return Done{};
}

}  // namespace

WorkbookResult<std::string> PatchWorkbookStream(std::string_view stream,
                                                const std::vector<CellWrite>& writes) {
    auto globals = ReadGlobals(stream);
    if (!globals)
        return globals.error();
    const SheetEntry* sheet = FirstWorksheet(*globals);
    if (!sheet)
        return MakeError(Code::kNoSheet, "the workbook has no worksheet");
    const uint32_t start = sheet->streamPos;
    auto records = ReadSubstream(stream, start);
    if (!records)
        return records.error();
    const uint32_t end = records->back().End();
    if (auto placed = CheckSheetPlace(stream, *globals, *sheet, end); !placed)
        return placed.error();
    auto model = TakeApart(*records, globals->biff8);
    if (!model)
        return model.error();
    const CodePage codePage(globals->codePage ? globals->codePage : kDefaultCodePage);
    model->codePage = &codePage;
    for (const CellWrite& w : writes) {
        if (auto applied = Apply(*model, w); !applied)
            return applied.error();
    }
    auto sheetBytes = Assemble(*model, start);
    if (!sheetBytes)
        return sheetBytes.error();
    const int64_t delta = static_cast<int64_t>(sheetBytes->size()) - static_cast<int64_t>(end - start);
    if (static_cast<uint64_t>(stream.size()) + static_cast<uint64_t>(std::max<int64_t>(delta, 0)) >
        UINT32_MAX)
        return MakeError(Code::kTooLarge, "the workbook would grow past what the format can hold");

    std::string out;
    out.reserve(stream.size() + static_cast<size_t>(std::max<int64_t>(delta, 0)));
    out.append(stream.substr(0, start));
    out += *sheetBytes;
    out.append(stream.substr(end));

    auto moved = [&](uint32_t pos) -> uint32_t {
        return pos >= end ? static_cast<uint32_t>(pos + delta) : pos;
    };
    for (const SheetEntry& s : globals->sheets) {
        if (s.streamPos >= end)
            PutU32(out, moved(s.recordPos) + 4, moved(s.streamPos));
    }
    for (const SheetEntry& s : globals->sheets) {
        if (s.streamPos >= end) {
            if (auto shifted = ShiftIndex(out, moved(s.streamPos), delta, globals->biff8); !shifted)
                return shifted.error();
        }
    }
    return out;
}

WorkbookResult<std::string> WriteXls(std::string_view original, const std::vector<CellWrite>& writes) {
    auto stream = OpenWorkbookStream(original);
    if (!stream)
        return stream.error();
    auto patched = PatchWorkbookStream(stream->bytes, writes);
    if (!patched)
        return patched.error();
    return stream->file->WithStream(stream->name, *patched);
}

}  // namespace tvk
