#include "ui/record_delegate.h"

#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>

#include "ui/record_model.h"
#include "ui/skin_images.h"

namespace tvk {
namespace {

constexpr int kButtonSide = 28;
constexpr int kHeadSide = 44;
// Left edges of the buttons, in Button order after the check box.
constexpr int kButtonX[] = {456, 488, 520, 552, 584, 616};

const char* const kFixedImages[] = {"button_call_tel_nomal.png", "button_call_mobile_nomal.png",
                                    "recordBtnSmsNomal.png", "recordBtnAddNomal.png"};

}  // namespace

QRect RecordDelegate::ButtonRect(const QRect& item, Button button) {
    if (button == kCheck)
        return {item.left() + 15, item.top() + (item.height() - 14) / 2, 14, 14};
    return {item.left() + kButtonX[button - kNote], item.top() + (item.height() - kButtonSide) / 2,
            kButtonSide, kButtonSide};
}

QSize RecordDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const bool empty = index.data(RecordListModel::kEmptyRole).toBool();
    return {option.rect.width() > 0 ? option.rect.width() : 647, empty ? kEmptyHeight : kRowHeight};
}

QPixmap RecordDelegate::Picture(const QString& imageName, QSize size) {
    const QString key = QStringLiteral("tvk:%1:%2x%3").arg(imageName).arg(size.width()).arg(size.height());
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = SkinIcon(imageName).pixmap(size);
        QPixmapCache::insert(key, pixmap);
    }
    return pixmap;
}

QPixmap RecordDelegate::Head(const QString& path, int side) {
    // A contact's own picture when its file is there, else the default head.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return Picture(QStringLiteral("bgHeadDefaulte2.png"), {side, side});
    const QString key = QStringLiteral("tvk:head:") + path;
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = QPixmap(path).scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        QPixmapCache::insert(key, pixmap);
    }
    return pixmap;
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
    // The hot entry's background.
    if (option.state & QStyle::State_MouseOver)
        painter->fillRect(r, QColor(0xF1, 0xF1, 0xF1));
    painter->setPen(QColor(0xEE, 0xEE, 0xEE));
    painter->drawLine(r.bottomLeft(), r.bottomRight());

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
    painter->setFont(bold);
    painter->setPen(QColor(0x33, 0x33, 0x33));
    const QRect line1(r.left() + 96, r.top() + 10, 180, 22), line2(r.left() + 96, r.top() + 34, 180, 20);
    painter->drawText(
        line1, Qt::AlignLeft | Qt::AlignVCenter,
        painter->fontMetrics().elidedText(name.isEmpty() ? phone : name, Qt::ElideRight, line1.width()));
    painter->setFont(small);
    painter->setPen(QColor(0x80, 0x80, 0x80));
    painter->drawText(line2, Qt::AlignLeft | Qt::AlignVCenter, name.isEmpty() ? QString() : phone);

    const QString typeIcon = index.data(RecordListModel::kTypeIconRole).toString();
    if (!typeIcon.isEmpty())
        painter->drawPixmap(r.left() + 284, r.top() + 13, Picture(typeIcon, {18, 18}));
    painter->drawText(QRect(r.left() + 308, r.top() + 10, 140, 22), Qt::AlignLeft | Qt::AlignVCenter,
                      index.data(RecordListModel::kTimeRole).toString());
    painter->drawText(QRect(r.left() + 284, r.top() + 34, 164, 20), Qt::AlignLeft | Qt::AlignVCenter,
                      painter->fontMetrics().elidedText(index.data(RecordListModel::kLocationRole).toString(),
                                                        Qt::ElideRight, 164));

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
