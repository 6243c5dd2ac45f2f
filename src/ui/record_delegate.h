#pragma once
// Draws the call-log entries (check box, head picture, name and number, time and location, the
// call type icon, and the note, play, fixed-line call, phone call, SMS and add-contact buttons)
// and the empty entry, and tells which button a click landed on. The buttons are drawn, not
// widgets, so a list of ten thousand entries costs only the rows on the screen.
#include <QStyledItemDelegate>

namespace tvk {

class RecordDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    enum Button { kCheck, kNote, kPlay, kCallTel, kCallMobile, kSms, kAddContact, kButtonCount };
    static constexpr int kRowHeight = 64;
    static constexpr int kEmptyHeight = 330;

    using QStyledItemDelegate::QStyledItemDelegate;

    // Where a button of an entry drawn in `item` lies.
    static QRect ButtonRect(const QRect& item, Button button);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Each button of an entry says what it does when the mouse rests on it.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

  signals:
    void buttonClicked(int row, tvk::RecordDelegate::Button button);

  protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

  private:
    void PaintEmpty(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    static QPixmap Picture(const QString& imageName, QSize size);
    static QPixmap Head(const QString& path, int side);
};

}  // namespace tvk
