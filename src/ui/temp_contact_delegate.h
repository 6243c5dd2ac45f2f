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

    using QStyledItemDelegate::QStyledItemDelegate;

    // Where a part of an entry drawn in `item` lies.
    static QRect PartRect(const QRect& item, Part part);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  signals:
    void partClicked(int row, tvk::TempContactDelegate::Part part, QPoint globalPos);

  protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
};

}  // namespace tvk
