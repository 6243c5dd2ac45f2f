/*
 * Decodes the cell records of an .xls sheet: which types hold cells, which columns a record
 * covers, the format of one of its cells, and its number or text. A MulRk or MulBlank record has a
 * 4-byte head, one entry per column and the last column in its final two bytes. An RK value packs
 * an integer or the high part of a double into 32 bits. A formula carries a cached result; when
 * that is a text, it sits in a String record after the formula.
 */
#include "workbook/xls/cell_records.h"

#include <cstring>

namespace tvk::biff {

using Code = WorkbookError::Code;

bool IsCellRecord(uint16_t type) {
    switch (type) {
        case kNumber:
        case kRk:
        case kMulRk:
        case kLabel:
        case kLabelSst:
        case kBlank:
        case kMulBlank:
        case kBoolErr:
        case kFormula:
        case kRString:
            return true;
        default:
            return false;
    }
}

// Records that follow a formula as part of it; FormulaText walks past them to find the String
// record.
bool IsFormulaTail(uint16_t type) {
    return type == kString || type == kShrFmla || type == kArray || type == kTable;
}

// 0 for every single-cell type, so ReadCellSpan and CellFormat treat it as one column.
size_t MulEntrySize(uint16_t type) {
    return type == kMulRk ? 6 : type == kMulBlank ? 2 : 0;
}

WorkbookResult<CellSpan> ReadCellSpan(uint16_t type, std::string_view data) {
    if (data.size() < 6)
        return MakeError(Code::kDamaged, "a cell record is too short");
    CellSpan span;
    span.first = span.last = CellColumn(data);
    if (const size_t each = MulEntrySize(type)) {
        span.last = U16(data, data.size() - 2);
        // Example: a MulRk from column 2 to 4 has 3 entries and must be exactly 6 + 6 * 3 = 24
        // bytes.
        if (span.last < span.first || data.size() != 6 + each * (span.last - span.first + 1u))
            return MakeError(Code::kDamaged, "a record of several cells has the wrong length");
    }
    return span;
}

uint16_t CellFormat(uint16_t type, std::string_view data, uint16_t col) {
    // Example: a MulBlank starting at column 1 keeps column 3's format at 4 + 2 * 2 = 8; a single
    // cell's stays at 4. `col` must lie in the record's span.
    return U16(data, 4 + MulEntrySize(type) * (col - CellColumn(data)));
}

double RkValue(uint32_t rk) {
    double v;
    // Bit 1 marks an integer in the upper 30 bits and bit 0 a value to divide by 100: rk = 15
    // gives 15 >> 2 = 3, then 0.03.
    if (rk & 2) {
        v = static_cast<double>(static_cast<int32_t>(rk) >> 2);
    } else {
        // Otherwise the upper 30 bits are the top of a double whose low 34 bits are zero.
        const uint64_t bits = static_cast<uint64_t>(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, sizeof v);
    }
    return (rk & 1) ? v / 100 : v;
}

std::optional<double> CellNumber(uint16_t type, std::string_view data) {
    if (type == kNumber && data.size() >= 14) {
        double v;
        std::memcpy(&v, data.data() + 6, 8);
        return v;
    }
    if (type == kRk && data.size() >= 10)
        return RkValue(U32(data, 6));
    return std::nullopt;
}

size_t MulRkCount(std::string_view data) {
    // A count from the size alone, 6 bytes per entry after the 4-byte head and 2-byte last column;
    // the shape is checked by ReadCellSpan.
    return data.size() >= 6 ? (data.size() - 6) / 6 : 0;
}

double MulRkNumber(std::string_view data, size_t index) {
    // Entry `index` starts at 4 + 6 * index with its 2-byte format; the RK value follows it.
    return RkValue(U32(data, 4 + 6 * index + 2));
}

std::optional<FormulaResult> ReadFormulaResult(std::string_view data) {
    if (data.size() < 20)
        return std::nullopt;
    FormulaResult result;
    // A result that is no number says what it is in its first byte, marked by 0xFFFF at the end.
    if (U16(data, 12) == 0xFFFF) {
        const uint8_t kind = static_cast<uint8_t>(data[6]);
        if (kind == 0) {
            result.type = CellType::kString;
            // The text itself is in a later String record, which FormulaText reads.
            result.textFollows = true;
        } else if (kind == 3) {
            result.type = CellType::kString;  // an empty text
        } else {
            result.type = CellType::kOther;  // a boolean or an error
        }
    } else {
        std::memcpy(&result.number, data.data() + 6, 8);
    }
    return result;
}

std::string FormulaText(const std::vector<Record>& records, size_t formula, const TextFormat& format) {
    // The search passes the formula's tail records and Continue records; any other record ends it
    // with an empty text.
    for (size_t k = formula + 1; k < records.size(); ++k) {
        if (records[k].type == kString) {
            std::optional<std::string> text;
            if (format.biff8) {
                // In BIFF5 the String record is read from its own data alone, with a 16-bit count.
                RecordData data(records, k);  // a long text goes on in Continue records
                text = ReadUnicodeString(data, true);
            } else {
                text = ReadText(records[k].data, 0, true, format);
            }
            // A text that cannot be read gives "", the same as no text.
            return text ? std::move(*text) : std::string();
        }
        if (!IsFormulaTail(records[k].type) && records[k].type != kContinue)
            break;
    }
    return {};
}

std::optional<std::string> LabelText(std::string_view data, const TextFormat& format) {
    return ReadText(data, 6, true, format);
}

// Each size covers the fixed offsets read later: a Number needs 6 head bytes and an 8-byte double,
// 14, and a Formula's 20 matches ReadFormulaResult's check.
size_t MinimumCellSize(uint16_t type) {
    switch (type) {
        case kNumber:
            return 14;
        case kRk:
            return 10;
        case kLabelSst:
            return 10;
        case kBoolErr:
            return 8;
        case kFormula:
            return 20;
        case kLabel:
        case kRString:
            return 8;
        default:
            return 6;
    }
}

}  // namespace tvk::biff
