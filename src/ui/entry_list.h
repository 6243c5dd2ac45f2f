#pragma once
// The lists of the SMS page (messages and templates) and of the notes page: one entry per row of
// a load, each with a check box, an optional head picture, two lines of text, a time and one
// action button (open the conversation, edit the template or note).
//
// The model holds no copies of the records: the page keeps the rows of its last load and the
// model asks it for an entry's texts when the entry is drawn, so a list of 100,000 messages costs
// only what is on screen. A load hands its rows to the list in batches from the event loop, so the
// window never stands still; every load has a generation, and batches of an earlier load are
// dropped once a newer one began.
#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QListView;

namespace tvk {

struct EntryText {
    bool hasHead = false;  // the entry shows a head picture
    QString head;          // its file, "" for the default picture
    QString title;         // first line, bold
    QString subtitle;      // beside the title, grey
    QString time;          // right of the first line
    QString detail;        // second line
    QString actionImage;   // the action button's picture
};

class EntryListModel : public QAbstractListModel {
    Q_OBJECT
  public:
    enum Role {
        kIdRole = Qt::UserRole + 1,
        kHasHeadRole,
        kHeadRole,
        kTitleRole,
        kSubtitleRole,
        kTimeRole,
        kDetailRole,
        kActionImageRole,
        kCheckedRole,
    };
    using Describe = std::function<EntryText(size_t row)>;
    using IdOf = std::function<int(size_t row)>;
    // Rows handed to the list per turn of the event loop.
    static constexpr size_t kBatch = 500;

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // Empties the list and shows `count` rows, described by `describe` (their ids by `idOf`),
    // batch by batch; emits loaded() when all are in. Returns the load's generation.
    int Load(size_t count, Describe describe, IdOf idOf);
    int Generation() const { return generation_; }
    bool Loading() const { return loading_; }

    EntryText Text(int row) const;
    bool Checked(int row) const;
    void SetChecked(int row, bool checked);
    void SetAllChecked(bool checked);
    // The ids of the checked rows, in list order.
    std::vector<int> CheckedIds() const;

  signals:
    void loaded(int generation);

  private:
    void NextBatch(int generation, size_t count);

    Describe describe_;
    IdOf idOf_;
    std::vector<char> checked_;  // one flag per row in the list
    int generation_ = 0;
    bool loading_ = false;
};

// Draws the entries and tells where a click landed: the check box, the action button, or the
// rest of the entry.
class EntryDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    enum Part { kCheck, kAction, kBody };
    static constexpr int kRowHeight = 64;

    using QStyledItemDelegate::QStyledItemDelegate;

    static QRect PartRect(const QRect& item, Part part);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  signals:
    void clicked(int row, tvk::EntryDelegate::Part part);

  protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
};

// A list view set up for entries (uniform rows, no selection, per-pixel scrolling) with its
// delegate; clicks on check boxes tick the entry.
QListView* MakeEntryList(QWidget* parent, const char* name, EntryListModel* model, EntryDelegate** delegate);

// A text in the middle of an empty list ("还没有短信"), shown while the model has no rows after a
// load; named after the model (its list's name + "Empty").
QLabel* MakeEmptyHint(QWidget* container, EntryListModel* model, const QString& text);

// A list of one kind of record filling `container`: the rows of the last load (shared with the
// model's describe function, so batches still being handed over read the same rows) and how an
// entry shows one.
template <class Record>
class EntryRows {
  public:
    using Describe = std::function<EntryText(const Record&)>;

    EntryRows(QWidget* container, const char* name, const QString& emptyText, Describe describe)
        : model_(new EntryListModel(container)), describe_(std::move(describe)) {
        model_->setObjectName(QString::fromLatin1(name));
        view_ = MakeEntryList(container, name, model_, &delegate_);
        view_->setGeometry(container->rect());
        MakeEmptyHint(container, model_, emptyText);
    }

    void Show(std::vector<Record> rows) {
        rows_ = std::make_shared<const std::vector<Record>>(std::move(rows));
        auto rows_copy = rows_;
        model_->Load(
            rows_->size(), [rows_copy, describe = describe_](size_t i) { return describe((*rows_copy)[i]); },
            [rows_copy](size_t i) { return (*rows_copy)[i].id; });
    }
    const Record& At(int row) const { return (*rows_)[static_cast<size_t>(row)]; }
    EntryListModel* Model() const { return model_; }
    EntryDelegate* Delegate() const { return delegate_; }
    QListView* View() const { return view_; }

  private:
    EntryListModel* model_;
    EntryDelegate* delegate_ = nullptr;
    QListView* view_ = nullptr;
    Describe describe_;
    std::shared_ptr<const std::vector<Record>> rows_ = std::make_shared<const std::vector<Record>>();
};

}  // namespace tvk
