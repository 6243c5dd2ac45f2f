/*
 * Passes the CloudScreen calls on to the Qt windows handed in by Attach. Each call first checks
 * that the window or dialog it needs is there, and otherwise does nothing or falls back. The
 * account window is held in a QPointer, so one deleted elsewhere reads as absent, and one that is
 * closing is treated as absent too.
 */
#include "ui/qt_cloud_screen.h"

#include "app/cloud_account_host.h"
#include "ui/cloud_dialogs.h"
#include "ui/dialog_slots.h"
#include "ui/held_while_locked.h"
#include "ui/login_reg.h"
#include "ui/qt_text.h"
#include "ui/tvk_dialer.h"

namespace tvk {

void QtCloudScreen::Attach(CloudAccountHost* cloud, TvkDialer* window, DialogSlots* dialogs,
                           HeldWhileLocked* held) {
    cloud_ = cloud;
    window_ = window;
    dialogs_ = dialogs;
    held_ = held;
    // Detaching the main window also deletes the account window; when none is open, data() is null
    // and the delete does nothing.
    if (!window)
        delete login_.data();
}

CLoginRegUI* QtCloudScreen::LoginWindow() const {
    return login_ && !login_->IsClosing() ? login_.data() : nullptr;
}

bool QtCloudScreen::IsLoggedIn() const {
    return window_ && window_->IsLoggedIn();
}

void QtCloudScreen::SetNickname(const std::u16string& nickname) {
    if (window_)
        window_->SetNickname(ToQ(nickname));
}

void QtCloudScreen::ShowBusy(const std::u16string& label) {
    if (window_)
        window_->ShowLoading(ToQ(label));
}

void QtCloudScreen::HideBusy() {
    if (window_)
        window_->HideLoading();
}

AccountWindowView* QtCloudScreen::OpenAccountWindow(AccountPanel panel) {
    if (!cloud_ || !window_)
        return nullptr;
    // A window that is still open is reused and switched to the requested panel; one that is
    // closing is replaced by a new window.
    if (login_ && !login_->IsClosing()) {
        login_->Open(panel);
    } else {
        login_ = new CLoginRegUI(*cloud_, window_, panel);
    }
    return login_.data();
}

AccountWindowView* QtCloudScreen::AccountWindow() {
    return LoginWindow();
}

void QtCloudScreen::ShowNewVersion(const std::u16string& version, const std::string& downloadUrl) {
    if (!dialogs_ || !held_)
        return;
    // Nothing but the lock screen shows while the program is locked: a new version found then is
    // offered once it is unlocked.
    held_->Show([this, version, downloadUrl] {
        // Checked again when the held call runs, because that can happen long after this call,
        // once the program is unlocked.
        if (!dialogs_)
            return;
        CSettingUpdate* dialog = dialogs_->Update();
        if (!dialog)
            dialog = static_cast<CSettingUpdate*>(dialogs_->Open(DialogKind::kUpdate));
        if (dialog)
            dialog->ShowNewVersion(ToQ(version), downloadUrl);
    });
}

void QtCloudScreen::ShowNoNewVersion() {
    // Nothing is shown unless the update dialog is already open.
    if (CSettingUpdate* dialog = dialogs_ ? dialogs_->Update() : nullptr)
        dialog->ShowNoNewVersion();
}

void QtCloudScreen::ShowFeedbackResult(bool sent, const std::u16string& text) {
    if (CSettingFeedback* dialog = dialogs_ ? dialogs_->Feedback() : nullptr) {
        dialog->ShowResult(sent, ToQ(text));
    } else if (cloud_) {
        cloud_->Notice(text);  // the dialog was closed before the answer came
    }
}

}  // namespace tvk
