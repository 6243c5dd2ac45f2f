/*
 * Builds the desktop windows from the hub's hosts and answers the hub's UI requests. Attach
 * creates the message windows, main window, dialog slots, tray icon and quick call in that order,
 * and Teardown resets them before the members they use. Most requests check that the window they
 * need still exists and do nothing otherwise, so calls before Attach or after Teardown are
 * dropped; notices before Attach are kept in early_ instead. Requests that raise windows are
 * handed to held_ as tasks, and call windows are tracked only by QPointer.
 */
#include "ui/qt_shell.h"

#include <QShortcut>

#include "app/contacts_hub.h"
#include "app/hub.h"
#include "app/hub_hosts.h"
#include "common/log.h"
#include "common/text.h"
#include "messages/messages_host.h"
#include "ui/call_window_view.h"
#include "ui/contact_info_view.h"
#include "ui/dialog_slots.h"
#include "ui/lock_screen.h"
#include "ui/main_menu.h"
#include "ui/message_windows.h"
#include "ui/not_available.h"
#include "ui/page_contacts.h"
#include "ui/page_messages.h"
#include "ui/page_notes.h"
#include "ui/page_records.h"
#include "ui/qt_text.h"
#include "ui/quick_call.h"
#include "ui/setting_grade.h"
#include "ui/tip_dialog.h"
#include "ui/tray_icon.h"
#include "ui/tvk_dialer.h"

namespace tvk {

// held_ receives this shell's Locked() test and a way to draw a notice on the main window; that
// second callback does nothing while window_ is null.
QtShell::QtShell()
    : held_([this] { return Locked(); },
            [this](const std::u16string& text) {
                if (window_)
                    window_->ShowNotice(ToQ(text));
            }) {}

QtShell::~QtShell() {
    // Without this call, members would go in reverse declaration order, so cloud_ and held_ would
    // be destroyed before the windows built in Attach.
    Teardown();
}

void QtShell::Attach(CMainWndUI& hub) {
    hub_ = &hub;
    HubHosts& hosts = hub.Hosts();
    // The message windows are built before the main window exists and are linked to it below.
    messageWindows_ = std::make_unique<MessageWindows>(hub.Messages(), hub.NoteBook(), hosts.Desktop());
    window_ = std::make_unique<TvkDialer>(
        MainWindowHosts{hosts.Desktop(), hosts.Lock(), hosts.Cloud(), hosts.CallLog(), hub.Messages(),
                        hub.Contacts(), hosts.CallList(), hub.NoteBook(), hosts.Blocklist(),
                        hosts.ContactImport(), hosts.Report()},
        *this);
    // Links the message windows to the main window, which exists only from the previous step on.
    messageWindows_->SetMainWindow(window_.get());
    // DialogSlots is given the main window, so it is built after window_.
    dialogs_ = std::make_unique<DialogSlots>(
        DialogSlots::Hosts{hosts.Settings(), hosts.NumberLocation(), hosts.Firmware(), hosts.Cloud(),
                           hosts.Desktop(), hosts.Webhooks(), hosts.Blocklist()},
        window_.get());
    tray_ = std::make_unique<TrayIcon>(hosts.Settings(), hosts.Desktop(), *window_, *this);
    // The quick call asks Locked() on each clipboard change, so a number copied while locked is
    // dropped rather than held.
    quick_ = std::make_unique<QuickCall>(hosts.QuickCall(), *window_, [this] { return Locked(); });
    // The cloud screen gets held_ too, so its windows can wait for the unlock the same way.
    cloud_.Attach(&hosts.Cloud(), window_.get(), dialogs_.get(), &held_);
    // When the hub answers the user's own unlock, held_ is released here on unlocked() rather than
    // in HideLockScreen.
    QObject::connect(&window_->Lock(), &LockScreen::unlocked, window_.get(), [this] { held_.Release(); });
    // std::exchange empties early_ before the replay; window_ now exists, so each notice takes the
    // held_ path and is not queued again.
    for (const auto& text : std::exchange(early_, {}))
        ShowNotice(text);
}

void QtShell::Teardown() {
    // The cloud screen is detached first, so it keeps no pointers to the windows reset below.
    cloud_.Attach(nullptr, nullptr, nullptr, nullptr);
    messageWindows_.reset();
    quick_.reset();
    tray_.reset();
    dialogs_.reset();
    // Call windows whose logic has gone wait for a deferred delete that no loop will run now.
    for (auto& w : std::exchange(callWindows_, {}))
        delete w.data();
    if (window_)
        window_->SetQuitting();
    window_.reset();
    // With hub_ null, OpenMainMenu returns at once and a held note task opens nothing.
    hub_ = nullptr;
}

bool QtShell::Locked() const {
    // While the lock screen is answering the user's unlock, this is false even though the screen
    // is shown, so held_ lets the answer through at once.
    return window_ && window_->Lock().IsShown() && !window_->Lock().Answering();
}

void QtShell::OpenLink(const QString& uri) {
    // A link the user opened while locked is still wanted: it waits for the unlock.
    held_.Show([this, uri] {
        // The task may run after Teardown has reset quick_, hence the check.
        if (quick_)
            quick_->OpenLink(uri);
    });
}

// ---- UiShell -----------------------------------------------------------------------------------

void QtShell::ShowNotice(const std::u16string& text) {
    spdlog::info("Tovrilka提醒: {}", U8(text));
    // Before Attach there is no window: the text waits in early_ and Attach replays it.
    if (!window_) {
        early_.push_back(text);
        return;
    }
    held_.ShowNotice(text);
}

void QtShell::ShowMainWindow() {
    if (window_)
        window_->ShowNormal();
}

void QtShell::SetDeviceIndicator(bool connected) {
    if (window_)
        window_->SetDeviceIndicator(connected);
}

void QtShell::ReloadPage(Page page) {
    if (!window_)
        return;
    switch (page) {
        case Page::kCallLog:
            window_->Records()->Reload();
            break;
        case Page::kSms:
            window_->SmsPage()->Reload();
            break;
        case Page::kContacts:
            window_->ContactsPage()->Reload();
            break;
        case Page::kNotes:
            window_->NotesPage()->Reload();
            break;
        default:
            break;  // the other pages come with their own windows
    }
}

// Closed call windows are pruned on each new one, so the list holds only windows that may still be
// open; the QPointer reads null once its window is deleted.
std::unique_ptr<CallWindowView> QtShell::CreateCallWindow(ICallBase& logic) {
    auto view = std::make_unique<QtCallView>(logic);
    std::erase_if(callWindows_, [](const QPointer<CallWindow>& w) { return w.isNull(); });
    callWindows_.emplace_back(view->Window());
    return view;
}

void QtShell::OpenNewNote(const std::u16string& number, const std::u16string& name, int logId) {
    // Number and name are copied into the task because it may run after the unlock, when the
    // caller's strings are gone.
    held_.Show([this, number, name, logId] {
        // Both checks matter because the held task may run after Teardown.
        if (messageWindows_ && hub_)
            messageWindows_->OpenNote(hub_->NoteBook().NewNote(number, name, logId), QPoint(200, 120));
    });
}

void QtShell::OpenNoteReminder(const CTvkDataNote& note) {
    spdlog::info("笔记提醒 ({}): {} {} {}", U8(note.notetime), U8(note.name), U8(note.phone),
                 U8(note.content));
    // The note is copied by value for the same reason: the reminder may open only after the
    // unlock.
    held_.Show([this, note] {
        if (messageWindows_)
            messageWindows_->OpenReminder(note);
    });
}

void QtShell::OnPlaybackFinished(int logId) {
    if (window_)
        window_->Records()->OnPlaybackFinished(logId);
    // A recording played from a call window's remarks panel has ended too.
    for (const auto& w : callWindows_) {
        // A call window closed since it was created reads null here and is skipped.
        if (w)
            w->ResetRemarkPlayButtons();
    }
}

void QtShell::ShowLockScreen(const std::vector<CTvkAccount>& accounts, const CTvkAccount& current) {
    if (window_)
        window_->Lock().Show(accounts, current);
}

void QtShell::HideLockScreen() {
    if (!window_)
        return;
    window_->Lock().Hide();
    // At the user's unlock, what waited shows once the hub has finished unlocking (the lock
    // screen's unlocked()).
    if (!window_->Lock().Answering())
        held_.Release();
}

void QtShell::SetLoggedIn(bool loggedIn) {
    if (window_)
        window_->SetLoggedIn(loggedIn);
}

// The account is filled in only when the cloud screen actually opens an account window on the
// find-password panel.
void QtShell::OpenPasswordRecovery(const std::u16string& acount) {
    if (AccountWindowView* w = cloud_.OpenAccountWindow(AccountPanel::kFindPassword1))
        w->SetText("edit_find_acount", acount);
}

// A non-null Upgrade() is taken to mean the upgrade dialog is open; the three setters below do
// nothing otherwise.
bool QtShell::IsUpgradeDialogOpen() const {
    return dialogs_ && dialogs_->Upgrade();
}

void QtShell::SetUpgradeStatus(const std::u16string& text) {
    if (CSettingGrade* dialog = dialogs_ ? dialogs_->Upgrade() : nullptr)
        dialog->SetStatus(ToQ(text));
}

void QtShell::SetUpgradeProgress(int percent) {
    if (CSettingGrade* dialog = dialogs_ ? dialogs_->Upgrade() : nullptr)
        dialog->SetProgress(percent);
}

void QtShell::SetFirmwareVersion(const std::u16string& version) {
    if (CSettingGrade* dialog = dialogs_ ? dialogs_->Upgrade() : nullptr)
        dialog->SetFirmwareVersion(ToQ(version));
}

std::unique_ptr<ContactWindowView> QtShell::CreateContactWindow(CContactInfo& logic) {
    // The contact view gets held_, so what it raises can wait for the unlock as well.
    return std::make_unique<QtContactView>(logic, window_.get(), held_);
}

void QtShell::AskConfirmation(const std::u16string& title, const std::u16string& question,
                              std::function<void()> onOk) {
    // mutable lets the captured onOk be moved into the dialog when the task finally runs.
    held_.Show([this, title, question, onOk = std::move(onOk)]() mutable {
        if (!window_)
            return;
        auto* dialog = new CTipDialog(window_.get(), ToQ(title), ToQ(question), std::move(onOk));
        dialog->show();
    });
}

// ---- DesktopActions ----------------------------------------------------------------------------

void QtShell::OpenMainMenu(const QPoint& globalPos) {
    if (!hub_)
        return;
    HubHosts& hosts = hub_->Hosts();
    auto* menu = new CDuiMenu(hosts.Settings(), hosts.Lock(), hosts.Desktop(), *this, window_.get());
    menu->popup(globalPos);
}

CSettingBaseUI* QtShell::OpenDialog(DialogKind kind) {
    // The settings wait for the unlock; the exit confirmation does not, so the user may always
    // leave (as the tray's "退出" does).
    if (Locked() && kind != DialogKind::kExit) {
        // After the unlock the held task calls OpenDialog again, when Locked() is false, so it
        // reaches dialogs_; that call's return value is discarded.
        held_.Show([this, kind] { OpenDialog(kind); });
        return nullptr;
    }
    return dialogs_ ? dialogs_->Open(kind) : nullptr;
}

void QtShell::ToggleCapture() {
    // The tray is refreshed only when ToggleShortcut() returns true.
    if (hub_ && hub_->Hosts().Settings().ToggleShortcut() && tray_)
        tray_->Refresh();
}

void QtShell::SetDemoCall(std::function<void()> anotherCall) {
    demoCall_ = std::move(anotherCall);
    // The F9 shortcut is made only when a demo call is given and the main window exists.
    if (demoCall_ && window_) {
        auto* key = new QShortcut(QKeySequence(Qt::Key_F9), window_.get());
        key->setObjectName(QStringLiteral("demoCallKey"));
        QObject::connect(key, &QShortcut::activated, window_.get(), [this] { PlayDemoCall(); });
    }
}

// An empty demoCall_ makes this a no-op.
void QtShell::PlayDemoCall() {
    if (demoCall_)
        demoCall_();
}

void QtShell::HideToTray() {
    if (tray_)
        tray_->HideWindow();
}

}  // namespace tvk
