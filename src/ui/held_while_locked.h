#pragma once
// Nothing but the lock screen shows while the program is locked. A notice, a confirmation or a
// window the program raises meanwhile waits here and shows when the program is unlocked, in the
// order it was raised. Notices share one box: those that waited show together, a line each, so
// none replaces another. Call windows do not wait (a ringing call is answered at the lock screen
// too), nor does what the lock screen itself answers (a wrong password).
#include <functional>
#include <string>
#include <vector>

namespace tvk {

class HeldWhileLocked {
  public:
    // `locked` tells whether the lock screen is shown; `showNotice` shows a notice's text.
    HeldWhileLocked(std::function<bool()> locked, std::function<void(const std::u16string&)> showNotice);

    // Runs `show` now, or at unlock while the program is locked.
    void Show(std::function<void()> show);
    // Shows a notice now, or with the other notices that waited at unlock.
    void ShowNotice(const std::u16string& text);
    // The program was unlocked: everything that waited shows, in order.
    void Release();

  private:
    std::function<bool()> locked_;
    std::function<void(const std::u16string&)> showNotice_;
    std::vector<std::function<void()>> held_;
    std::vector<std::u16string> notices_;  // waiting, shown together where the first one waits
};

}  // namespace tvk
