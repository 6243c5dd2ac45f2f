#pragma once
// What every list entry drawn by a delegate shares: a light background while the mouse is over
// it and a thin line under it (call log, contacts, SMS and notes, temporary contacts).
#include <QColor>
#include <QPainter>
#include <QStyleOptionViewItem>

namespace tvk {

inline void PaintEntryFrame(QPainter* painter, const QStyleOptionViewItem& option) {
    const QRect& r = option.rect;
    if (option.state & QStyle::State_MouseOver)
        painter->fillRect(r, QColor(0xF1, 0xF1, 0xF1));
    painter->setPen(QColor(0xEE, 0xEE, 0xEE));
    painter->drawLine(r.bottomLeft(), r.bottomRight());
}

}  // namespace tvk
