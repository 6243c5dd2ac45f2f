/*
 * Paints a 7 x 24 grid of call counts; SetCounts stores a copy and schedules a repaint. paintEvent
 * sets each cell's blue opacity from its share of the largest count, so the scale is relative to
 * the data shown. Width sets the cell size, while height comes from fixed row constants. Hour
 * labels thin out and in-cell numbers disappear when cells get narrow.
 */
#include "ui/report_heat_map.h"

#include <QPainter>
#include <algorithm>

namespace tvk {
namespace {

constexpr int kLabelWidth = 36;
constexpr int kHeaderHeight = 16;
constexpr int kRowHeight = 20;
const QColor kBlue(0x2d, 0x8c, 0xf0);

}  // namespace

ReportHeatMap::ReportHeatMap(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ReportHeatMap"));
}

void ReportHeatMap::SetCounts(const Counts& counts) {
    counts_ = counts;
    update();
}

QSize ReportHeatMap::sizeHint() const {
    // Preferred width gives 24 columns of 26 px plus the day labels, and the minimum gives 14 px
    // columns. Height is the header, seven rows and two spare pixels.
    return {kLabelWidth + 24 * 26, kHeaderHeight + 7 * kRowHeight + 2};
}

QSize ReportHeatMap::minimumSizeHint() const {
    return {kLabelWidth + 24 * 14, kHeaderHeight + 7 * kRowHeight + 2};
}

void ReportHeatMap::paintEvent(QPaintEvent*) {
    static const QString kDays[] = {QStringLiteral("周一"), QStringLiteral("周二"), QStringLiteral("周三"),
                                    QStringLiteral("周四"), QStringLiteral("周五"), QStringLiteral("周六"),
                                    QStringLiteral("周日")};
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    int most = 0;
    // most is the largest count in any cell. It is 0 when all counts are zero, which the share
    // computation below guards against.
    for (const auto& day : counts_)
        most = std::max(most, *std::max_element(day.begin(), day.end()));
    // The columns split the width right of the labels evenly: at 36+24*26+1 = 661 px wide, each
    // cell is 26 px.
    const double cell = static_cast<double>(width() - kLabelWidth - 1) / 24.0;
    QFont small = font();
    small.setPixelSize(10);
    p.setFont(small);
    p.setPen(QColor(0x80, 0x80, 0x80));
    // Below 20 px per cell only every third hour is labelled (0, 3, ..., 21). Each label box is
    // two cells wide so the number is not clipped.
    for (int h = 0; h < 24; h += (cell < 20 ? 3 : 1)) {
        const QRectF r(kLabelWidth + h * cell, 0, cell * 2, kHeaderHeight);
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, QString::number(h));
    }
    for (int d = 0; d < 7; ++d) {
        const double y = kHeaderHeight + d * kRowHeight;
        p.setPen(QColor(0x33, 0x33, 0x33));
        p.drawText(QRectF(0, y, kLabelWidth - 4, kRowHeight), Qt::AlignRight | Qt::AlignVCenter, kDays[d]);
        for (int h = 0; h < 24; ++h) {
            const int n = counts_[static_cast<size_t>(d)][static_cast<size_t>(h)];
            const QRectF r(kLabelWidth + h * cell, y, cell - 1, kRowHeight - 1);
            // White for none, the program's blue for the busiest hour, shades between.
            const double share = most > 0 ? static_cast<double>(n) / most : 0.0;
            QColor c = kBlue;
            // Any non-zero cell gets at least 0.12 opacity so it stands apart from empty ones.
            // With most 10, a count of 5 gives 0.12+0.88*0.5 = 0.56.
            c.setAlphaF(n > 0 ? 0.12 + 0.88 * share : 0.0);
            // The grey background goes first so the translucent blue blends over it rather than
            // over what was painted before.
            p.fillRect(r, QColor(0xf5, 0xf7, 0xfa));
            p.fillRect(r, c);
            // Numbers are drawn only in cells at least 18 px wide. They are white on cells past 55
            // % of the maximum, where the blue is dark.
            if (n > 0 && cell >= 18) {
                p.setPen(share > 0.55 ? Qt::white : QColor(0x33, 0x33, 0x33));
                p.drawText(r, Qt::AlignCenter, QString::number(n));
            }
        }
    }
}

}  // namespace tvk
