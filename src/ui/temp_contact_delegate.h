#pragma once
// Draws a temporary contact (check box, row number, name, number, remark, the status label in
// its colour with the called icon, and the fixed-line, phone and SMS buttons) and tells which
// part a click landed on. Drawn, not widgets, so a long list costs only the rows on the screen.
// The columns are as wide as the texts of the list need (temp_columns.h): the delegate measures
// the entries as the list shows them, in the list's own font.
#include <QStyledItemDelegate>
#include <memory>

#include "ui/temp_columns.h"

namespace tvk {

class TempContactDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    enum Part { kCheck, kStatus, kCallTel, kCallMobile, kSms, kPartCount };
    static constexpr int kRowHeight = 50;
    static constexpr int kDrawnWidth = 656;  // the width the skin draws an entry in
    using Columns = TempColumns;

    // `view` is the list the delegate draws for: its font is the entries' font.
    explicit TempContactDelegate(QAbstractItemView* view);
    ~TempContactDelegate() override;

    // Where a part of an entry drawn in `item` lies. The buttons keep their distance to the
    // right edge; the status stands before them; name, number and remark share what is left.
    QRect PartRect(const QRect& item, Part part) const;
    Columns ColumnsOf(const QRect& item) const;
    // The font of an entry's texts in `view` (the list's own font at the entries' size).
    static QFont EntryFont(const QWidget* view = nullptr);

    // A new list: the columns need only what `headings` need (the least of each column).
    void ResetNeeds(const TempTextNeeds& headings);
    // Measures the entries `first` to `last` of the list; true when a column needs more now.
    bool Measure(int first, int last);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  signals:
    void partClicked(int row, tvk::TempContactDelegate::Part part, QPoint globalPos);

  protected:
    // Each part of an entry tells what it does; a text cut to fit shows whole.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

  private:
    QAbstractItemView* view_;
    TempTextNeeds needs_;
    std::unique_ptr<CharWidths> widths_;  // in the entries' font, made at the first measure
};

}  // namespace tvk
