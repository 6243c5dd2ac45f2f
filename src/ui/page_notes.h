#pragma once
// CPageNotes: the notes page (skin main_area4.ui): the account's notes, newest first, with
// "新建笔记", "删除" and a check-all box; an entry opens its note in the editor "编辑笔记". Loading
// the notes arms their reminders. The page reads the database when it is on screen.
#include <QWidget>
#include <memory>

#include "data/records.h"
#include "ui/entry_list.h"

namespace Ui {
class PageNotesSkin;
}

namespace tvk {

class NotesHost;

class CPageNotes : public QWidget {
    Q_OBJECT
  public:
    CPageNotes(NotesHost& notes, QWidget* parent);
    ~CPageNotes() override;

    // The notes changed: loaded again now when on screen, else when next shown.
    void Reload();
    void NewNote();
    void DeleteChecked();
    void Edit(int row);

    EntryListModel* Model() const { return notes_.Model(); }
    QListView* View() const { return notes_.View(); }
    const CTvkDataNote& Note(int row) const { return notes_.At(row); }
    bool Loading() const { return Model()->Loading(); }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void LoadIfStale();

    NotesHost& book_;
    std::unique_ptr<Ui::PageNotesSkin> ui_;
    EntryRows<CTvkDataNote> notes_;
    bool stale_ = true;
};

}  // namespace tvk
