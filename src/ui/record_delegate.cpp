#include "ui/record_delegate.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include "ui/list_entry_frame.h"
#include "ui/record_model.h"
#include "ui/skin_images.h"

namespace tvk {
namespace {

constexpr int kButtonSide = 28;
constexpr int kHeadSide = 44;
// Left edges of the buttons, in Button order after the check box, in an entry of the drawn
// width; in a wider or narrower list the buttons keep their distance to the right edge.
constexpr int kDrawnWidth = 647;
constexpr int kButtonX[] = {456, 488, 520, 552, 584, 616};

// The name column and the column of type, time and location share what the buttons leave.
struct Columns {
    QRect name, phone, typeIcon, time, location;
};
Columns ColumnsOf(const QRect& r) {
    const int buttons = r.left() + kButtonX[0] + (r.width() - kDrawnWidth);
    const int nameWidth = std::max(96, 180 + (r.width() - kDrawnWidth) / 2);
    const int middle = r.left() + 96 + nameWidth + 8;
    const int middleWidth = std::max(40, buttons - 8 - middle);
    return {QRect(r.left() + 96, r.top() + 10, nameWidth, 22),
            QRect(r.left() + 96, r.top() + 34, nameWidth, 20), QRect(middle, r.top() + 13, 18, 18),
            QRect(middle + 24, r.top() + 10, middleWidth - 24, 22),
            QRect(middle, r.top() + 34, middleWidth, 20)};
}

// What each button of an entry does, for its tooltip.
QString ButtonTip(RecordDelegate::Button button, const QModelIndex& index) {
    switch (button) {
        case RecordDelegate::kCheck:
            return QStringLiteral("选择");
        case RecordDelegate::kNote:
            return QStringLiteral("笔记");
        case RecordDelegate::kPlay:
            return index.data(RecordListModel::kPlayImageRole).toString() ==
                           QStringLiteral("button_rec_stop.png")
                       ? QStringLiteral("停止播放")
                       : QStringLiteral("播放录音");
        case RecordDelegate::kCallTel:
            return QStringLiteral("固话拨打");
        case RecordDelegate::kCallMobile:
            return QStringLiteral("手机拨打");
        case RecordDelegate::kSms:
            return QStringLiteral("发短信");
        case RecordDelegate::kAddContact:
            return QStringLiteral("添加联系人");
        case RecordDelegate::kButtonCount:
            break;
    }
    return {};
}

const char* const kFixedImages[] = {"button_call_tel_nomal.png", "button_call_mobile_nomal.png",
                                    "recordBtnSmsNomal.png", "recordBtnAddNomal.png"};

}  // namespace

QRect RecordDelegate::ButtonRect(const QRect& item, Button button) {
    if (button == kCheck)
        return {item.left() + 15, item.top() + (item.height() - 14) / 2, 14, 14};
    return {item.left() + kButtonX[button - kNote] + (item.width() - kDrawnWidth),
            item.top() + (item.height() - kButtonSide) / 2, kButtonSide, kButtonSide};
}

QSize RecordDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const bool empty = index.data(RecordListModel::kEmptyRole).toBool();
    return {option.rect.width() > 0 ? option.rect.width() : kDrawnWidth, empty ? kEmptyHeight : kRowHeight};
}

QPixmap RecordDelegate::Picture(const QString& imageName, QSize size) {
    return SkinPixmap(imageName, size);
}

QPixmap RecordDelegate::Head(const QString& path, int side) {
    return HeadPixmap(path, side);
}

void RecordDelegate::PaintEmpty(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    const QRect r = option.rect;
    painter->drawPixmap(r.center().x() - 48, r.top() + 80,
                        Picture(QStringLiteral("item_empty.png"), {96, 96}));
    painter->setPen(QColor(0x99, 0x99, 0x99));
    painter->drawText(QRect(r.left(), r.top() + 190, r.width(), 30), Qt::AlignCenter,
                      index.data().toString());
}

void RecordDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    if (index.data(RecordListModel::kEmptyRole).toBool()) {
        PaintEmpty(painter, option, index);
        painter->restore();
        return;
    }
    const QRect r = option.rect;
    PaintEntryFrame(painter, option);

    const bool checked = index.data(RecordListModel::kCheckedRole).toBool();
    painter->drawPixmap(
        ButtonRect(r, kCheck),
        Picture(checked ? QStringLiteral("tabBtnCheck.png") : QStringLiteral("tabBtnUncheck.png"), {14, 14}));

    const QRect head(r.left() + 40, r.top() + (r.height() - kHeadSide) / 2, kHeadSide, kHeadSide);
    QPainterPath circle;
    circle.addEllipse(head);
    painter->save();
    painter->setClipPath(circle);
    painter->drawPixmap(head, Head(index.data(RecordListModel::kHeadRole).toString(), kHeadSide));
    painter->restore();

    const QString name = index.data(RecordListModel::kNameRole).toString();
    const QString phone = index.data(RecordListModel::kPhoneRole).toString();
    QFont bold = option.font;
    bold.setPixelSize(15);
    bold.setBold(true);
    QFont small = option.font;
    small.setPixelSize(12);
    const Columns c = ColumnsOf(r);
    auto elided = [painter](const QString& text, const QRect& box) {
        return painter->fontMetrics().elidedText(text, Qt::ElideRight, box.width());
    };
    painter->setFont(bold);
    painter->setPen(QColor(0x33, 0x33, 0x33));
    painter->drawText(c.name, Qt::AlignLeft | Qt::AlignVCenter,
                      elided(name.isEmpty() ? phone : name, c.name));
    painter->setFont(small);
    painter->setPen(QColor(0x80, 0x80, 0x80));
    painter->drawText(c.phone, Qt::AlignLeft | Qt::AlignVCenter,
                      name.isEmpty() ? QString() : elided(phone, c.phone));

    const QString typeIcon = index.data(RecordListModel::kTypeIconRole).toString();
    if (!typeIcon.isEmpty())
        painter->drawPixmap(c.typeIcon.topLeft(), Picture(typeIcon, {18, 18}));
    painter->drawText(c.time, Qt::AlignLeft | Qt::AlignVCenter,
                      elided(index.data(RecordListModel::kTimeRole).toString(), c.time));
    painter->drawText(c.location, Qt::AlignLeft | Qt::AlignVCenter,
                      elided(index.data(RecordListModel::kLocationRole).toString(), c.location));

    const QSize side(kButtonSide, kButtonSide);
    painter->drawPixmap(ButtonRect(r, kNote),
                        Picture(index.data(RecordListModel::kNoteImageRole).toString(), side));
    // A call without a recording has nothing to play: its button is drawn faded.
    painter->save();
    if (!index.data(RecordListModel::kHasRecordingRole).toBool())
        painter->setOpacity(0.3);
    painter->drawPixmap(ButtonRect(r, kPlay),
                        Picture(index.data(RecordListModel::kPlayImageRole).toString(), side));
    painter->restore();
    for (int b = kCallTel; b <= kAddContact; ++b) {
        painter->drawPixmap(ButtonRect(r, static_cast<Button>(b)),
                            Picture(QString::fromLatin1(kFixedImages[b - kCallTel]), side));
    }
    painter->restore();
}

bool RecordDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                               const QModelIndex& index) {
    if (event->type() != QEvent::ToolTip || index.data(RecordListModel::kEmptyRole).toBool())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    for (int b = 0; b < kButtonCount; ++b) {
        const QRect hit = ButtonRect(option.rect, static_cast<Button>(b));
        if (hit.contains(event->pos())) {
            QToolTip::showText(event->globalPos(), ButtonTip(static_cast<Button>(b), index), view->viewport(),
                               hit);
            return true;
        }
    }
    QToolTip::hideText();
    return true;
}

bool RecordDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) {
    const bool press =
        event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    const bool release = event->type() == QEvent::MouseButtonRelease;
    if ((!press && !release) || index.data(RecordListModel::kEmptyRole).toBool()) {
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    for (int b = 0; b < kButtonCount; ++b) {
        // The check box takes the whole height of its column, so it is easy to hit.
        QRect hit = ButtonRect(option.rect, static_cast<Button>(b));
        if (b == kCheck)
            hit = QRect(option.rect.left(), option.rect.top(), 36, option.rect.height());
        if (!hit.contains(mouse->position().toPoint()))
            continue;
        // The button acts when the mouse button is released over it.
        if (release)
            emit buttonClicked(index.row(), static_cast<Button>(b));
        return true;
    }
    return false;
}

}  // namespace tvk
