/*
 * Shows one contact in a frameless window, with a read-only details panel or an edit panel, and
 * passes Edit, Save, Cancel and Close to the CContactInfo logic; QtContactView is the side the
 * logic drives. Detach cuts the window from the logic: clicks then do nothing and a close just
 * closes. Showing goes through HeldWhileLocked, and the callback it gets keeps its own copy of
 * closed_ and a QPointer to the window, so if it runs after Close or destruction it does nothing.
 * The view hides the window and deletes it later rather than at once.
 */
#include "ui/contact_info_view.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QListWidget>

#include "common/log.h"
#include "ui/dialog_rules.h"
#include "ui/held_while_locked.h"
#include "ui/qt_text.h"
#include "ui/skin_images.h"
#include "ui/title_drag.h"
#include "ui_contact_info.h"

namespace tvk {
namespace {

// Edit fields take a whole stored text: a long address is never cut while it is edited.
constexpr int kFieldMaxLength = 1 << 20;

}  // namespace

// ---- ContactWindow -----------------------------------------------------------------------------

ContactWindow::ContactWindow(CContactInfo& logic, QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Window | Qt::FramelessWindowHint),
      logic_(&logic),
      ui_(std::make_unique<Ui::ContactInfoSkin>()) {
    ui_->setupUi(this);
    setObjectName(QStringLiteral("CContactInfo"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/tovrilka-dialer.svg")));
    // The window keeps the size it is given by setupUi and cannot be resized.
    setFixedSize(size());
    MakeDraggable(ui_->dlgTitle);
    SetButtonImage(ui_->btnClosed, QStringLiteral("btnDlgClosedNomal.png"));
    SetLabelImage(ui_->labelHead, QStringLiteral("bgHeadDefaulte2.png"));
    for (QLineEdit* edit : {ui_->EditName, ui_->EditPhone, ui_->EditEmail, ui_->EditCompany, ui_->EditHome})
        edit->setMaxLength(kFieldMaxLength);
    connect(ui_->btnClosed, &QPushButton::clicked, this, &QWidget::close);
    connect(ui_->ButtonEdit, &QPushButton::clicked, this, [this] {
        // The window can outlive its logic after Detach, so every forward checks logic_ first.
        if (logic_)
            logic_->Edit();
    });
    connect(ui_->ButtonSave, &QPushButton::clicked, this, &ContactWindow::Save);
    connect(ui_->ButtonCancel, &QPushButton::clicked, this, [this] {
        if (logic_)
            logic_->Cancel();
    });
    for (QLineEdit* edit : {ui_->EditName, ui_->EditPhone, ui_->EditEmail, ui_->EditCompany, ui_->EditHome})
        connect(edit, &QLineEdit::returnPressed, ui_->ButtonSave, &QPushButton::click);
    // Enter edits while the details show and saves while the editor shows (only the shown
    // panel's button counts); Esc closes the window as its close button does.
    ui_->ButtonEdit->setDefault(true);
    // Both buttons are default, but each sits on its own panel and only one panel shows at a time.
    ui_->ButtonSave->setDefault(true);
    ApplyDialogRules(this);
}

ContactWindow::~ContactWindow() = default;

void ContactWindow::Detach() {
    logic_ = nullptr;
}

void ContactWindow::SetTitle(const QString& title) {
    setWindowTitle(title);
    ui_->labelTitle->setText(title);
}

void ContactWindow::ShowDetails(const ContactDetails& d) {
    ui_->InfoName->setText(ToQ(d.name));
    ui_->InfoPhone->setText(ToQ(d.phone));
    ui_->InfoEmail->setText(ToQ(d.email));
    ui_->InfoCompany->setText(ToQ(d.company));
    ui_->InfoHome->setText(ToQ(d.home));

    ui_->ListNotes->clear();
    for (const CTvkDataNote& note : d.notes) {
        QString line = ToQ(note.content);
        if (!note.notetime.empty())
            line += QStringLiteral("\n") + ToQ(note.notetime);
        ui_->ListNotes->addItem(line);
    }
    // An empty note list gets a single placeholder line rather than staying blank.
    if (d.notes.empty())
        ui_->ListNotes->addItem(QStringLiteral("暂无笔记"));

    ui_->ListCalls->clear();
    for (const CTvkDataCallLog& call : d.calls) {
        auto* item = new QListWidgetItem(ToQ(call.logtime), ui_->ListCalls);
        // A call type gets an icon only when CallTypeIcon returns a non-empty name.
        if (const char* icon = CallTypeIcon(call.type); *icon)
            item->setIcon(SkinIcon(QString::fromLatin1(icon)));
    }
    if (d.calls.empty())
        ui_->ListCalls->addItem(QStringLiteral("暂无通话记录"));

    ui_->PanelAdd->hide();
    ui_->PanelDetails->show();
    // Each time the details are shown they start scrolled to the top.
    ui_->scrollDetails->ensureVisible(0, 0);
}

void ContactWindow::ShowEditor(const ContactFields& f) {
    ui_->EditName->setText(ToQ(f.name));
    ui_->EditPhone->setText(ToQ(f.phone));
    ui_->EditEmail->setText(ToQ(f.email));
    ui_->EditCompany->setText(ToQ(f.company));
    ui_->EditHome->setText(ToQ(f.home));
    for (QLineEdit* edit : {ui_->EditName, ui_->EditPhone, ui_->EditEmail, ui_->EditCompany, ui_->EditHome})
        edit->setCursorPosition(0);
    ui_->PanelDetails->hide();
    ui_->PanelAdd->show();
    // The first field still to fill takes the typing.
    (f.name.empty() || !f.phone.empty() ? ui_->EditName : ui_->EditPhone)->setFocus();
}

void ContactWindow::Save() {
    if (!logic_)
        return;
    // Sends the five edit texts in ContactFields order: name, phone, email, company, home.
    logic_->Save(ContactFields{FromQ(ui_->EditName->text()), FromQ(ui_->EditPhone->text()),
                               FromQ(ui_->EditEmail->text()), FromQ(ui_->EditCompany->text()),
                               FromQ(ui_->EditHome->text())});
}

void ContactWindow::Place() {
    // Centres on the main window; without a parent the window stays where it is.
    if (QWidget* main = parentWidget())
        move(main->geometry().center() - rect().center());
}

void ContactWindow::closeEvent(QCloseEvent* event) {
    if (logic_) {
        // The logic closes the view (which hides this window) and is released.
        event->ignore();
        // The close is ignored here and left to the logic.
        logic_->Close();
        return;
    }
    event->accept();
}

// ---- QtContactView -----------------------------------------------------------------------------

QtContactView::QtContactView(CContactInfo& logic, QWidget* mainWindow, HeldWhileLocked& held)
    : window_(new ContactWindow(logic, mainWindow)), held_(held) {}

QtContactView::~QtContactView() {
    *closed_ = true;
    if (!window_)
        return;
    window_->Detach();
    window_->hide();
    // The logic may go while one of the window's own signals runs.
    window_->deleteLater();
}

void QtContactView::SetTitle(const std::u16string& title) {
    if (window_)
        window_->SetTitle(ToQ(title));
}

void QtContactView::ShowDetails(const ContactDetails& details) {
    if (window_)
        window_->ShowDetails(details);
}

void QtContactView::ShowEditor(const ContactFields& fields) {
    if (window_)
        window_->ShowEditor(fields);
}

void QtContactView::Show() {
    // Both captures are copies: the QPointer turns null if the window is deleted, and closed_
    // still reads true after this view is gone.
    held_.Show([window = window_, closed = closed_] {
        if (!window || *closed)
            return;
        window->Place();
        window->show();
        window->raise();
        window->activateWindow();
        spdlog::info("Contact window \"{}\" shown", window->windowTitle().toStdString());
    });
}

void QtContactView::Close() {
    *closed_ = true;
    if (!window_)
        return;
    window_->Detach();
    window_->hide();
}

}  // namespace tvk
