/*
 * Fits controls to their text: FitWidthToText widens a control to its size hint and narrows its
 * neighbour, and SetElidedText cuts a label's text to its contents width.
 */
#include "ui/text_fit.h"

#include <QFontMetrics>
#include <QLabel>
#include <QWidget>

namespace tvk {

void FitWidthToText(QWidget* control, Qt::Edge growTowards, QWidget* neighbour, int gap) {
    // The style sheet's padding and font are in the size hint once the control is polished.
    control->ensurePolished();
    const int need = control->sizeHint().width();
    QRect r = control->geometry();
    if (need <= r.width())
        return;
    // Example: x 100, width 60 (right 159), need 80 towards the left gives left 159 + 1 − 80 = 80;
    // a neighbour whose right edge is at 75, with gap 8, is cut back to right 71.
    if (growTowards == Qt::LeftEdge)
        r.setLeft(r.right() + 1 - need);
    else
        r.setWidth(need);
    control->setGeometry(r);
    if (!neighbour)
        return;
    QRect n = neighbour->geometry();
    if (growTowards == Qt::LeftEdge && n.right() + gap >= r.left())
        n.setRight(r.left() - gap - 1);
    else if (growTowards == Qt::RightEdge && n.left() - gap <= r.right())
        n.setLeft(r.right() + gap + 1);
    neighbour->setGeometry(n);
}

void SetElidedText(QLabel* label, const QString& text) {
    label->ensurePolished();
    const QFontMetrics metrics(label->font());
    const int room = label->contentsRect().width();
    const QString shown = metrics.elidedText(text, Qt::ElideRight, room);
    label->setText(shown);
    label->setToolTip(shown == text ? QString() : text);
}

}  // namespace tvk
