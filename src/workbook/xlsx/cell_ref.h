#pragma once
// A1-style cell references as the sheets of an .xlsx write them: "A1" is row 0, column 0;
// "CV5" is row 4, column 99; "XFD1048576" is the last cell of a sheet.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tvk {

struct CellRef {
    uint32_t row = 0;
    uint32_t col = 0;
};

// "CV" -> 99. Nothing for an empty text, a character other than a letter, or a column past
// `maxColumns` (the parse stops early, so a thousand letters cost nothing).
std::optional<uint32_t> ParseColumnLetters(std::string_view letters, uint32_t maxColumns);
// 99 -> "CV".
std::string ColumnLetters(uint32_t col);

// Either part may be absent from a reference ("A" or "5" in a range); `hasRow`/`hasCol` say
// which were there. The row number is 1-based in the text.
struct ParsedRef {
    std::optional<uint32_t> col;
    std::optional<uint32_t> row;
    bool rowTooLarge = false;  // a row number past `maxRows`
};
// Parses "B7", "$B$7", "B" or "7"; nothing when the text is not of that shape.
std::optional<ParsedRef> ParseCellRef(std::string_view text, uint32_t maxRows, uint32_t maxColumns);

std::string FormatCellRef(uint32_t row, uint32_t col);

}  // namespace tvk
