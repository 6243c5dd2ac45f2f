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
    // Where an entry drawn in `font` (the list's) shows the call's time.
    static QRect TimeRect(const QRect& item, const QFont& font);
    // A call's time as an entry shows it in `width` pixels: whole when it fits, else without the
    // year, else also without the seconds; the tooltip shows it whole.
    static QString ShownTime(const QString& time, int width, const QFont& font);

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
