/*
 * Shows a NoteDraft in the note editor's fields and turns the fields back into a draft when
 * saving. The constructor fills the fields, makes the window read-only in reminder mode and wires
 * the buttons. The time button opens a CNotepadTime child dialog that reports back through
 * SetReminder, the contacts button goes through MessageWindows::PickContacts, and save hands
 * Draft() to NotesHost. draft_ keeps what the fields can't show, such as the head and the reminder
 * seconds, and Draft() lays the current field text over a copy of it.
 */
#include "ui/notepad_edit.h"

#include <QFileInfo>
#include <QRegularExpressionValidator>
#include <algorithm>

#include "messages/messages_host.h"
#include "ui/dialog_frame.h"
#include "ui/message_windows.h"
#include "ui/notepad_time.h"
#include "ui/qt_text.h"
#include "ui/skin_images.h"
#include "ui/text_fit.h"
#include "ui_dlg_notepad_info.h"

namespace tvk {
namespace {

void ShowHead(QAbstractButton* button, const QString& head) {
    // The icon fills the whole button; a head path that is empty or not an existing file falls
    // back to the default image.
    button->setIconSize(button->size());
    if (!head.isEmpty() && QFileInfo(head).isFile()) {
        button->setIcon(QIcon(head));
        button->setProperty(kImageProperty, head);
    } else {
        SetButtonImage(button, QStringLiteral("bgHeadDefaulte2_big.png"));
    }
}

}  // namespace

CNotepadEdit::CNotepadEdit(NotesHost& notes, NoticeHost& notices, MessageWindows& windows,
                           const NoteDraft& draft)
    : notes_(notes),
      notices_(notices),
      windows_(windows),
      ui_(std::make_unique<Ui::NotepadEditSkin>()),
      draft_(draft) {
    ui_->setupUi(this);
    DressDialog(this, ToQ(draft.Title()), ui_->ButtonSave);
    // Phone input is limited to digits, plus, minus and space; the validator is parented to the
    // field.
    ui_->EditPhone->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9+\\- ]*")), ui_->EditPhone));
    ui_->EditName->setText(ToQ(draft.name));
    ui_->EditPhone->setText(ToQ(draft.phone));
    ui_->EditNotepad->setPlainText(ToQ(draft.content));
    ShowTime(ToQ(draft.timeText));
    ShowHead(ui_->ButtonHead, ToQ(draft.head));

    if (draft.mode == NoteMode::kReminder) {
        // A reminder is read, not edited: "ButtonSave" just closes it.
        setWindowFlag(Qt::WindowStaysOnTopHint);
        for (QLineEdit* edit : {ui_->EditName, ui_->EditPhone})
            edit->setReadOnly(true);
        ui_->EditNotepad->setReadOnly(true);
        ui_->ButtonTime->setEnabled(false);
        ui_->ButtonContacts->hide();
        ui_->ButtonCancel->hide();
        ui_->ButtonSave->setText(QStringLiteral("知道了"));
    }
    connect(ui_->ButtonTime, &QPushButton::clicked, this, &CNotepadEdit::ChooseTime);
    connect(ui_->ButtonSave, &QPushButton::clicked, this, &CNotepadEdit::Save);
    connect(ui_->ButtonCancel, &QPushButton::clicked, this, &QWidget::close);
    // The picker may answer after the editor has closed, so the callback checks a QPointer. Only
    // the first chosen contact is used, and an empty choice leaves the fields as they are. The
    // head goes into draft_ as well as onto the button, since Draft() reads it from there.
    connect(ui_->ButtonContacts, &QPushButton::clicked, this, [this] {
        windows_.PickContacts(
            MessageWindows::PickFrom::kContacts, this,
            [self = QPointer<CNotepadEdit>(this)](const std::vector<CTvkDataContact>& chosen) {
                if (!self || chosen.empty())
                    return;
                const CTvkDataContact& c = chosen.front();
                self->ui_->EditName->setText(ToQ(c.name));
                self->ui_->EditPhone->setText(ToQ(c.phone));
                self->draft_.head = c.head;
                ShowHead(self->ui_->ButtonHead, ToQ(c.head));
            });
    });
}

CNotepadEdit::~CNotepadEdit() = default;

CNotepadTime* CNotepadEdit::TimeDialog() const {
    return timeDialog_;
}

NoteDraft CNotepadEdit::Draft() const {
    // Starting from draft_ keeps the head, the reminder seconds and every other draft field the
    // widgets don't hold.
    NoteDraft d = draft_;
    d.name = FromQ(ui_->EditName->text());
    d.phone = FromQ(ui_->EditPhone->text());
    d.content = FromQ(ui_->EditNotepad->toPlainText());
    d.timeText = FromQ(ui_->ButtonTime->text());
    // "提醒时间" (never chosen) and "不提醒" both store the note without a reminder.
    if (d.timeText == kNoTimeChosen || d.timeText == kNoReminder)
        d.reminder.reset();
    return d;
}

void CNotepadEdit::SetReminder(const QString& text, std::time_t seconds) {
    // The seconds go into draft_ and the text onto the button, where Draft() reads it back as
    // timeText.
    draft_.reminder = seconds;
    ShowTime(text);
}

void CNotepadEdit::ChooseTime() {
    // The button says "不提醒" until a time is chosen: closing the dialog without one leaves the
    // note without a reminder.
    const std::time_t initial = draft_.reminder.value_or(std::time(nullptr) + 3600);
    draft_.reminder.reset();
    ShowTime(ToQ(kNoReminder));
    // An earlier time dialog that is still open is closed before the new one is made.
    if (timeDialog_)
        timeDialog_->close();
    // The dialog is a child of this editor, so it goes with the editor and the captured this
    // outlives it.
    timeDialog_ = new CNotepadTime(notices_, this, initial, [this](const QString& text, std::time_t seconds) {
        SetReminder(text, seconds);
    });
    timeDialog_->show();
    timeDialog_->raise();
}

void CNotepadEdit::Save() {
    // When SaveNote refuses the draft, the editor stays open with what was typed.
    if (notes_.SaveNote(Draft()))
        close();
}

void CNotepadEdit::ShowTime(const QString& text) {
    ui_->ButtonTime->setText(text);
    // A whole date and time ("2026-12-13 11:08:20") is wider than the skin's button: the buttons
    // of the right column widen to the left, the fields beside them give way.
    FitWidthToText(ui_->ButtonTime, Qt::LeftEdge, ui_->EditPhone);
    // The contacts button's left edge follows the time button's once that one has widened, and the
    // name field's right edge is cut back to the phone field's.
    QRect contacts = ui_->ButtonContacts->geometry();
    contacts.setLeft(std::min(contacts.left(), ui_->ButtonTime->geometry().left()));
    ui_->ButtonContacts->setGeometry(contacts);
    QRect name = ui_->EditName->geometry();
    name.setRight(std::min(name.right(), ui_->EditPhone->geometry().right()));
    ui_->EditName->setGeometry(name);
}

}  // namespace tvk
