// The lock screen: it covers the pages until the local password of a stored account is given.
#include "app/main_window.h"
#include "common/log.h"
#include "common/password_hash.h"
#include "common/text.h"

namespace tvk {

bool CMainWndUI::Lock() {
    accounts_ = db_.Users().All();
    if (accounts_.empty()) {
        Notice(u"请先注册账号，才能锁定Tovrilka");
        return false;
    }
    locked_ = true;
    shell_.ShowLockScreen(accounts_, currentAccount_);
    return true;
}

void CMainWndUI::ReloadAccountPages() {
    for (Page p : {Page::kContacts, Page::kCallLog, Page::kSms, Page::kNotes})
        shell_.ReloadPage(p);
}

bool CMainWndUI::Unlock(const std::u16string& chosen, const std::u16string& password, bool remember,
                        bool remembered) {
    const CTvkAccount* matched = nullptr;
    if (remembered) {
        for (const auto& a : accounts_) {
            if (a.acount == chosen && a.rmdpsd_local != 0 && !a.passwordlocal.empty())
                matched = &a;
        }
    } else if (!password.empty()) {
        const std::string typed = U8(password);
        for (const auto& a : accounts_) {
            if (!a.passwordlocal.empty() && VerifyPassword(U8(a.passwordlocal), typed)) {
                matched = &a;
                break;
            }
        }
    }
    if (!matched) {
        Notice(u"解锁密码错误");
        return false;
    }
    CTvkAccount account = *matched;
    locked_ = false;
    shell_.HideLockScreen();
    if (chosen != currentAccount_.acount) {
        db_.UserDb().SetAccount(u"");
        shell_.SetLoggedIn(false);
        shell_.ReloadPage(Page::kContacts);
    }
    db_.UserDb().SetAccount(chosen);
    ReloadAccountPages();

    account.rmdpsd_local = remember ? 1 : 0;
    // A password kept in the clear by an older version is replaced by its hash now.
    if (!remembered && !IsPasswordHash(U8(account.passwordlocal))) {
        const std::string hash = HashPassword(U8(password));
        if (!hash.empty())
            account.passwordlocal = U16(hash);
    }
    if (!db_.Users().Save(account))
        spdlog::error("Cannot save account {}", U8(account.acount));
    // Read after the save, so the next lock screen shows the remember flag just stored.
    currentAccount_ = db_.Users().Read(chosen);
    accounts_ = db_.Users().All();
    spdlog::info("Unlocked as {}", U8(chosen));
    return true;
}

void CMainWndUI::ForgotPassword(const std::u16string& chosen) {
    db_.UserDb().SetAccount(u"");
    currentAccount_ = CTvkAccount{};
    shell_.SetLoggedIn(false);
    shell_.ReloadPage(Page::kContacts);
    ReloadAccountPages();
    locked_ = false;
    shell_.HideLockScreen();
    shell_.OpenPasswordRecovery(chosen);
}

}  // namespace tvk
