#pragma once
// The lists of the SMS page (messages and templates) and of the notes page: one entry per row of
// a load, each with a check box, an optional head picture, two lines of text, a time and one
// action button (open the conversation, edit the template or note).
//
// The model holds no copies of the records: the page keeps the rows it read and the model asks
// for an entry's texts when the entry is drawn, so a list of 100,000 messages costs only what is
// on screen. A load reads its rows a part at a time, one part per turn of the event loop, so the
// first entries show at once and the window never stands still; every load has a generation, and
// parts of an earlier load are dropped once a newer one began.
#include <QAbstractListModel>
#include <QListView>
#include <QMetaObject>
#include <QStyledItemDelegate>
#include <climits>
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

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // Empties the list for a new load whose rows `describe` describes (and `idOf` names); returns
    // the load's generation.
    int Begin(Describe describe, IdOf idOf);
    // The load's rows grew to `count`; false (nothing shown) for an earlier load.
    bool Grow(int generation, size_t count);
    // Every row of the load is in: loaded() is emitted.
    void Finish(int generation);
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

// The list fills its container as the window grows and shrinks, the hint in its middle.
void FillContainer(QWidget* container, QListView* view, QLabel* hint);

// A list of one kind of record filling `container`: the rows read so far (shared with the model's
// describe function) and how an entry shows one.
template <class Record>
class EntryRows {
  public:
    using Describe = std::function<EntryText(const Record&)>;
    // At most `limit` records older than `beforeId`, newest first.
    using Fetch = std::function<std::vector<Record>(int beforeId, int limit)>;
    // The first part is small, so the first screen comes at once; later parts are larger.
    static constexpr int kFirstPart = 100;
    static constexpr int kPart = 500;

    EntryRows(QWidget* container, const char* name, const QString& emptyText, Describe describe)
        : model_(new EntryListModel(container)), describe_(std::move(describe)) {
        model_->setObjectName(QString::fromLatin1(name));
        view_ = MakeEntryList(container, name, model_, &delegate_);
        FillContainer(container, view_, MakeEmptyHint(container, model_, emptyText));
    }

    // Reads the rows part by part, one part per turn of the event loop.
    void Load(Fetch fetch) {
        rows_ = std::make_shared<std::vector<Record>>();
        auto rows = rows_;
        const int generation =
            model_->Begin([rows, describe = describe_](size_t i) { return describe((*rows)[i]); },
                          [rows](size_t i) { return (*rows)[i].id; });
        ReadPart(generation, std::move(fetch), INT_MAX, kFirstPart);
    }
    // Shows these rows (a list read in one go).
    void Show(std::vector<Record> rows) {
        Load([rows = std::make_shared<std::vector<Record>>(std::move(rows))](int beforeId, int) {
            return beforeId == INT_MAX ? std::move(*rows) : std::vector<Record>{};
        });
    }
    const Record& At(int row) const { return (*rows_)[static_cast<size_t>(row)]; }
    EntryListModel* Model() const { return model_; }
    EntryDelegate* Delegate() const { return delegate_; }
    QListView* View() const { return view_; }

  private:
    void ReadPart(int generation, Fetch fetch, int beforeId, int limit) {
        if (generation != model_->Generation())
            return;  // a newer load began
        std::vector<Record> part = fetch(beforeId, limit);
        const bool last = static_cast<int>(part.size()) < limit;
        if (!part.empty()) {
            beforeId = part.back().id;
            rows_->insert(rows_->end(), std::make_move_iterator(part.begin()),
                          std::make_move_iterator(part.end()));
            model_->Grow(generation, rows_->size());
        }
        if (last) {
            model_->Finish(generation);
            return;
        }
        QMetaObject::invokeMethod(
            model_,
            [this, generation, fetch = std::move(fetch), beforeId] {
                ReadPart(generation, fetch, beforeId, kPart);
            },
            Qt::QueuedConnection);
    }

    EntryListModel* model_;
    EntryDelegate* delegate_ = nullptr;
    QListView* view_ = nullptr;
    Describe describe_;
    std::shared_ptr<std::vector<Record>> rows_ = std::make_shared<std::vector<Record>>();
};

}  // namespace tvk
