#pragma once
// What both workbook fuzz targets check of a workbook that read: its cells agree with their
// types, and a status written into it reads back from the file the writer makes, with every
// other cell as it was.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "workbook/workbook.h"

namespace tvk::fuzz {

struct SeenCell {
    int row, col;
    CellType type;
    std::string text;
    double number;
    bool operator==(const SeenCell& o) const {
        const bool sameNumber = number == o.number || (std::isnan(number) && std::isnan(o.number));
        return row == o.row && col == o.col && type == o.type && text == o.text && sameNumber;
    }
};

// The cells of the first rows in the columns a call list uses (name, number, remark, status).
inline std::vector<SeenCell> Window(const Workbook& book) {
    std::vector<SeenCell> out;
    for (int r = 0; r < std::min(book.LastRow(), 64); ++r) {
        for (int c : {0, 1, 2, 3, 4, 5, 6, 7, 99, 100}) {
            const auto type = book.Type(r, c);
            if (type != CellType::kString && !book.ReadText(r, c).empty())
                std::abort();
            if (type != CellType::kNumber && book.ReadNumber(r, c) != 0)
                std::abort();
            if (type != CellType::kEmpty)
                out.push_back({r, c, type, book.ReadText(r, c), book.ReadNumber(r, c)});
        }
    }
    return out;
}

// `mustWrite`: a workbook that reads must take the write, unless the cell is one other cells
// depend on or the file would grow past what its format can hold.
inline void CheckWorkbook(Workbook& book, WorkbookFormat format, int maxRows, bool mustWrite) {
    const int last = book.LastRow();
    if (last < 0 || last > maxRows)
        std::abort();
    std::vector<SeenCell> before = Window(book);
    const int row = std::min(last / 2, maxRows - 1);
    if (!book.WriteNumber(row, 99, 1))
        return;
    auto saved = book.Serialize();
    if (!saved) {
        const auto code = saved.error().code;
        if (mustWrite && code != WorkbookError::Code::kCellInUse && code != WorkbookError::Code::kTooLarge)
            std::abort();
        return;  // a change the writer refuses (a shared formula's first cell...)
    }
    auto again = Workbook::FromBytes(std::move(*saved), format);
    if (!again || again->ReadNumber(row, 99) != 1 || again->LastRow() < row + 1)
        std::abort();
    before.erase(std::remove_if(before.begin(), before.end(),
                                [&](const SeenCell& c) { return c.row == row && c.col == 99; }),
                 before.end());
    if (row < 64)
        before.push_back({row, 99, CellType::kNumber, "", 1});
    std::sort(before.begin(), before.end(), [](const SeenCell& a, const SeenCell& b) {
        return a.row != b.row ? a.row < b.row : a.col < b.col;
    });
    if (Window(*again) != before)
        std::abort();
}

}  // namespace tvk::fuzz
