/*
 * Keeps the locked flag and drives the shell's lock screen at start, on Lock, on Unlock and on
 * ForgotPassword. Unlock checks the password against the session's stored accounts, makes the
 * chosen account current and writes its remember flag and password hash back through Save.
 */
#include "app/screen_lock.h"

#include "app/account_session.h"
#include "app/ui_shell.h"
#include "common/log.h"
#include "common/password_hash.h"
#include "common/text.h"

namespace tvk {

void ScreenLock::ShowAtStart() {
    if (!session_.Stored().empty()) {
        locked_ = true;
        shell_.ShowLockScreen(session_.Stored(), session_.Current());
    } else {
        shell_.HideLockScreen();
    }
}

bool ScreenLock::Lock() {
    // The store is read again, so an account registered since start also allows locking.
    if (session_.ReadStoredAgain().empty()) {
        shell_.ShowNotice(u"请先注册账号，才能锁定Tovrilka");
        return false;
    }
    locked_ = true;
    shell_.ShowLockScreen(session_.Stored(), session_.Current());
    return true;
}

bool ScreenLock::Unlock(const std::u16string& chosen, const std::u16string& password, bool remember,
                        bool remembered) {
    const CTvkAccount* matched = nullptr;
    // With a remembered password, the match is the chosen account by name, with its remember flag
    // set and a stored password. There is no break, so the last such entry wins.
    if (remembered) {
        for (const auto& a : session_.Stored()) {
            if (a.acount == chosen && a.rmdpsd_local != 0 && !a.passwordlocal.empty())
                matched = &a;
        }
    } else if (!password.empty()) {
        // A typed password is checked against every stored account, not only the chosen one, and
        // the first account whose stored password verifies is taken.
        const std::string typed = U8(password);
        for (const auto& a : session_.Stored()) {
            if (!a.passwordlocal.empty() && VerifyPassword(U8(a.passwordlocal), typed)) {
                matched = &a;
                break;
            }
        }
    }
    if (!matched) {
        shell_.ShowNotice(u"解锁密码错误");
        return false;
    }
    CTvkAccount account = *matched;
    locked_ = false;
    shell_.HideLockScreen();
    // Switching accounts first clears the scope, logs out and reloads the contacts page, then sets
    // the new scope.
    if (chosen != session_.Current().acount) {
        session_.SetScope(u"");
        shell_.SetLoggedIn(false);
        shell_.ReloadPage(Page::kContacts);
    }
    session_.SetScope(chosen);
    ReloadAccountPages(shell_);

    account.rmdpsd_local = remember ? 1 : 0;
    // A password kept in the clear by an older version is replaced by its hash now.
    if (!remembered && !IsPasswordHash(U8(account.passwordlocal))) {
        const std::string hash = HashPassword(U8(password));
        // If hashing fails and returns empty, the old stored value is kept.
        if (!hash.empty())
            account.passwordlocal = U16(hash);
    }
    if (!session_.Save(account))
        spdlog::error("Cannot save account {}", U8(account.acount));
    // Read after the save, so the next lock screen shows the remember flag just stored.
    session_.MakeCurrent(chosen);
    spdlog::info("Unlocked as {}", U8(chosen));
    return true;
}

void ScreenLock::ForgotPassword(const std::u16string& chosen) {
    // The scope is cleared and the current account forgotten before the pages reload, so they
    // reload with no account.
    session_.SetScope(u"");
    session_.ForgetCurrent();
    shell_.SetLoggedIn(false);
    shell_.ReloadPage(Page::kContacts);
    ReloadAccountPages(shell_);
    locked_ = false;
    shell_.HideLockScreen();
    shell_.OpenPasswordRecovery(chosen);
}

}  // namespace tvk
