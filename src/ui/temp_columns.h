#pragma once
// How an entry of the call list shares its width among its texts. The check box and the row
// number stand at the left, the three buttons at the right edge and the status box before them;
// name, number and remark share what is between. Each column is given what its widest text needs
// in the entries' font. Numbers, the status's code and the headings are never cut; when the room
// is short, the name, the remark and the status's mark share it evenly (none more than it needs);
// room left over goes to the name and the remark (the name's share up to half again its need, so a
// number stays near its name), never between the columns.
#include <QFontMetricsF>
#include <QRect>
#include <vector>

class QString;

namespace tvk {

// What a column's texts need, in pixels: `least` always shows, `whole` shows every text whole.
struct ColumnNeed {
    int least = 0;
    int whole = 0;
    // Grows to hold a text that needs `leastPart` (its part that is never cut) and `all`.
    bool Want(int leastPart, int all);
};

struct TempTextNeeds {
    ColumnNeed row, name, number, remark, status;
};

struct TempColumns {
    QRect row, name, number, remark, status;
};

// The status box's margins: its text starts after the margin (and the called icon) and ends
// before the drop-down arrow.
inline constexpr int kStatusMargin = 6;
inline constexpr int kStatusIcon = 22;
inline constexpr int kStatusArrow = 22;
// Where the row number starts, after the check box.
inline constexpr int kEntryRowLeft = 40;
// The room of the three buttons at the right edge of an entry.
inline constexpr int kEntryButtons = 108;

// Measures texts as the sum of their characters' advances (in fractions of a pixel, each character
// measured once), rounded up: as wide as the drawn text or a pixel wider (no kerning), at a small
// part of the cost of laying the text out, which counts when a list of 100,000 entries is
// measured as it loads.
class CharWidths {
  public:
    explicit CharWidths(const QFont& font);
    int Of(const QString& text);

  private:
    QFontMetricsF metrics_;
    std::vector<float> widths_;  // by UTF-16 unit, -1 until measured
};

// The width of a status box showing a text `textWidth` wide, with the called icon or not.
int StatusBoxWidth(int textWidth, bool icon);

TempColumns LayOutTempColumns(const QRect& item, const TempTextNeeds& needs);

}  // namespace tvk
