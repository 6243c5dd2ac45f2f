/*
 * Converts between A1-style text and zero-based row and column numbers. Column letters are
 * bijective base 26 (A = 1 through Z = 26, with no zero digit), rows are 1-based decimals, and
 * ParseCellRef splits a reference into its optional column and row parts.
 */
#include "workbook/xlsx/cell_ref.h"

#include <algorithm>

namespace tvk {

std::optional<uint32_t> ParseColumnLetters(std::string_view letters, uint32_t maxColumns) {
    if (letters.empty())
        return std::nullopt;
    uint64_t n = 0;
    for (char ch : letters) {
        const char up = (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch;
        if (up < 'A' || up > 'Z')
            return std::nullopt;
        // Bijective base 26: "CV" gives 3, then 3 × 26 + 22 = 100, which is returned as 99.
        // Stopping as soon as n passes maxColumns keeps n from overflowing.
        n = n * 26 + static_cast<uint64_t>(up - 'A' + 1);
        if (n > maxColumns)
            return std::nullopt;
    }
    return static_cast<uint32_t>(n - 1);
}

std::string ColumnLetters(uint32_t col) {
    std::string out;
    uint64_t n = uint64_t{col} + 1;
    while (n > 0) {
        // The inverse: 99 gives n = 100. Rem 21 gives V and n = 3, then rem 2 gives C; the letters
        // come out last first, hence the reverse.
        const uint64_t rem = (n - 1) % 26;
        out.push_back(static_cast<char>('A' + rem));
        n = (n - 1) / 26;
    }
    std::reverse(out.begin(), out.end());
    return out;
}

std::optional<ParsedRef> ParseCellRef(std::string_view text, uint32_t maxRows, uint32_t maxColumns) {
    ParsedRef out;
    size_t i = 0;
    if (i < text.size() && text[i] == '$')
        ++i;
    const size_t lettersBegin = i;
    while (i < text.size() && ((text[i] >= 'A' && text[i] <= 'Z') || (text[i] >= 'a' && text[i] <= 'z')))
        ++i;
    if (i > lettersBegin) {
        out.col = ParseColumnLetters(text.substr(lettersBegin, i - lettersBegin), maxColumns);
        if (!out.col)
            return std::nullopt;
    }
    if (i < text.size() && text[i] == '$')
        ++i;
    const size_t digitsBegin = i;
    uint64_t row = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        row = row * 10 + static_cast<uint64_t>(text[i] - '0');
        if (row > maxRows) {
            out.rowTooLarge = true;
            row = uint64_t{maxRows} + 1;  // keeps the loop from overflowing on long digit runs
        }
        ++i;
    }
    // The text is refused if anything is left after the optional '$', letters, '$' and digits, if
    // the row is 0, or if neither part is present.
    if (i != text.size())
        return std::nullopt;
    if (i > digitsBegin) {
        if (row == 0)
            return std::nullopt;
        if (!out.rowTooLarge)
            out.row = static_cast<uint32_t>(row - 1);
    }
    if (!out.col && !out.row && !out.rowTooLarge)
        return std::nullopt;
    return out;
}

std::string FormatCellRef(uint32_t row, uint32_t col) {
    return ColumnLetters(col) + std::to_string(uint64_t{row} + 1);
}

}  // namespace tvk
