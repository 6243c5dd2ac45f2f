/*
 * Backs the entry lists with a model that stores only one check flag per row and asks its
 * describe_ and idOf_ callbacks for an entry's texts and id whenever a view queries them. Begin
 * resets the model and starts a new generation, Grow appends unchecked rows up to a count, and
 * Finish emits loaded; calls carrying an older generation are ignored. EntryDelegate paints each
 * row with fixed geometry and reports on mouse release which part was hit. MakeEntryList wires
 * check-part clicks to toggle the model's flag, MakeEmptyHint shows its label when a finished load
 * has no rows, and FillContainer stacks list and hint in one grid cell.
 */
#include "ui/entry_list.h"

#include <QGridLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include "ui/list_entry_frame.h"
#include "ui/skin_images.h"

namespace tvk {

// ---- EntryListModel ------------------------------------------------------------------------------

int EntryListModel::rowCount(const QModelIndex& parent) const {
    // The row count is the number of check flags; a flat list, so any valid parent has no
    // children.
    return parent.isValid() ? 0 : static_cast<int>(checked_.size());
}

QVariant EntryListModel::data(const QModelIndex& index, int role) const {
    // An index beyond the current rows, such as one kept from before a reset, gets an empty
    // variant.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == kCheckedRole)
        return checked_[static_cast<size_t>(index.row())] != 0;
    if (role == kIdRole)
        return idOf_(static_cast<size_t>(index.row()));
    // Every other role builds a whole EntryText through describe_, so each role a view asks for
    // costs one describe call.
    const EntryText t = Text(index.row());
    switch (role) {
        case Qt::DisplayRole:
        case kTitleRole:
            return t.title;
        case kHasHeadRole:
            return t.hasHead;
        case kHeadRole:
            return t.head;
        case kSubtitleRole:
            return t.subtitle;
        case kTimeRole:
            return t.time;
        case kDetailRole:
            return t.detail;
        case kActionImageRole:
            return t.actionImage;
        default:
            return {};
    }
}

int EntryListModel::Begin(Describe describe, IdOf idOf) {
    // The flags are cleared and both callbacks swapped inside the reset bracket, so views never
    // see old rows read through new callbacks.
    beginResetModel();
    checked_.clear();
    describe_ = std::move(describe);
    idOf_ = std::move(idOf);
    // Generations count up from 1 with each Begin; the caller keeps the returned one to pass to
    // Grow and Finish.
    ++generation_;
    endResetModel();
    loading_ = true;
    return generation_;
}

bool EntryListModel::Grow(int generation, size_t count) {
    // A stale generation or a count that is not larger does nothing; e.g. with 100 rows, Grow(g,
    // 600) inserts rows 100 to 599, all unchecked.
    if (generation != generation_ || count <= checked_.size())
        return false;
    beginInsertRows(QModelIndex(), static_cast<int>(checked_.size()), static_cast<int>(count) - 1);
    checked_.resize(count, 0);
    endInsertRows();
    return true;
}

void EntryListModel::Finish(int generation) {
    // A stale Finish neither clears loading_ nor emits loaded, so the current load stays marked as
    // loading.
    if (generation != generation_)
        return;
    loading_ = false;
    emit loaded(generation);
}

EntryText EntryListModel::Text(int row) const {
    // Before any Begin, or for a row out of range, the entry has empty texts.
    return describe_ && row >= 0 && row < rowCount() ? describe_(static_cast<size_t>(row)) : EntryText{};
}

bool EntryListModel::Checked(int row) const {
    return row >= 0 && row < rowCount() && checked_[static_cast<size_t>(row)] != 0;
}

void EntryListModel::SetChecked(int row, bool checked) {
    if (row < 0 || row >= rowCount())
        return;
    checked_[static_cast<size_t>(row)] = checked ? 1 : 0;
    // Only the check role of this one row is reported changed, so views repaint just that row.
    emit dataChanged(index(row), index(row), {kCheckedRole});
}

void EntryListModel::SetAllChecked(bool checked) {
    // On an empty list the early return avoids reporting a range that ends at row -1.
    if (checked_.empty())
        return;
    std::fill(checked_.begin(), checked_.end(), checked ? 1 : 0);
    emit dataChanged(index(0), index(rowCount() - 1), {kCheckedRole});
}

std::vector<int> EntryListModel::CheckedIds() const {
    std::vector<int> ids;
    // The ids come through idOf_ in row order, one per checked flag.
    for (size_t i = 0; i < checked_.size(); ++i) {
        if (checked_[i])
            ids.push_back(idOf_(i));
    }
    return ids;
}

// ---- EntryDelegate -------------------------------------------------------------------------------

namespace {

// Sides in pixels of the round head picture and the square action button.
constexpr int kHeadSide = 44;
constexpr int kActionSide = 28;

}  // namespace

QRect EntryDelegate::PartRect(const QRect& item, Part part) {
    switch (part) {
        case kCheck:
            // The 14 by 14 check box sits 15 px from the left, centred vertically: for a row at
            // (0,0), 647 wide and 64 high, it is (15,25).
            return {item.left() + 15, item.top() + (item.height() - 14) / 2, 14, 14};
        case kAction:
            // The action button ends 20 px before the right edge; in that same row its left is 646
            // - 20 - 28 = 598 and its top 18.
            return {item.right() - 20 - kActionSide, item.top() + (item.height() - kActionSide) / 2,
                    kActionSide, kActionSide};
        case kBody:
            break;
    }
    // The body is what lies between the check column (40 px) and the action column (56 px).
    return item.adjusted(40, 0, -56, 0);
}

QSize EntryDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // Before the view has given a width the hint uses 647; the height is always kRowHeight,
    // matching the view's uniform item sizes.
    return {option.rect.width() > 0 ? option.rect.width() : 647, kRowHeight};
}

void EntryDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
    // The outer save and restore keep fonts, pens and render hints from leaking into the next row
    // painted.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect r = option.rect;
    PaintEntryFrame(painter, option);

    const bool checked = index.data(EntryListModel::kCheckedRole).toBool();
    painter->drawPixmap(PartRect(r, kCheck), SkinPixmap(checked ? QStringLiteral("tabBtnCheck.png")
                                                                : QStringLiteral("tabBtnUncheck.png"),
                                                        {14, 14}));
    // Text starts 40 px in, after the check column; a head picture pushes it 44 + 12 px further.
    int textLeft = r.left() + 40;
    if (index.data(EntryListModel::kHasHeadRole).toBool()) {
        const QString head = index.data(EntryListModel::kHeadRole).toString();
        const QRect at(textLeft, r.top() + (r.height() - kHeadSide) / 2, kHeadSide, kHeadSide);
        QPainterPath circle;
        circle.addEllipse(at);
        // The inner save and restore drop the circular clip right after the picture.
        painter->save();
        painter->setClipPath(circle);
        painter->drawPixmap(at, HeadPixmap(head, kHeadSide));
        painter->restore();
        textLeft += kHeadSide + 12;
    }
    const int actionLeft = PartRect(r, kAction).left();
    const int timeWidth = 190;
    QFont bold = option.font;
    bold.setPixelSize(15);
    bold.setBold(true);
    QFont small = option.font;
    small.setPixelSize(12);

    // First line: the title, the subtitle after it, the time at the right.
    const QString title = index.data(EntryListModel::kTitleRole).toString();
    const QString subtitle = index.data(EntryListModel::kSubtitleRole).toString();
    // For the example row without a head, line1 runs from 40 to 598 - 190 - 8, 360 px wide; the
    // title may take at most 240 of them.
    const QRect line1(textLeft, r.top() + 10, actionLeft - textLeft - timeWidth - 8, 22);
    painter->setFont(bold);
    painter->setPen(QColor(0x33, 0x33, 0x33));
    const QString shownTitle =
        painter->fontMetrics().elidedText(title, Qt::ElideRight, line1.width() * 2 / 3);
    painter->drawText(line1, Qt::AlignLeft | Qt::AlignVCenter, shownTitle);
    // The subtitle starts 8 px after the width of the title as actually drawn, elided or not, and
    // takes the rest of line1.
    const int titleWidth = painter->fontMetrics().horizontalAdvance(shownTitle);
    painter->setFont(small);
    painter->setPen(QColor(0x80, 0x80, 0x80));
    const QRect sub(line1.left() + titleWidth + 8, line1.top(), line1.width() - titleWidth - 8,
                    line1.height());
    painter->drawText(sub, Qt::AlignLeft | Qt::AlignVCenter,
                      painter->fontMetrics().elidedText(subtitle, Qt::ElideRight, sub.width()));
    // The time is right-aligned in a 190 px box ending 8 px before the action button, in the small
    // grey font set above.
    painter->drawText(QRect(actionLeft - timeWidth - 8, r.top() + 10, timeWidth, 22),
                      Qt::AlignRight | Qt::AlignVCenter, index.data(EntryListModel::kTimeRole).toString());

    // Second line: the text, on one line.
    QString detail = index.data(EntryListModel::kDetailRole).toString();
    // Line breaks become spaces so the detail stays one line before it is elided to the available
    // width.
    detail.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QRect line2(textLeft, r.top() + 34, actionLeft - textLeft - 8, 20);
    painter->drawText(line2, Qt::AlignLeft | Qt::AlignVCenter,
                      painter->fontMetrics().elidedText(detail, Qt::ElideRight, line2.width()));

    const QString action = index.data(EntryListModel::kActionImageRole).toString();
    // An entry with an empty action image has no button drawn, though a click there still reports
    // kAction.
    if (!action.isEmpty())
        painter->drawPixmap(PartRect(r, kAction), SkinPixmap(action, {kActionSide, kActionSide}));
    painter->restore();
}

bool EntryDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                const QModelIndex& index) {
    // Presses and double clicks are swallowed without signalling; only a release emits clicked.
    const bool press =
        event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    const bool release = event->type() == QEvent::MouseButtonRelease;
    if (!press && !release)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    auto* mouse = static_cast<QMouseEvent*>(event);
    // Other mouse buttons are left to the view.
    if (mouse->button() != Qt::LeftButton)
        return false;
    const QPoint at = mouse->position().toPoint();
    // The check box takes the whole height of its column, so it is easy to hit.
    Part part = kBody;
    // The check column's hit area is the left 36 px of the full row height; the action button's is
    // its square grown by 4 px on each side.
    if (QRect(option.rect.left(), option.rect.top(), 36, option.rect.height()).contains(at)) {
        part = kCheck;
    } else if (PartRect(option.rect, kAction).adjusted(-4, -4, 4, 4).contains(at)) {
        part = kAction;
    }
    // A part acts when the mouse button is released over it.
    if (release)
        emit clicked(index.row(), part);
    // Each left-button press or release is consumed, so the view does no other handling of it.
    return true;
}

QListView* MakeEntryList(QWidget* parent, const char* name, EntryListModel* model, EntryDelegate** delegate) {
    auto* list = new QListView(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setModel(model);
    // The delegate is parented to the list, so it is deleted with it; the optional out-parameter
    // lets callers connect to its clicked signal.
    auto* d = new EntryDelegate(list);
    list->setItemDelegate(d);
    list->setUniformItemSizes(true);
    // With batched layout, 2000 rows are laid out per batch.
    list->setLayoutMode(QListView::Batched);  // a long list is laid out a part per turn too
    list->setBatchSize(2000);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setMouseTracking(true);
    list->setFrameShape(QFrame::NoFrame);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // One wheel step scrolls half a row, 32 px.
    list->verticalScrollBar()->setSingleStep(EntryDelegate::kRowHeight / 2);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Only check clicks are handled here; action and body clicks are left to other receivers of
    // clicked.
    QObject::connect(d, &EntryDelegate::clicked, model, [model](int row, EntryDelegate::Part part) {
        if (part == EntryDelegate::kCheck)
            model->SetChecked(row, !model->Checked(row));
    });
    if (delegate)
        *delegate = d;
    return list;
}

QLabel* MakeEmptyHint(QWidget* container, EntryListModel* model, const QString& text) {
    auto* hint = new QLabel(text, container);
    // The hint's name follows the model's object name, e.g. a model named "listSms" gives
    // "listSmsEmpty".
    hint->setObjectName(model->objectName() + QStringLiteral("Empty"));
    hint->setAlignment(Qt::AlignCenter);
    // Clicks pass through the hint to the list beneath it.
    hint->setAttribute(Qt::WA_TransparentForMouseEvents);
    hint->hide();
    // Visibility is decided only when a load finishes, from the row count at that moment.
    QObject::connect(model, &EntryListModel::loaded, hint,
                     [hint, model] { hint->setVisible(model->rowCount() == 0); });
    return hint;
}

void FillContainer(QWidget* container, QListView* view, QLabel* hint) {
    auto* layout = new QGridLayout(container);
    // The 1 px top margin keeps the container's top line from being covered by the list.
    layout->setContentsMargins(0, 1, 0, 0);  // the container's top line stays visible
    layout->addWidget(view, 0, 0);
    // Both widgets share cell (0,0): the hint is centred over the list and raised so it is drawn
    // above it.
    layout->addWidget(hint, 0, 0, Qt::AlignCenter);
    hint->raise();
}

}  // namespace tvk
