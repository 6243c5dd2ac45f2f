/*
 * Paints the entries of the call list and handles the mouse on them. Every part of an entry is
 * placed from its item rectangle: check box and buttons by PartRect, the text columns and status
 * box by ColumnsOf, which lays out `needs_`. ResetNeeds seeds `needs_` with the headings' needs
 * and Measure grows it over rows of the model, so painting, tooltips and clicks share one geometry
 * while `needs_` stays unchanged. helpEvent shows tooltips for the parts and for cut texts;
 * editorEvent turns left clicks on parts, and right clicks anywhere, into `partClicked`.
 */
#include "ui/temp_contact_delegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>

#include "ui/list_entry_frame.h"
#include "ui/skin_images.h"
#include "ui/temp_contact_model.h"

namespace tvk {
namespace {

constexpr int kButton = 28;

// The status label's code ("未接通"), the part before its mark.
QString CodeOf(const QString& label) {
    // The text before the first space; a label with no space is its own code, and an empty label
    // gives an empty code.
    return label.section(QLatin1Char(' '), 0, 0);
}

// The status label's room inside its box.
QRect StatusTextRect(const QRect& status, bool icon) {
    // The same margins that StatusBoxWidth adds, taken back off the box: margin and optional icon
    // at the left, arrow at the right.
    return status.adjusted(kStatusMargin + (icon ? kStatusIcon : 0), 0, -kStatusArrow, 0);
}

}  // namespace

TempContactDelegate::TempContactDelegate(QAbstractItemView* view) : QStyledItemDelegate(view), view_(view) {}

TempContactDelegate::~TempContactDelegate() = default;

QRect TempContactDelegate::PartRect(const QRect& item, Part part) const {
    // The top of a 28-pixel button centred in the entry's height.
    const int mid = item.top() + (item.height() - kButton) / 2;
    const int right = item.left() + item.width();
    switch (part) {
        case kCheck:
            // A 14-pixel square, 15 pixels in from the entry's left and centred in its height.
            return {item.left() + 15, item.top() + (item.height() - 14) / 2, 14, 14};
        case kStatus:
            return ColumnsOf(item).status;
        case kCallTel:
            // The buttons start 108, 74 and 40 pixels before the right edge: 34 pixels apart, the
            // last ending 12 pixels inside it.
            return {right - kEntryButtons, mid, kButton, kButton};
        case kCallMobile:
            return {right - 74, mid, kButton, kButton};
        case kSms:
            return {right - 40, mid, kButton, kButton};
        case kPartCount:
            break;
    }
    // kPartCount is no part and gets an empty rectangle.
    return {};
}

QFont TempContactDelegate::EntryFont(const QWidget* view) {
    QFont font = view ? view->font() : QApplication::font();
    // A fixed 13-pixel size over the view's family; Measure, paint and helpEvent all take this
    // font, so measured widths match drawn ones.
    font.setPixelSize(13);
    return font;
}

TempContactDelegate::Columns TempContactDelegate::ColumnsOf(const QRect& item) const {
    return LayOutTempColumns(item, needs_);
}

void TempContactDelegate::ResetNeeds(const TempTextNeeds& headings) {
    needs_ = headings;
    // The character-width cache is rebuilt on the next Measure with the font as it is then.
    widths_.reset();  // the list's font may have changed since
}

// Returns whether any column's need grew, so that the caller can tell the columns changed.
bool TempContactDelegate::Measure(int first, int last) {
    const QAbstractItemModel* model = view_->model();
    if (!model)
        return false;
    if (!widths_)
        widths_ = std::make_unique<CharWidths>(EntryFont(view_));
    // One pixel more than the measured advance for each text.
    auto width = [&](const QString& text) { return widths_->Of(text) + 1; };
    bool grew = false;
    // `first` is clamped to 0 and `last` to the model's last row; when `first` is past `last`, no
    // row is read and the result is false.
    for (int row = std::max(0, first); row <= last && row < model->rowCount(); ++row) {
        const QModelIndex at = model->index(row, 0);
        const int number = width(at.data(TempContactModel::kRowRole).toString());
        // The row number is never cut, so its least and whole need are the same.
        grew |= needs_.row.Want(number, number);
        // Names and remarks may be cut in a narrow list; numbers never.
        grew |= needs_.name.Want(0, width(at.data(TempContactModel::kNameRole).toString()));
        const int digits = width(at.data(TempContactModel::kNumberRole).toString());
        grew |= needs_.number.Want(digits, digits);
        grew |= needs_.remark.Want(0, width(at.data(TempContactModel::kRemarkRole).toString()));
        // The status's code stays whole; its mark may be cut.
        const QString label = at.data(TempContactModel::kLabelRole).toString();
        const bool icon = !at.data(TempContactModel::kIconRole).toString().isEmpty();
        // The least is a box holding just the code; the whole is a box holding the full label,
        // both with the icon's room if the row has one.
        grew |= needs_.status.Want(StatusBoxWidth(width(CodeOf(label)), icon),
                                   StatusBoxWidth(width(label), icon));
    }
    return grew;
}

QSize TempContactDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // An entry is as wide as the list shows it (the list lays its entries out again on a resize).
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    // Before the view is shown its viewport may be zero wide; kDrawnWidth is used then, and also
    // when there is no view.
    const int width = view && view->viewport()->width() > 0 ? view->viewport()->width() : kDrawnWidth;
    return {width, kRowHeight};
}

void TempContactDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    // The painter's state is saved and restored at the end, so fonts, pens and brushes set here
    // don't reach the next entry.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect;
    PaintEntryFrame(painter, option);

    const bool ticked = index.data(TempContactModel::kTickedRole).toBool();
    painter->drawPixmap(PartRect(r, kCheck), SkinPixmap(ticked ? QStringLiteral("tabBtnCheck.png")
                                                               : QStringLiteral("tabBtnUncheck.png"),
                                                        {14, 14}));
    painter->setFont(EntryFont(view_));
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
    const QRect status = c.status;
    painter->setPen(QColor(0xC8, 0xD6, 0xE5));
    painter->setBrush(Qt::NoBrush);
    // Inset by half a pixel so the one-pixel antialiased frame falls on pixel centres and stays
    // sharp.
    painter->drawRoundedRect(QRectF(status).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    // Its arrow stands 11 pixels inside the right edge, its tip just below the middle.
    const QPoint tip(status.right() - 11, status.center().y() + 3);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(0x80, 0x80, 0x80));
    // A downward triangle 10 pixels wide and 5 high, pointing to `tip`.
    painter->drawPolygon(QPolygon({tip + QPoint(-5, -5), tip + QPoint(5, -5), tip}));
    const QString icon = index.data(TempContactModel::kIconRole).toString();
    if (!icon.isEmpty())
        painter->drawPixmap(status.left() + kStatusMargin, r.top() + (r.height() - 18) / 2,
                            SkinPixmap(icon, {18, 18}));
    const QRect label = StatusTextRect(status, !icon.isEmpty());
    // The label box spans the entry's whole height, so the label is centred on the same line as
    // the other texts.
    text(QRect(label.left(), r.top(), label.width(), r.height()),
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
    // Only tooltip events are handled here; other help events go to the base class.
    if (event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QFontMetrics metrics(EntryFont(view_));
    // Indexed by Part, so its five entries follow the order of the enum from kCheck to kSms.
    static const char16_t* const kTips[] = {u"选择", u"标记状态", u"固话拨打", u"手机拨打", u"发短信"};
    for (int p = 0; p < kPartCount; ++p) {
        // Here the check box's area is its drawn 14-pixel square, not the wider strip that takes
        // clicks.
        const QRect hit = PartRect(option.rect, static_cast<Part>(p));
        if (!hit.contains(event->pos()))
            continue;
        QString tip = QString::fromUtf16(kTips[p]);
        if (p == kStatus) {
            // A label cut to fit its box shows whole above what the box does.
            const QString label = index.data(TempContactModel::kLabelRole).toString();
            const bool icon = !index.data(TempContactModel::kIconRole).toString().isEmpty();
            if (metrics.horizontalAdvance(label) > StatusTextRect(hit, icon).width())
                tip = label + QLatin1Char('\n') + tip;
        }
        // With `hit` as the tooltip's rectangle, Qt hides the tip once the mouse leaves that part.
        QToolTip::showText(event->globalPos(), tip, view->viewport(), hit);
        return true;
    }
    // A text cut to fit its column shows whole in the tooltip, and so does a long name that the
    // list shows by its first characters.
    const Columns c = ColumnsOf(option.rect);
    auto cut = [&](const QString& text, const QRect& box) {
        return metrics.horizontalAdvance(text) > box.width();
    };
    const QString name = index.data(TempContactModel::kNameRole).toString();
    const QString wholeName = index.data(TempContactModel::kWholeNameRole).toString();
    const QString number = index.data(TempContactModel::kNumberRole).toString();
    const QString remark = index.data(TempContactModel::kRemarkRole).toString();
    struct Shown {
        QRect box;
        QString whole;
        bool cut;
    };
    // The name also counts as cut when the model shows fewer characters than the whole name, even
    // if those fit their column.
    const Shown texts[] = {{c.name, wholeName, cut(name, c.name) || name != wholeName},
                           {c.number, number, cut(number, c.number)},
                           {c.remark, remark, cut(remark, c.remark)}};
    for (const Shown& text : texts) {
        if (text.cut && text.box.contains(event->pos())) {
            QToolTip::showText(event->globalPos(), text.whole, view->viewport(), text.box);
            return true;
        }
    }
    // Over nothing cut, any tip still showing is hidden; returning true keeps the base class from
    // showing its own.
    QToolTip::hideText();
    return true;
}

bool TempContactDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                      const QStyleOptionViewItem& option, const QModelIndex& index) {
    // A double click is taken as a press, so it is consumed on a part just as a first press is.
    const bool press =
        event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    const bool release = event->type() == QEvent::MouseButtonRelease;
    if (!press && !release)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint at = mouse->position().toPoint();
    // The right button anywhere on the entry opens its status menu too.
    if (mouse->button() == Qt::RightButton) {
        // Acts only on release; the press is still consumed so the view does nothing with it.
        if (release)
            emit partClicked(index.row(), kStatus, mouse->globalPosition().toPoint());
        return true;
    }
    // Other buttons are left to the view.
    if (mouse->button() != Qt::LeftButton)
        return false;
    for (int p = 0; p < kPartCount; ++p) {
        QRect hit = PartRect(option.rect, static_cast<Part>(p));
        // The check box takes clicks over a strip 36 pixels wide and the entry's full height.
        if (p == kCheck)  // the whole height of its column, so it is easy to hit
            hit = QRect(option.rect.left(), option.rect.top(), 36, option.rect.height());
        if (!hit.contains(at))
            continue;
        // As with the right button, only the release emits; the press is consumed.
        if (release)
            emit partClicked(index.row(), static_cast<Part>(p), mouse->globalPosition().toPoint());
        return true;
    }
    // A left click outside every part is left to the view.
    return false;
}

}  // namespace tvk
