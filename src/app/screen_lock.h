#pragma once
// ScreenLock: the rules of the lock screen that covers the pages until the local password of a
// stored account is given. Which account unlocked becomes the current one, with its records; the
// screen itself is the UiShell's. UI thread only.
#include <string>

namespace tvk {

class AccountSession;
class UiShell;

class ScreenLock {
  public:
    ScreenLock(AccountSession& session, UiShell& shell) : session_(session), shell_(shell) {}
    ScreenLock(const ScreenLock&) = delete;
    ScreenLock& operator=(const ScreenLock&) = delete;

    // At start the program is locked whenever an account has ever been stored on this computer.
    void ShowAtStart();
    // Shows the lock screen over the pages; with no stored account, says so and stays unlocked.
    bool Lock();
    // Unlocks when `password` is the local password of a stored account (the first that matches);
    // `chosen` becomes the current account and takes the remember flag. With `remembered` the
    // lock screen offered the chosen account's remembered password instead of a typed one.
    bool Unlock(const std::u16string& chosen, const std::u16string& password, bool remember, bool remembered);
    // "ButtonForget": no current account, the lock screen goes, the password recovery opens.
    void ForgotPassword(const std::u16string& chosen);
    bool IsLocked() const { return locked_; }

  private:
    AccountSession& session_;
    UiShell& shell_;
    bool locked_ = false;
};

}  // namespace tvk
