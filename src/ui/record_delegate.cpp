/*
 * Paints each call-log entry of a list view and turns mouse and tooltip events over it into button
 * clicks and tooltips. No layout is stored: ButtonRect and ColumnsOf derive every rectangle from
 * the item's rect on each call, so paint, helpEvent and editorEvent agree on positions as long as
 * all three use these functions. All content comes from RecordListModel roles. An entry whose
 * kEmptyRole is true is the list's placeholder and gets only an image and a text, with no buttons
 * and no tooltips.
 */
#include "ui/record_delegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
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
// The buttons are 32 apart, 4 more than kButtonSide; in a 747-wide entry every x grows by 100, so
// kNote starts at left+556 and the last button ends at left+744.
constexpr int kButtonX[] = {456, 488, 520, 552, 584, 616};

// The name column and the column of type, time and location share what the buttons leave.
struct Columns {
    QRect name, phone, typeIcon, time, location;
};
QFont NameFont(const QFont& base) {
    QFont bold = base;
    bold.setPixelSize(15);
    bold.setBold(true);
    return bold;
}
QFont SmallFont(const QFont& base) {
    QFont small = base;
    small.setPixelSize(12);
    return small;
}
// The width a whole call time takes in the entry's small font ("2026/12/13 11:08:20").
int TimeWidth(const QFont& base) {
    // Measured on a sample of all zeros plus 2 pixels of slack, with the same small font that
    // draws the time.
    return QFontMetrics(SmallFont(base)).horizontalAdvance(QStringLiteral("0000/00/00 00:00:00")) + 2;
}
// The width of a mobile number in the small font: the name column never gets narrower.
int PhoneWidth() {
    // Unlike TimeWidth, this measures with the application font rather than the entry's option
    // font.
    QFont small = QApplication::font();
    small.setPixelSize(12);
    return QFontMetrics(small).horizontalAdvance(QStringLiteral("00000000000")) + 2;
}
// In a narrow list the name column gives way first (down to a whole mobile number), so the
// call's time keeps its day and minute.
Columns ColumnsOf(const QRect& r, int timeWidth) {
    // buttons is the left edge of the kNote button, shifted with the right edge exactly as
    // ButtonRect shifts it.
    const int buttons = r.left() + kButtonX[0] + (r.width() - kDrawnWidth);
    // The name column gets half of any width beyond 647 added to 180, never less than 96.
    int nameWidth = std::max(96, 180 + (r.width() - kDrawnWidth) / 2);
    const int middleNeed = 24 + timeWidth;
    // For width 647 and timeWidth 120: buttons is 456 and nameWidth 180, so the middle column has
    // 456-8-284 = 164 against 144 needed, and missing is -20. At width 547: buttons 356, nameWidth
    // 130, room 114, missing 30, so nameWidth becomes 100 unless PhoneWidth() is larger.
    const int missing = middleNeed - (buttons - 8 - (r.left() + 96 + nameWidth + 8));
    if (missing > 0)
        nameWidth = std::max(PhoneWidth(), nameWidth - missing);
    // The 96 pixels before the name column hold the check box and the round head.
    const int middle = r.left() + 96 + nameWidth + 8;
    // The middle column never gets narrower than 40, even when that makes it overlap the buttons.
    const int middleWidth = std::max(40, buttons - 8 - middle);
    // The time shares the first row with the 18-pixel type icon and starts 24 pixels after it; the
    // location takes the whole middle width on the second row.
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
            // The stop image means a recording is playing, so the tip offers to stop it instead of
            // to play.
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
        // kButtonCount is no button and gets an empty tip.
        case RecordDelegate::kButtonCount:
            break;
    }
    return {};
}

// Indexed by b - kCallTel, so the order must follow the Button values from kCallTel to
// kAddContact.
const char* const kFixedImages[] = {"button_call_tel_nomal.png", "button_call_mobile_nomal.png",
                                    "recordBtnSmsNomal.png", "recordBtnAddNomal.png"};

}  // namespace

// The check box is a fixed 14-pixel square near the left edge; the other buttons index kButtonX by
// button - kNote, which relies on kNote following kCheck in the order of kButtonX.
QRect RecordDelegate::ButtonRect(const QRect& item, Button button) {
    if (button == kCheck)
        return {item.left() + 15, item.top() + (item.height() - 14) / 2, 14, 14};
    return {item.left() + kButtonX[button - kNote] + (item.width() - kDrawnWidth),
            item.top() + (item.height() - kButtonSide) / 2, kButtonSide, kButtonSide};
}

QSize RecordDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const bool empty = index.data(RecordListModel::kEmptyRole).toBool();
    // Before the view has laid the item out, its rect width is 0, and kDrawnWidth is used instead.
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
    // A 96-pixel image is centred horizontally, with the placeholder's display text under it.
    painter->drawPixmap(r.center().x() - 48, r.top() + 80,
                        Picture(QStringLiteral("item_empty.png"), {96, 96}));
    painter->setPen(QColor(0x99, 0x99, 0x99));
    painter->drawText(QRect(r.left(), r.top() + 190, r.width(), 30), Qt::AlignCenter,
                      index.data().toString());
}

void RecordDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
    // Every path ends in the matching restore, the early return for the placeholder included.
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
    // A second save confines the circular clip to the head, so later drawing is not clipped.
    painter->save();
    painter->setClipPath(circle);
    painter->drawPixmap(head, Head(index.data(RecordListModel::kHeadRole).toString(), kHeadSide));
    painter->restore();

    const QString name = index.data(RecordListModel::kNameRole).toString();
    const QString phone = index.data(RecordListModel::kPhoneRole).toString();
    const QFont bold = NameFont(option.font), small = SmallFont(option.font);
    const Columns c = ColumnsOf(r, TimeWidth(option.font));
    // Elision uses the painter's current font, so each text must be elided after setFont for that
    // text.
    auto elided = [painter](const QString& text, const QRect& box) {
        return painter->fontMetrics().elidedText(text, Qt::ElideRight, box.width());
    };
    painter->setFont(bold);
    painter->setPen(QColor(0x33, 0x33, 0x33));
    // Without a name, the number takes the bold first row and the second row stays empty.
    painter->drawText(c.name, Qt::AlignLeft | Qt::AlignVCenter,
                      elided(name.isEmpty() ? phone : name, c.name));
    painter->setFont(small);
    painter->setPen(QColor(0x80, 0x80, 0x80));
    painter->drawText(c.phone, Qt::AlignLeft | Qt::AlignVCenter,
                      name.isEmpty() ? QString() : elided(phone, c.phone));

    const QString typeIcon = index.data(RecordListModel::kTypeIconRole).toString();
    if (!typeIcon.isEmpty())
        painter->drawPixmap(c.typeIcon.topLeft(), Picture(typeIcon, {18, 18}));
    painter->drawText(
        c.time, Qt::AlignLeft | Qt::AlignVCenter,
        ShownTime(index.data(RecordListModel::kTimeRole).toString(), c.time.width(), option.font));
    // A call from a blocked number says so before its location, in red.
    const QString blocked = index.data(RecordListModel::kBlockedRole).toString();
    const QString location = index.data(RecordListModel::kLocationRole).toString();
    // The red pen stays set for the location as well, the last text drawn; the pixmaps after it do
    // not use the pen.
    if (!blocked.isEmpty())
        painter->setPen(QColor(0xD9, 0x30, 0x26));
    painter->drawText(
        c.location, Qt::AlignLeft | Qt::AlignVCenter,
        elided(blocked.isEmpty() ? location : blocked + QStringLiteral(" ") + location, c.location));

    const QSize side(kButtonSide, kButtonSide);
    painter->drawPixmap(ButtonRect(r, kNote),
                        Picture(index.data(RecordListModel::kNoteImageRole).toString(), side));
    // A call without a recording has nothing to play: its button is drawn faded.
    painter->save();
    // save and restore keep the 0.3 opacity to the play button alone.
    if (!index.data(RecordListModel::kHasRecordingRole).toBool())
        painter->setOpacity(0.3);
    painter->drawPixmap(ButtonRect(r, kPlay),
                        Picture(index.data(RecordListModel::kPlayImageRole).toString(), side));
    painter->restore();
    // Relies on kCallTel through kAddContact being consecutive Button values.
    for (int b = kCallTel; b <= kAddContact; ++b) {
        painter->drawPixmap(ButtonRect(r, static_cast<Button>(b)),
                            Picture(QString::fromLatin1(kFixedImages[b - kCallTel]), side));
    }
    painter->restore();
}

QRect RecordDelegate::TimeRect(const QRect& item, const QFont& font) {
    // Gives callers the same time column that paint draws in.
    return ColumnsOf(item, TimeWidth(font)).time;
}

QString RecordDelegate::ShownTime(const QString& time, int width, const QFont& font) {
    // "2026/12/13 11:08:20", else "12/13 11:08:20", else "12/13 11:08": a date is shortened
    // from its ends, never cut in its middle.
    const QFontMetrics metrics(SmallFont(font));
    QString shown = time;
    if (metrics.horizontalAdvance(shown) <= width)
        return shown;
    // Built once and shared across calls. A time without seconds makes the second and third tries
    // the same text, and a time not in this form is only elided.
    static const QRegularExpression kFull(
        QStringLiteral("^\\d{4}[/-](\\d\\d[/-]\\d\\d \\d\\d:\\d\\d)(:\\d\\d)?$"));
    const QRegularExpressionMatch m = kFull.match(time);
    if (m.hasMatch()) {
        shown = m.captured(1) + m.captured(2);
        if (metrics.horizontalAdvance(shown) <= width)
            return shown;
        shown = m.captured(1);
    }
    return metrics.elidedText(shown, Qt::ElideRight, width);
}

bool RecordDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                               const QModelIndex& index) {
    // Placeholder entries and events other than tooltips go to the default handling.
    if (event->type() != QEvent::ToolTip || index.data(RecordListModel::kEmptyRole).toBool())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    // Buttons are tested first, the check box by its 14-pixel square here, not by the wider area
    // editorEvent accepts; the tooltip is bound to the hit rect, so it goes away once the pointer
    // leaves it.
    for (int b = 0; b < kButtonCount; ++b) {
        const QRect hit = ButtonRect(option.rect, static_cast<Button>(b));
        if (hit.contains(event->pos())) {
            QToolTip::showText(event->globalPos(), ButtonTip(static_cast<Button>(b), index), view->viewport(),
                               hit);
            return true;
        }
    }
    // A text cut to fit its column shows whole in the tooltip.
    const Columns c = ColumnsOf(option.rect, TimeWidth(option.font));
    const QString name = index.data(RecordListModel::kNameRole).toString();
    const QString phone = index.data(RecordListModel::kPhoneRole).toString();
    const struct {
        QRect box;
        QString text;
        QFont font;
    } texts[] = {{c.name, name.isEmpty() ? phone : name, NameFont(option.font)},
                 {c.phone, name.isEmpty() ? QString() : phone, SmallFont(option.font)},
                 {c.time, index.data(RecordListModel::kTimeRole).toString(), SmallFont(option.font)},
                 {c.location, index.data(RecordListModel::kLocationRole).toString(), SmallFont(option.font)}};
    // A tooltip is shown only when the pointer is over a column whose whole text, measured in the
    // font it is drawn in, is wider than that column.
    for (const auto& t : texts) {
        if (t.box.contains(event->pos()) && QFontMetrics(t.font).horizontalAdvance(t.text) > t.box.width()) {
            QToolTip::showText(event->globalPos(), t.text, view->viewport(), t.box);
            return true;
        }
    }
    // Returning true after hiding keeps the view from showing a tooltip of its own.
    QToolTip::hideText();
    return true;
}

bool RecordDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) {
    const bool press =
        event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    const bool release = event->type() == QEvent::MouseButtonRelease;
    // Only mouse presses, double clicks and releases on real entries are handled here.
    if ((!press && !release) || index.data(RecordListModel::kEmptyRole).toBool()) {
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }
    auto* mouse = static_cast<QMouseEvent*>(event);
    // Returning false leaves other mouse buttons to the view.
    if (mouse->button() != Qt::LeftButton)
        return false;
    for (int b = 0; b < kButtonCount; ++b) {
        // The check box takes the whole height of its column, so it is easy to hit.
        QRect hit = ButtonRect(option.rect, static_cast<Button>(b));
        // The check box accepts the first 36 pixels across the whole row height.
        if (b == kCheck)
            hit = QRect(option.rect.left(), option.rect.top(), 36, option.rect.height());
        if (!hit.contains(mouse->position().toPoint()))
            continue;
        // The button acts when the mouse button is released over it.
        if (release)
            emit buttonClicked(index.row(), static_cast<Button>(b));
        // A press over a button is consumed without a signal, so only the release emits
        // buttonClicked.
        return true;
    }
    // Outside every button the view keeps its normal selection handling.
    return false;
}

}  // namespace tvk
