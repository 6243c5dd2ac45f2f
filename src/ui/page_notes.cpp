/*
 * Builds the notes page: a single entry list drawn by DescribeNote, with its new, delete and
 * check-all buttons wired straight to slots. Reading is lazy: Reload sets stale_, and LoadIfStale
 * reads only while the page is visible, either at once or on the next showEvent. Creating and
 * editing notes go through NotesHost first, and what it returns is handed to MessageWindows to
 * open.
 */
#include "ui/page_notes.h"

#include <QCheckBox>
#include <QPushButton>

#include "messages/messages_host.h"
#include "ui/message_windows.h"
#include "ui/qt_text.h"
#include "ui/skin_anchors.h"
#include "ui/skin_images.h"
#include "ui_main_area4.h"

namespace tvk {
namespace {

// A note with no contact name is titled by its number and has no subtitle.
EntryText DescribeNote(const CTvkDataNote& n) {
    EntryText t;
    t.hasHead = true;
    t.head = ToQ(n.head);
    t.title = ToQ(n.name.empty() ? n.phone : n.name);
    t.subtitle = n.name.empty() ? QString() : ToQ(n.phone);
    // The note lists give the reminder as shown; a note without one says so.
    t.time = n.notetime.empty() ? ToQ(kNoReminder) : QStringLiteral("提醒 ") + ToQ(n.notetime);
    t.detail = ToQ(n.content.substr(0, 200));
    t.actionImage = QStringLiteral("button_pen.png");
    return t;
}

}  // namespace

CPageNotes::CPageNotes(NotesHost& notes, QWidget* parent)
    : QWidget(parent),
      book_(notes),
      ui_([this] {
          // ui_ is filled before notes_, which is declared after it and takes its list container.
          auto ui = std::make_unique<Ui::PageNotesSkin>();
          ui->setupUi(this);
          return ui;
      }()),
      notes_(ui_->noteListContainer, "NoteListView", QStringLiteral("还没有笔记"), DescribeNote) {
    SetButtonImage(ui_->ButtonDeleteNote, QStringLiteral("tabBtnDelete.png"));
    // The list takes the room the window gives the page; the buttons keep the top left.
    auto* anchors = new SkinAnchors(this);
    anchors->Anchor(ui_->noteListContainer, Qt::LeftEdge | Qt::RightEdge | Qt::TopEdge | Qt::BottomEdge);
    for (QWidget* w :
         {static_cast<QWidget*>(ui_->ButtonNewNote), static_cast<QWidget*>(ui_->ButtonDeleteNote),
          static_cast<QWidget*>(ui_->CheckAllNote)})
        anchors->Anchor(w, Qt::TopEdge | Qt::LeftEdge);
    connect(ui_->ButtonNewNote, &QPushButton::clicked, this, &CPageNotes::NewNote);
    connect(ui_->ButtonDeleteNote, &QPushButton::clicked, this, &CPageNotes::DeleteChecked);
    // Every entry takes the box's new state, the opposite of the one it had when clicked.
    connect(ui_->CheckAllNote, &QCheckBox::clicked, this,
            [this](bool checked) { Model()->SetAllChecked(checked); });
    connect(notes_.Delegate(), &EntryDelegate::clicked, this, [this](int row, EntryDelegate::Part part) {
        if (part != EntryDelegate::kCheck)
            Edit(row);
    });
}

CPageNotes::~CPageNotes() = default;

void CPageNotes::Reload() {
    stale_ = true;
    if (isVisible())
        LoadIfStale();
}

void CPageNotes::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    LoadIfStale();
}

void CPageNotes::LoadIfStale() {
    // The flag is cleared as the read starts, so repeated shows with no Reload in between read
    // nothing.
    if (!std::exchange(stale_, false))
        return;
    ui_->CheckAllNote->setChecked(false);
    notes_.Load([&book = book_](int beforeId, int limit) { return book.LoadNotesBefore(beforeId, limit); });
}

void CPageNotes::NewNote() {
    if (MessageWindows* windows = MessageWindows::Instance())
        windows->OpenNote(book_.NewNote(u"", u"", 0));
}

void CPageNotes::DeleteChecked() {
    // Nothing here rebuilds the list; it changes when Reload is called.
    book_.DeleteNotes(Model()->CheckedIds());
    ui_->CheckAllNote->setChecked(false);
}

void CPageNotes::Edit(int row) {
    // Rows outside the model's range are ignored.
    if (row < 0 || row >= Model()->rowCount())
        return;
    if (MessageWindows* windows = MessageWindows::Instance())
        windows->OpenNote(book_.EditNote(notes_.At(row).id));
}

}  // namespace tvk
