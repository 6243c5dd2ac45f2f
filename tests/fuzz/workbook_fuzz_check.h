#pragma once
// What both workbook fuzz targets check of a workbook that read: its cells agree with their
// types, and a status written into it reads back from the file the writer makes.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "workbook/workbook.h"

namespace tvk::fuzz {

inline void CheckWorkbook(Workbook& book, WorkbookFormat format, int maxRows) {
    const int last = book.LastRow();
    if (last < 0 || last > maxRows)
        std::abort();
    for (int r = 0; r < std::min(last, 64); ++r) {
        for (int c = 0; c < 8; ++c) {
            const auto type = book.Type(r, c);
            if (type != CellType::kString && !book.ReadText(r, c).empty())
                std::abort();
            if (type != CellType::kNumber && book.ReadNumber(r, c) != 0)
                std::abort();
        }
    }
    const int row = std::min(last / 2, maxRows - 1);
    if (!book.WriteNumber(row, 99, 1))
        return;
    auto saved = book.Serialize();
    if (!saved)
        return;  // a change the writer refuses (an old format, a shared formula's first cell...)
    auto again = Workbook::FromBytes(std::move(*saved), format);
    if (!again || again->ReadNumber(row, 99) != 1 || again->LastRow() < row + 1)
        std::abort();
}

}  // namespace tvk::fuzz
