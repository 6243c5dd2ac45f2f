#pragma once
// What the hub asks of the screen. The desktop program implements it with Qt windows; headless
// mode with the log and in-memory state (tests read that state). Every call comes on the UI
// thread.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/cloud_screen.h"
#include "data/records.h"
#include "messages/note_draft.h"

namespace tvk {

class ICallBase;
class CContactInfo;
class ContactWindowView;

// The pages of the main window, in tab order.
enum class Page { kCallLog = 0, kSms = 1, kContacts = 2, kTempContacts = 3, kNotes = 4 };

// A call window as drawn. Controls are named as the skins name them ("labelName", "labelTime",
// "ButtonRecord", "btn_rec_start", "LabelREC", ...). The logic (ICallBase) drives it; clicks
// come back through ICallBase::OnClick with the control's name.
class CallWindowView {
  public:
    virtual ~CallWindowView() = default;
    virtual void SetText(const std::string& control, const std::u16string& text) = 0;
    virtual void SetEnabled(const std::string& control, bool enabled) = 0;
    virtual void SetVisible(const std::string& control, bool visible) = 0;
    // The head picture file ("" for the default picture).
    virtual void SetHead(const std::u16string& head) = 0;
    // Shows or hides the window; a shown window is placed as its kind places it.
    virtual void Show(bool visible) = 0;
    // The remarks panel: collapsed 362 x 365 with ">" on "ButtonView", expanded 662 x 365 with
    // "<" and the notes of the number in "ListRemark", newest first, each with a play button
    // when its call was recorded.
    virtual void SetRemarks(bool expanded, const std::vector<Remark>& remarks) = 0;
    // The window goes away (the logic is released right after).
    virtual void Close() = 0;
};

class UiShell {
  public:
    virtual ~UiShell() = default;

    // The one message box "Tovrilka提醒": the first notice opens it, later ones replace its text.
    virtual void ShowNotice(const std::u16string& text) = 0;
    // Brings the main window to the screen in its normal state (a second start, the tray).
    virtual void ShowMainWindow() = 0;
    // The main window object is going away: remove the tray icon and close what is open.
    virtual void Teardown() = 0;

    // "ButtonLinkDevice" shows the box as connected or not.
    virtual void SetDeviceIndicator(bool connected) = 0;
    // A page's data changed: it reloads from the database.
    virtual void ReloadPage(Page page) = 0;

    // A new call window for the logic object; "固话来电" (incoming) or "拨打电话" (outgoing).
    virtual std::unique_ptr<CallWindowView> CreateCallWindow(ICallBase& logic) = 0;
    // A new-note window "新建笔记" for a number, tied to a call-log row (a call window's
    // "ButtonRemark" / "BtnWriteNote").
    virtual void OpenNewNote(const std::u16string& number, const std::u16string& name, int logId) = 0;
    // A note's reminder time has come: the window "笔记提醒" with its name, phone, content and
    // time (notetime holds the time as shown).
    virtual void OpenNoteReminder(const CTvkDataNote& note) = 0;

    // Recording playback reached its end: the entry of that call-log row shows "play" again.
    virtual void OnPlaybackFinished(int logId) = 0;

    // The lock screen "VLayoutLock" with the stored accounts; `current` is preselected and its
    // remember-password flag sets the check box.
    virtual void ShowLockScreen(const std::vector<CTvkAccount>& accounts, const CTvkAccount& current) = 0;
    virtual void HideLockScreen() = 0;
    // "PanelLogin" (logged in to the cloud account) or "PanelLogout".
    virtual void SetLoggedIn(bool loggedIn) = 0;
    // The window "找回密码" in its password-recovery state, for an account name.
    virtual void OpenPasswordRecovery(const std::u16string& acount) = 0;

    // The firmware upgrade dialog.
    virtual bool IsUpgradeDialogOpen() const = 0;
    virtual void SetUpgradeStatus(const std::u16string& text) = 0;
    virtual void SetUpgradeProgress(int percent) = 0;
    virtual void SetFirmwareVersion(const std::u16string& version) = 0;

    // ---- contact book ----
    // The contact window ("联系人详情" / "添加联系人") for the logic object.
    virtual std::unique_ptr<ContactWindowView> CreateContactWindow(CContactInfo& logic) = 0;
    // The confirmation dialog CTipDialog (title and question, "ButtonOK" / "ButtonCancel" /
    // "btnClosed"): `onOk` runs only when the user agrees; a window that closes runs nothing.
    virtual void AskConfirmation(const std::u16string& title, const std::u16string& question,
                                 std::function<void()> onOk) = 0;
    // The cloud account's windows and the main window's parts they use.
    virtual CloudScreen& Cloud() = 0;
};

// The pages that show the current account's records reload (another account's records, or a
// contact whose name they show changed).
inline void ReloadAccountPages(UiShell& shell) {
    for (Page page : {Page::kContacts, Page::kCallLog, Page::kSms, Page::kNotes})
        shell.ReloadPage(page);
}

}  // namespace tvk
