#pragma once
// Draws a temporary contact (check box, row number, name, number, remark, the status label in
// its colour with the called icon, and the fixed-line, phone and SMS buttons) and tells which
// part a click landed on. Drawn, not widgets, so a long list costs only the rows on the screen.
#include <QStyledItemDelegate>

namespace tvk {

class TempContactDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    enum Part { kCheck, kStatus, kCallTel, kCallMobile, kSms, kPartCount };
    static constexpr int kRowHeight = 50;
    static constexpr int kDrawnWidth = 656;  // the width the skin draws an entry in

    using QStyledItemDelegate::QStyledItemDelegate;

    // Where a part of an entry drawn in `item` lies. The buttons keep their distance to the
    // right edge; the status stands before them; name, number and remark share what is left.
    static QRect PartRect(const QRect& item, Part part);
    struct Columns {
        QRect row, name, number, remark;
    };
    static Columns ColumnsOf(const QRect& item);
    // The font of an entry's texts.
    static QFont EntryFont();

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  signals:
    void partClicked(int row, tvk::TempContactDelegate::Part part, QPoint globalPos);

  protected:
    // Each part of an entry tells what it does.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
};

}  // namespace tvk
