#pragma once
// What the lock screen, the main window's "ButtonLock" and the menu's "锁定" ask of the hub. The
// rules (which password unlocks, which account becomes current) live behind it. UI thread only.
#include <string>

namespace tvk {

class LockHost {
  public:
    virtual ~LockHost() = default;

    // Shows the lock screen over the pages; with no stored account, says so and stays unlocked.
    virtual bool Lock() = 0;
    // "ButtonUnlock": unlocks when `password` is the local password of a stored account;
    // `chosen` becomes the current account and takes the remember flag. With `remembered` the
    // screen offered the chosen account's remembered password instead of a typed one.
    virtual bool Unlock(const std::u16string& chosen, const std::u16string& password, bool remember,
                        bool remembered) = 0;
    // "ButtonForget": the password recovery opens for `chosen`.
    virtual void ForgotPassword(const std::u16string& chosen) = 0;
};

}  // namespace tvk
