#pragma once
// What the hub asks of the screen. The desktop program implements it with Qt windows; headless
// mode with the log and in-memory state (tests read that state). Every call comes on the UI
// thread.
#include <string>

namespace tvk {

class UiShell {
public:
    virtual ~UiShell() = default;

    // The one message box "Tovrilka提醒": the first notice opens it, later ones replace its text.
    virtual void ShowNotice(const std::u16string& text) = 0;
    // Brings the main window to the screen in its normal state (a second start, the tray).
    virtual void ShowMainWindow() = 0;
    // The main window object is going away: remove the tray icon and close what is open.
    virtual void Teardown() = 0;
};

}  // namespace tvk
