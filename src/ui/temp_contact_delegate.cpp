#include "ui/temp_contact_delegate.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmapCache>

#include "ui/skin_images.h"
#include "ui/temp_contact_model.h"

namespace tvk {
namespace {

constexpr int kButton = 28;

QPixmap Picture(const QString& imageName, QSize size) {
    const QString key = QStringLiteral("tvk:%1:%2x%3").arg(imageName).arg(size.width()).arg(size.height());
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = SkinIcon(imageName).pixmap(size);
        QPixmapCache::insert(key, pixmap);
    }
    return pixmap;
}

}  // namespace

QRect TempContactDelegate::PartRect(const QRect& item, Part part) {
    const int mid = item.top() + (item.height() - kButton) / 2;
    switch (part) {
        case kCheck:
            return {item.left() + 15, item.top() + (item.height() - 14) / 2, 14, 14};
        case kStatus:
            return {item.left() + 432, item.top() + 8, 112, item.height() - 16};
        case kCallTel:
            return {item.left() + 548, mid, kButton, kButton};
        case kCallMobile:
            return {item.left() + 582, mid, kButton, kButton};
        case kSms:
            return {item.left() + 616, mid, kButton, kButton};
        case kPartCount:
            break;
    }
    return {};
}

QSize TempContactDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {option.rect.width() > 0 ? option.rect.width() : 647, kRowHeight};
}

void TempContactDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect;
    if (option.state & QStyle::State_MouseOver)
        painter->fillRect(r, QColor(0xF1, 0xF1, 0xF1));
    painter->setPen(QColor(0xEE, 0xEE, 0xEE));
    painter->drawLine(r.bottomLeft(), r.bottomRight());

    const bool ticked = index.data(TempContactModel::kTickedRole).toBool();
    painter->drawPixmap(
        PartRect(r, kCheck),
        Picture(ticked ? QStringLiteral("tabBtnCheck.png") : QStringLiteral("tabBtnUncheck.png"), {14, 14}));
    QFont font = option.font;
    font.setPixelSize(13);
    painter->setFont(font);
    auto text = [&](int x, int width, const QString& s, const QColor& colour) {
        painter->setPen(colour);
        const QRect box(r.left() + x, r.top(), width, r.height());
        painter->drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
                          painter->fontMetrics().elidedText(s, Qt::ElideRight, width));
    };
    const QColor grey(0x80, 0x80, 0x80), dark(0x33, 0x33, 0x33);
    text(40, 70, index.data(TempContactModel::kRowRole).toString(), grey);
    text(112, 118, index.data(TempContactModel::kNameRole).toString(), dark);
    text(234, 100, index.data(TempContactModel::kNumberRole).toString(), dark);
    text(340, 88, index.data(TempContactModel::kRemarkRole).toString(), grey);

    const QRect status = PartRect(r, kStatus);
    int labelX = status.left() - r.left();
    const QString icon = index.data(TempContactModel::kIconRole).toString();
    if (!icon.isEmpty()) {
        painter->drawPixmap(status.left(), r.top() + (r.height() - 18) / 2, Picture(icon, {18, 18}));
        labelX += 22;
    }
    text(labelX, status.right() - r.left() - labelX, index.data(TempContactModel::kLabelRole).toString(),
         index.data(TempContactModel::kColourRole).value<QColor>());

    const QSize side(kButton, kButton);
    painter->drawPixmap(PartRect(r, kCallTel), Picture(QStringLiteral("button_call_tel_nomal.png"), side));
    painter->drawPixmap(PartRect(r, kCallMobile),
                        Picture(QStringLiteral("button_call_mobile_nomal.png"), side));
    painter->drawPixmap(PartRect(r, kSms), Picture(QStringLiteral("recordBtnSmsNomal.png"), side));
    painter->restore();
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
