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
#include "workbook/xls/substream.h"
#include "workbook/xls/workbook_globals.h"
#include "workbook/xls/workbook_stream.h"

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
    bool sharesFormula = false;  // a formula with a ShrFmla, Array or Table record of its own
};

struct RowData {
    std::optional<std::string> rowRecord;  // the Row record's data
    std::vector<Unit> units;               // in column order
};

// The first worksheet's substream, taken apart around its cell table.
struct SheetModel {
    std::vector<Record> prefix;  // up to the cell table
    std::vector<Record> suffix;  // after it
    std::map<uint32_t, RowData> rows;
    bool hasRowRecords = false;
    bool hasDbCells = false;
    // Each Row record is followed by its row's cells (as xlwt writes), rather than a block of
    // Row records followed by their cells (as Excel and LibreOffice write).
    bool rowByRow = false;
    uint16_t defaultRowHeight = 0x00FF;
    std::optional<std::string> dimensions;  // the Dimensions record's data
};

WorkbookResult<SheetModel> TakeApart(const std::vector<Record>& records) {
    SheetModel m;
    // Depth 1 is the sheet itself; a chart inside it (depth 2) stays where it is.
    size_t first = records.size(), last = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        if (records[i].depth == 1 && IsCellTableRecord(records[i].type)) {
            first = std::min(first, i);
            last = i;
        }
    }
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
            if (r.data.size() < 14)
                return MakeError(Code::kDamaged, "the sheet's Dimensions record is too short");
            m.dimensions = std::string(r.data);
        } else if (r.type == 0x0225 && r.data.size() >= 4) {  // DefaultRowHeight
            m.defaultRowHeight = U16(r.data, 2);
        }
    }

    Unit* open = nullptr;  // the unit that Continue and formula records attach to
    for (size_t i = first; i <= last && last >= first; ++i) {
        const Record& r = records[i];
        const std::string_view dat = r.data;
        if (r.type == kContinue) {
            if (!open)
                return MakeError(Code::kUnsupported,
                                 "the sheet's cell table has a Continue record out of place");
            open->raw += MakeRecord(r.type, r.data);
            continue;
        }
        if (!IsCellTableRecord(r.type) || r.depth != 1) {
            return MakeError(
                Code::kUnsupported,
                "the sheet's cells are interleaved with other records (type " + std::to_string(r.type) + ")");
        }
        if (IsFormulaTail(r.type)) {
            if (!open || open->type != kFormula)
                return MakeError(Code::kUnsupported, "the sheet has formula records out of place");
            open->raw += MakeRecord(r.type, r.data);
            if (r.type != kString)
                open->sharesFormula = true;
            continue;
        }
        if (r.type == kRow) {
            if (dat.size() < 16)
                return MakeError(Code::kDamaged, "a Row record is too short");
            m.rows[U16(dat, 0)].rowRecord = std::string(dat);
            m.hasRowRecords = true;
            // A Row record right after a cell of its own row block: the file goes row by row.
            if (open && U16(open->raw, 4) / 32 == U16(dat, 0) / 32)
                m.rowByRow = true;
            open = nullptr;
            continue;
        }
        if (r.type == kDbCell) {
            m.hasDbCells = true;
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
        RowData& row = m.rows[CellRow(dat)];
        row.units.push_back(std::move(u));
        open = &row.units.back();
    }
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

WorkbookResult<Unit> NewCell(const CellWrite& w, uint16_t xf) {
    Unit u;
    u.firstCol = u.lastCol = static_cast<uint16_t>(w.col);
    std::string d;
    AppendU16(d, static_cast<uint16_t>(w.row));
    AppendU16(d, static_cast<uint16_t>(w.col));
    AppendU16(d, xf);
    if (w.isText) {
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

WorkbookStatus Apply(SheetModel& m, const CellWrite& w) {
    if (w.row >= workbook_limits::kXlsRows || w.col >= workbook_limits::kXlsColumns)
        return MakeError(Code::kTooLarge, "an .xls sheet has no cell at row " + std::to_string(w.row + 1) +
                                              ", column " + std::to_string(w.col + 1));
    const auto col = static_cast<uint16_t>(w.col);
    const bool newRow = m.rows.find(w.row) == m.rows.end();
    RowData& row = m.rows[w.row];
    if (newRow && m.hasRowRecords)
        row.rowRecord = NewRowRecord(static_cast<uint16_t>(w.row), m.defaultRowHeight);
    const bool rowHadCells = !row.units.empty();

    auto at = std::find_if(row.units.begin(), row.units.end(),
                           [&](const Unit& u) { return u.firstCol <= col && col <= u.lastCol; });
    if (at != row.units.end()) {
        if (at->type == kFormula && at->sharesFormula)
            return MakeError(Code::kUnsupported,
                             "the cell holds a formula that other cells share; it is left as it is");
        auto cell = NewCell(w, XfOfUnit(*at, col));
        if (!cell)
            return cell.error();
        std::vector<Unit> replacement;
        if (at->type == kMulRk || at->type == kMulBlank) {
            if (auto left = MulPart(*at, at->firstCol, static_cast<uint16_t>(col - 1));
                col > at->firstCol && left)
                replacement.push_back(std::move(*left));
            replacement.push_back(std::move(*cell));
            if (auto right = MulPart(*at, static_cast<uint16_t>(col + 1), at->lastCol);
                col < at->lastCol && right)
                replacement.push_back(std::move(*right));
        } else {
            replacement.push_back(std::move(*cell));
        }
        const auto index = at - row.units.begin();
        row.units.erase(at);
        row.units.insert(row.units.begin() + index, std::make_move_iterator(replacement.begin()),
                         std::make_move_iterator(replacement.end()));
    } else {
        auto cell = NewCell(w, DefaultXf(m, row, col));
        if (!cell)
            return cell.error();
        auto before =
            std::find_if(row.units.begin(), row.units.end(), [&](const Unit& u) { return u.firstCol > col; });
        row.units.insert(before, std::move(*cell));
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
    // And so do the sheet's dimensions.
    if (m.dimensions) {
        std::string& d = *m.dimensions;
        uint32_t r0 = U32(d, 0), r1 = U32(d, 4);
        uint16_t c0 = U16(d, 8), c1 = U16(d, 10);
        if (r1 <= r0 || c1 <= c0) {
            r0 = w.row, r1 = w.row + 1, c0 = col, c1 = static_cast<uint16_t>(col + 1);
        }
        PutU32(d, 0, std::min(r0, w.row));
        PutU32(d, 4, std::max(r1, w.row + 1));
        PutU16(d, 8, std::min(c0, col));
        PutU16(d, 10, std::max<uint16_t>(c1, static_cast<uint16_t>(col + 1)));
    }
    return Done{};
}

// The substream again, for a sheet that begins at stream position `start`.
WorkbookResult<std::string> Assemble(const SheetModel& m, uint32_t start) {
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
        if (r.type == kIndex && indexAt == std::string::npos && r.data.size() >= 16) {
            oldIbXf = U32(r.data, 12);
            AppendU16(out, kIndex);
            AppendU16(out, static_cast<uint16_t>(16 + 4 * (writeDbCells ? blocks.size() : 0)));
            indexAt = out.size();
            out.append(16 + 4 * (writeDbCells ? blocks.size() : 0), '\0');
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
                out += u.raw;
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
            if (data.rowRecord)
                firstCellPos.push_back(start + static_cast<uint32_t>(out.size()));
            for (const Unit& u : data.units)
                out += u.raw;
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
        PutU32(out, indexAt + 4, rwMic);
        PutU32(out, indexAt + 8, rwMac);
        PutU32(out, indexAt + 12, oldIbXf != 0 && defColWidthPos ? *defColWidthPos : oldIbXf);
        for (size_t i = 0; i < dbCellPos.size(); ++i)
            PutU32(out, indexAt + 16 + 4 * i, dbCellPos[i]);
    }
    return out;
}

// A sheet after the patched one moved by `delta`: its Index record points at its own DBCell
// records (and its DefColWidth record) by stream position.
WorkbookStatus ShiftIndex(std::string& stream, uint32_t pos, int64_t delta) {
    auto records = ReadSubstream(stream, pos);
    if (!records)
        return records.error();
    for (const Record& r : *records) {
        if (r.depth != 1 || r.type != kIndex || r.data.size() < 16)
            continue;
        const size_t at = r.pos + 4;
        if (const uint32_t ibXf = U32(stream, at + 12); ibXf != 0)
            PutU32(stream, at + 12, static_cast<uint32_t>(ibXf + delta));
        for (size_t k = 16; k + 4 <= r.data.size(); k += 4)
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
    if (globals->version != 0x0600)
        return MakeError(Code::kUnsupported,
                         "the workbook is in the Excel 5/95 format; save it as Excel 97-2003 first");
    const SheetEntry* sheet = FirstWorksheet(*globals);
    if (!sheet)
        return MakeError(Code::kNoSheet, "the workbook has no worksheet");
    const uint32_t start = sheet->streamPos;
    if (start < globals->end)
        return MakeError(Code::kDamaged, "the first sheet lies inside the workbook globals");
    auto records = ReadSubstream(stream, start);
    if (!records)
        return records.error();
    const uint32_t end = records->back().End();
    auto model = TakeApart(*records);
    if (!model)
        return model.error();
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
        if (s.streamPos > start && s.streamPos < end)
            return MakeError(Code::kDamaged, "two sheets overlap in the workbook stream");
        if (s.streamPos >= end)
            PutU32(out, moved(s.recordPos) + 4, moved(s.streamPos));
    }
    for (const SheetEntry& s : globals->sheets) {
        if (s.streamPos >= end) {
            if (auto shifted = ShiftIndex(out, moved(s.streamPos), delta); !shifted)
                return shifted.error();
        }
    }
    return out;
}

WorkbookResult<std::string> WriteXls(std::string_view original, const std::vector<CellWrite>& writes) {
    auto stream = OpenWorkbookStream(original);
    if (!stream)
        return stream.error();
    if (!stream->biff8)
        return MakeError(Code::kUnsupported,
                         "the workbook is in the Excel 5/95 format; save it as Excel 97-2003 first");
    auto patched = PatchWorkbookStream(stream->bytes, writes);
    if (!patched)
        return patched.error();
    return stream->file->WithStream(stream->name, *patched);
}

}  // namespace tvk
