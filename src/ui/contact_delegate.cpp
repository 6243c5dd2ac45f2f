/*
 * Paints the contacts list from the model's roles and maps tooltips and mouse clicks to buttons.
 * ButtonRect is the single source of button geometry for painting, tooltips and hit tests, so a
 * drawn button and its hit area always agree. Header rows draw only a coloured band with their
 * label and pass every event to the base class. Presses and double-clicks are taken without
 * acting; a release emits buttonClicked with the row and the button under the pointer, or kOpen
 * when it is over no button.
 */
#include "ui/contact_delegate.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <algorithm>

#include "ui/contact_model.h"
#include "ui/list_entry_frame.h"
#include "ui/skin_images.h"

namespace tvk {
namespace {

constexpr int kButtonSide = 28;
constexpr int kHeadSide = 38;
// Left edges of the buttons, in Button order, in a row of the drawn width; in a wider or
// narrower list the buttons keep their distance to the right edge and the texts take the rest.
constexpr int kDrawnWidth = 647;
// Indexed by Button for kCallTel through kDelete only; kCheck and kOpen get their rectangles in
// ButtonRect, so they never read this table.
constexpr int kButtonX[] = {476, 512, 548, 596};
// kImages and kTips follow the same Button order as kButtonX.
const char* const kImages[] = {"button_call_tel_nomal.png", "button_call_mobile_nomal.png",
                               "recordBtnSmsNomal.png", "tabBtnDelete.png"};
const char* const kTips[] = {"固话拨打", "手机拨打", "发短信", "删除联系人"};

}  // namespace

QRect ContactDelegate::ButtonRect(const QRect& item, Button button) {
    if (button == kOpen)
        return item;
    if (button == kCheck)
        return {item.left() + 4, item.top() + (item.height() - 16) / 2, 16, 16};
    // Buttons shift with the width difference: in an 800-wide row at x 0, kDelete starts at 596 +
    // (800 − 647) = 749 and ends at 777, the same 23 px from the right edge as in a 647-wide row;
    // in a 52-high row its top is 12 px down.
    return {item.left() + kButtonX[button] + (item.width() - kDrawnWidth),
            item.top() + (item.height() - kButtonSide) / 2, kButtonSide, kButtonSide};
}

QSize ContactDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // Every row, header or contact, is kRowHeight high; a width of zero falls back to the drawn
    // width.
    return {option.rect.width() > 0 ? option.rect.width() : kDrawnWidth, kRowHeight};
}

void ContactDelegate::PaintHeader(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    // The band is the bottom 28 px of the row, so in a 52-high header the top 24 px stay
    // unpainted.
    const QRect band = option.rect.adjusted(0, option.rect.height() - 28, 0, 0);
    painter->fillRect(band, QColor(0xF5, 0xF7, 0xFA));
    QFont font = option.font;
    font.setPixelSize(14);
    font.setBold(true);
    painter->setFont(font);
    painter->setPen(QColor(0x2D, 0x8C, 0xF0));
    painter->drawText(band.adjusted(24, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                      index.data(ContactListModel::kLabelRole).toString());
}

void ContactDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    // Paired with the restore at the end; the header path restores on its own before it returns.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    if (index.data(ContactListModel::kHeaderRole).toBool()) {
        PaintHeader(painter, option, index);
        painter->restore();
        return;
    }
    const QRect r = option.rect;
    PaintEntryFrame(painter, option);

    const QRect head(r.left() + 24, r.top() + (r.height() - kHeadSide) / 2, kHeadSide, kHeadSide);
    QPainterPath circle;
    circle.addEllipse(head);
    // A nested save keeps the circular clip to the head picture alone.
    painter->save();
    painter->setClipPath(circle);
    painter->drawPixmap(head, HeadPixmap(index.data(ContactListModel::kHeadRole).toString(), kHeadSide));
    painter->restore();

    QFont bold = option.font;
    bold.setPixelSize(15);
    bold.setBold(true);
    QFont small = option.font;
    small.setPixelSize(12);
    const int textLeft = r.left() + 76;
    // Text runs up to 8 px before the first call button, with at least 40 px: in a 647-wide row at
    // x 0 that is 476 − 8 − 76 = 392 px.
    const int textWidth = std::max(40, ButtonRect(r, kCallTel).left() - 8 - textLeft);
    const QRect line1(textLeft, r.top() + 6, textWidth, 22), line2(textLeft, r.top() + 28, textWidth, 18);
    // A contact without a name shows its number where the name would be.
    const QString name = index.data(ContactListModel::kNameRole).toString();
    const QString phone = index.data(ContactListModel::kPhoneRole).toString();
    painter->setFont(bold);
    painter->setPen(QColor(0x33, 0x33, 0x33));
    painter->drawText(
        line1, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        painter->fontMetrics().elidedText(name.isEmpty() ? phone : name, Qt::ElideRight, line1.width()));
    painter->setFont(small);
    painter->setPen(QColor(0x80, 0x80, 0x80));
    painter->drawText(
        line2, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        painter->fontMetrics().elidedText(name.isEmpty() ? QString() : phone, Qt::ElideRight, line2.width()));

    const bool checked = index.data(ContactListModel::kCheckedRole).toBool();
    painter->drawPixmap(ButtonRect(r, kCheck), SkinPixmap(checked ? QStringLiteral("tabBtnCheck.png")
                                                                  : QStringLiteral("tabBtnUncheck.png"),
                                                          {14, 14}));
    const QSize side(kButtonSide, kButtonSide);
    for (int b = kCallTel; b <= kDelete; ++b) {
        painter->drawPixmap(ButtonRect(r, static_cast<Button>(b)),
                            SkinPixmap(QString::fromLatin1(kImages[b]), side));
    }
    painter->restore();
}

bool ContactDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                const QStyleOptionViewItem& option, const QModelIndex& index) {
    // Other events and header rows get the base class's handling.
    if (event->type() != QEvent::ToolTip || index.data(ContactListModel::kHeaderRole).toBool())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    for (int b = kCallTel; b <= kDelete; ++b) {
        const QRect hit = ButtonRect(option.rect, static_cast<Button>(b));
        if (hit.contains(event->pos())) {
            QToolTip::showText(event->globalPos(), QString::fromUtf8(kTips[b]), view->viewport(), hit);
            return true;
        }
    }
    // Over a row but off every button, any tip is hidden and the event is taken, so no default
    // item tooltip appears.
    QToolTip::hideText();
    return true;
}

bool ContactDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                  const QStyleOptionViewItem& option, const QModelIndex& index) {
    const bool press =
        event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    const bool release = event->type() == QEvent::MouseButtonRelease;
    if ((!press && !release) || index.data(ContactListModel::kHeaderRole).toBool())
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    auto* mouse = static_cast<QMouseEvent*>(event);
    // Any other mouse button is refused without acting.
    if (mouse->button() != Qt::LeftButton)
        return false;
    Button hit = kOpen;
    // The loop covers the four buttons and the tick box; a point over none of them leaves kOpen.
    for (int b = kCallTel; b <= kCheck; ++b) {
        if (ButtonRect(option.rect, static_cast<Button>(b)).contains(mouse->position().toPoint()))
            hit = static_cast<Button>(b);
    }
    // A button acts when the mouse button is released over it.
    if (release)
        emit buttonClicked(index.row(), hit);
    // Presses are reported as handled too.
    return true;
}

}  // namespace tvk
