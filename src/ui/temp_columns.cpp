#include "ui/temp_columns.h"

#include <QString>
#include <algorithm>
#include <array>
#include <cmath>

namespace tvk {
namespace {

constexpr int kGap = 8;  // between two columns

// Gives `spare` pixels to the columns evenly, none beyond its whole need; returns what is left.
int ShareEvenly(int spare, std::array<int*, 3> widths, std::array<int, 3> wholes) {
    for (;;) {
        int open = 0;
        for (size_t i = 0; i < widths.size(); ++i)
            open += *widths[i] < wholes[i] ? 1 : 0;
        if (open == 0 || spare <= 0)
            return spare;
        // A share of at least one pixel, so that a spare smaller than the open columns runs out.
        const int share = std::max(1, spare / open);
        for (size_t i = 0; i < widths.size() && spare > 0; ++i) {
            const int give = std::min({share, wholes[i] - *widths[i], spare});
            if (give <= 0)
                continue;
            *widths[i] += give;
            spare -= give;
        }
    }
}

}  // namespace

bool ColumnNeed::Want(int leastPart, int all) {
    const ColumnNeed before = *this;
    least = std::max(least, leastPart);
    whole = std::max({whole, all, least});
    return least != before.least || whole != before.whole;
}

CharWidths::CharWidths(const QFont& font) : metrics_(font), widths_(0x10000, -1) {}

int CharWidths::Of(const QString& text) {
    qreal sum = 0;
    for (const QChar c : text) {
        if (c.isSurrogate())  // a character beyond the first plane: the text is laid out whole
            return static_cast<int>(std::ceil(metrics_.horizontalAdvance(text)));
        float& width = widths_[c.unicode()];
        if (width < 0)
            width = static_cast<float>(metrics_.horizontalAdvance(c));
        sum += width;
    }
    return static_cast<int>(std::ceil(sum));
}

int StatusBoxWidth(int textWidth, bool icon) {
    return kStatusMargin + (icon ? kStatusIcon : 0) + textWidth + kStatusArrow;
}

TempColumns LayOutTempColumns(const QRect& item, const TempTextNeeds& needs) {
    const int rowWidth = std::max(needs.row.least, needs.row.whole);
    const int nameLeft = item.left() + kEntryRowLeft + rowWidth + kGap;
    const int statusEnd = item.left() + item.width() - kEntryButtons - kGap;  // one past its right
    const int room = std::max(0, statusEnd - nameLeft - 3 * kGap);

    int name = needs.name.least;
    int number = std::max(needs.number.least, needs.number.whole);  // a number stays whole
    int remark = needs.remark.least;
    int status = needs.status.least;
    int spare = room - (name + number + remark + status);
    if (spare < 0) {
        // Not even the least fits (a list narrower than any window): the name and the remark
        // give way first, then the status.
        int* const giving[] = {&remark, &name, &status, &number};
        for (int* width : giving) {
            const int take = std::min(*width, -spare);
            *width -= take;
            spare += take;
        }
    } else {
        spare = ShareEvenly(spare, {&name, &remark, &status},
                            {needs.name.whole, needs.remark.whole, needs.status.whole});
        // The name's share stops at half again its need, so that a number stays near its name.
        const int toName = std::min(spare / 2, needs.name.whole / 2);
        name += toName;
        remark += spare - toName;
    }

    auto column = [&](int x, int width) { return QRect(x, item.top(), width, item.height()); };
    TempColumns c;
    c.row = column(item.left() + kEntryRowLeft, rowWidth);
    c.name = column(nameLeft, name);
    c.number = column(c.name.left() + name + kGap, number);
    c.remark = column(c.number.left() + number + kGap, remark);
    c.status = QRect(statusEnd - status, item.top() + 8, status, item.height() - 16);
    return c;
}

}  // namespace tvk
