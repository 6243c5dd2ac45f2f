#pragma once
// Draws the contacts list: a letter header as a light band with its letter, a contact row with
// its tick box, picture, name, number and location, and the buttons fixed-line call, phone call, SMS and
// delete; tells which button a click landed on (a click elsewhere on a row opens the contact).
// Every element has the same height, which keeps a book of 100,000 contacts cheap to lay out.
#include <QStyledItemDelegate>

namespace tvk {

class ContactDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    enum Button { kCallTel, kCallMobile, kSms, kDelete, kCheck, kOpen };
    static constexpr int kRowHeight = 52;

    using QStyledItemDelegate::QStyledItemDelegate;

    // Where a button of a row drawn in `item` lies (kOpen: the whole row).
    static QRect ButtonRect(const QRect& item, Button button);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  signals:
    void buttonClicked(int row, tvk::ContactDelegate::Button button);

  protected:
    // The buttons say what they do.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

  private:
    void PaintHeader(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
};

}  // namespace tvk
