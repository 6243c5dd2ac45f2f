#pragma once
// What the main window's controls ask of the rest of the desktop program (the shell owns the
// menu, the dialogs and the tray).
class QPoint;

namespace tvk {

class CSettingBaseUI;
enum class DialogKind;

class DesktopActions {
  public:
    virtual ~DesktopActions() = default;
    virtual void OpenMainMenu(const QPoint& globalPos) = 0;
    // The dialog opened now, or null when its one-instance rule kept it closed or it waits for
    // the unlock.
    virtual CSettingBaseUI* OpenDialog(DialogKind kind) = 0;
    // Screen-word capture on/off (saved), with the menus' labels following.
    virtual void ToggleCapture() = 0;
    // "btnMin": the window goes to the tray.
    virtual void HideToTray() = 0;
    // In the demo: another scripted call, asked for from the menu or with F9.
    virtual bool CanPlayDemoCall() const { return false; }
    virtual void PlayDemoCall() {}
};

}  // namespace tvk
