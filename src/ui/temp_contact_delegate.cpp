#include "ui/temp_contact_delegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <utility>

#include "ui/list_entry_frame.h"
#include "ui/skin_images.h"
#include "ui/temp_contact_model.h"

namespace tvk {
namespace {

constexpr int kButton = 28;
constexpr int kArrowRoom = 22;  // the status's drop-down arrow and its margin

}  // namespace

QRect TempContactDelegate::PartRect(const QRect& item, Part part) {
    const int mid = item.top() + (item.height() - kButton) / 2;
    const int right = item.left() + item.width();
    switch (part) {
        case kCheck:
            return {item.left() + 15, item.top() + (item.height() - 14) / 2, 14, 14};
        case kStatus:
            return {right - 108 - 8 - 108, item.top() + 8, 108, item.height() - 16};
        case kCallTel:
            return {right - 108, mid, kButton, kButton};
        case kCallMobile:
            return {right - 74, mid, kButton, kButton};
        case kSms:
            return {right - 40, mid, kButton, kButton};
        case kPartCount:
            break;
    }
    return {};
}

QFont TempContactDelegate::EntryFont() {
    QFont font = QApplication::font();
    font.setPixelSize(13);
    return font;
}

TempContactDelegate::Columns TempContactDelegate::ColumnsOf(const QRect& item) {
    // Name, number and remark share the room between the row number and the status, as
    // 118 : 100 : 88 in an entry of the drawn width. A number stays whole (its column is never
    // narrower than twelve digits in the entry's font); in a narrow list the name gives way
    // first, and in a wide one the remark, the longest text, takes what is left.
    const int left = item.left() + 112;
    const int room = std::max(90, PartRect(item, kStatus).left() - 8 - left - 12);
    const int digits = QFontMetrics(EntryFont()).horizontalAdvance(QStringLiteral("000000000000")) + 2;
    int name = std::min(room * 118 / 306, 160);
    const int number = std::max(room * 100 / 306 > 140 ? 140 : room * 100 / 306, digits);
    if (room - name - number < 40)
        name = std::max(48, room - number - 40);
    const int remark = std::max(0, room - name - number);
    auto column = [&](int x, int width) { return QRect(x, item.top(), width, item.height()); };
    return {column(item.left() + 40, 64), column(left, name), column(left + name + 6, number),
            column(left + name + number + 12, remark)};
}

QSize TempContactDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // An entry is as wide as the list shows it (the list lays its entries out again on a resize).
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    const int width = view && view->viewport()->width() > 0 ? view->viewport()->width() : kDrawnWidth;
    return {width, kRowHeight};
}

void TempContactDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect;
    PaintEntryFrame(painter, option);

    const bool ticked = index.data(TempContactModel::kTickedRole).toBool();
    painter->drawPixmap(PartRect(r, kCheck), SkinPixmap(ticked ? QStringLiteral("tabBtnCheck.png")
                                                               : QStringLiteral("tabBtnUncheck.png"),
                                                        {14, 14}));
    painter->setFont(EntryFont());
    auto text = [&](const QRect& box, const QString& s, const QColor& colour) {
        painter->setPen(colour);
        painter->drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
                          painter->fontMetrics().elidedText(s, Qt::ElideRight, box.width()));
    };
    const QColor grey(0x80, 0x80, 0x80), dark(0x33, 0x33, 0x33);
    const Columns c = ColumnsOf(r);
    text(c.row, index.data(TempContactModel::kRowRole).toString(), grey);
    text(c.name, index.data(TempContactModel::kNameRole).toString(), dark);
    text(c.number, index.data(TempContactModel::kNumberRole).toString(), dark);
    text(c.remark, index.data(TempContactModel::kRemarkRole).toString(), grey);

    // The status is a control: framed, with the arrow of a drop-down at its right, so that it
    // reads as something to click (it opens the status menu).
    QRect status = PartRect(r, kStatus);
    painter->setPen(QColor(0xC8, 0xD6, 0xE5));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(QRectF(status).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    // Its arrow stands 11 pixels inside the right edge, its tip just below the middle.
    const QPoint tip(status.right() - 11, status.center().y() + 3);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(0x80, 0x80, 0x80));
    painter->drawPolygon(QPolygon({tip + QPoint(-5, -5), tip + QPoint(5, -5), tip}));
    status.adjust(6, 0, -kArrowRoom, 0);
    const QString icon = index.data(TempContactModel::kIconRole).toString();
    if (!icon.isEmpty()) {
        painter->drawPixmap(status.left(), r.top() + (r.height() - 18) / 2, SkinPixmap(icon, {18, 18}));
        status.setLeft(status.left() + 22);
    }
    text(QRect(status.left(), r.top(), status.width(), r.height()),
         index.data(TempContactModel::kLabelRole).toString(),
         index.data(TempContactModel::kColourRole).value<QColor>());

    const QSize side(kButton, kButton);
    painter->drawPixmap(PartRect(r, kCallTel), SkinPixmap(QStringLiteral("button_call_tel_nomal.png"), side));
    painter->drawPixmap(PartRect(r, kCallMobile),
                        SkinPixmap(QStringLiteral("button_call_mobile_nomal.png"), side));
    painter->drawPixmap(PartRect(r, kSms), SkinPixmap(QStringLiteral("recordBtnSmsNomal.png"), side));
    painter->restore();
}

bool TempContactDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                    const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    static const char16_t* const kTips[] = {u"选择", u"标记状态", u"固话拨打", u"手机拨打", u"发短信"};
    for (int p = 0; p < kPartCount; ++p) {
        const QRect hit = PartRect(option.rect, static_cast<Part>(p));
        if (hit.contains(event->pos())) {
            QToolTip::showText(event->globalPos(), QString::fromUtf16(kTips[p]), view->viewport(), hit);
            return true;
        }
    }
    // A text cut to fit its column shows whole in the tooltip.
    const Columns c = ColumnsOf(option.rect);
    const QFontMetrics metrics(EntryFont());
    const std::pair<QRect, int> texts[] = {{c.name, TempContactModel::kNameRole},
                                           {c.number, TempContactModel::kNumberRole},
                                           {c.remark, TempContactModel::kRemarkRole}};
    for (const auto& [box, role] : texts) {
        const QString text = index.data(role).toString();
        if (box.contains(event->pos()) && metrics.horizontalAdvance(text) > box.width()) {
            QToolTip::showText(event->globalPos(), text, view->viewport(), box);
            return true;
        }
    }
    QToolTip::hideText();
    return true;
}

bool TempContactDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                      const QStyleOptionViewItem& option, const QModelIndex& index) {
    const bool press =
        event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    const bool release = event->type() == QEvent::MouseButtonRelease;
    if (!press && !release)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint at = mouse->position().toPoint();
    // The right button anywhere on the entry opens its status menu too.
    if (mouse->button() == Qt::RightButton) {
        if (release)
            emit partClicked(index.row(), kStatus, mouse->globalPosition().toPoint());
        return true;
    }
    if (mouse->button() != Qt::LeftButton)
        return false;
    for (int p = 0; p < kPartCount; ++p) {
        QRect hit = PartRect(option.rect, static_cast<Part>(p));
        if (p == kCheck)  // the whole height of its column, so it is easy to hit
            hit = QRect(option.rect.left(), option.rect.top(), 36, option.rect.height());
        if (!hit.contains(at))
            continue;
        if (release)
            emit partClicked(index.row(), static_cast<Part>(p), mouse->globalPosition().toPoint());
        return true;
    }
    return false;
}

}  // namespace tvk
