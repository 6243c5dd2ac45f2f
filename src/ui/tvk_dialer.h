#pragma once
// TvkDialer: the main window "Tovrilka拨号" (skin.ui, drawn at 902 x 602, resizable down to
// kMinimumSize; its controls follow the edges, see AnchorSkin): the tab buttons and the tab
// layout "switch" with its five pages (Ctrl+1 ... Ctrl+5), the tool buttons, the device indicator,
// the report page (Ctrl+6, its tab added below the skin's five), the loading panel, the lock
// screen and the screen-word hot key (Ctrl+F10 or Ctrl+Esc while the
// window has the focus).
#include <QWidget>
#include <memory>

class QAbstractButton;
class QButtonGroup;

namespace Ui {
class TvkDialerSkin;
}

namespace tvk {

class BlocklistHost;
class CallListHost;
class CallLogHost;
class CCPageContactsTemporary;
class CloudAccountHost;
class CMessageBox;
class ContactImportHost;
class ContactsHost;
class CPageContacts;
class CPageMessages;
class CPageNotes;
class CPageRecords;
class DesktopActions;
class DesktopHost;
class LockHost;
class LockScreen;
class MessagesHost;
class NotesHost;
class CPageReport;
class ReportHost;

// What the main window and its pages ask, one interface each: the window's own buttons ask
// `desktop`, `lock`, `cloud` and `contacts`; each page asks its own.
struct MainWindowHosts {
    DesktopHost& desktop;
    LockHost& lock;
    CloudAccountHost& cloud;
    CallLogHost& callLog;
    MessagesHost& messages;
    ContactsHost& contacts;
    CallListHost& callList;
    NotesHost& notes;
    BlocklistHost& blocklist;
    ContactImportHost& contactImport;
    ReportHost& report;
};

class TvkDialer : public QWidget {
    Q_OBJECT
  public:
    // The size the skin is drawn for, and the smallest that still shows every control (it fits a
    // 800 x 550 screen, and a 1366 x 768 one at 150 % scale with a panel).
    static constexpr QSize kDrawnSize{902, 602};
    static constexpr QSize kMinimumSize{760, 480};

    TvkDialer(const MainWindowHosts& hosts, DesktopActions& actions);
    ~TvkDialer() override;

    // Brings the window to the screen in its normal state.
    void ShowNormal();
    // The one notice box "Tovrilka提醒".
    void ShowNotice(const QString& text);
    CMessageBox* NoticeBox() const { return notice_; }
    // "ButtonLinkDevice" shows "btnDeviceConn.png" or "btnDeviceUnConn.png".
    void SetDeviceIndicator(bool connected);
    void SetLoggedIn(bool loggedIn);
    // "PanelLogin" is shown: somebody is logged in to the cloud account.
    bool IsLoggedIn() const;
    // "LblNickname" on "PanelLogin".
    void SetNickname(const QString& nickname);
    // The loading panel "PanelLoading" with its busy indicator "Animate" and its text in
    // "LabelTip" (cloud transfers).
    void ShowLoading(const QString& text);
    void HideLoading();
    // Selects a page of "switch" (a page already selected is not selected again).
    void SelectPage(int index);

    CPageRecords* Records() const { return records_; }
    CPageContacts* ContactsPage() const { return contacts_; }
    CPageMessages* SmsPage() const { return smsPage_; }
    CPageNotes* NotesPage() const { return notesPage_; }
    CCPageContactsTemporary* TempContactsPage() const { return tempContacts_; }
    CPageReport* ReportPage() const { return report_; }
    // The index of the report page in "switch" and of its tab.
    static constexpr int kReportPage = 5;
    LockScreen& Lock() const { return *lock_; }
    // Set when the program ends: a close of the window then no longer asks to confirm.
    void SetQuitting() { quitting_ = true; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void AnchorSkin();
    void PlaceRightBar();
    // The six tabs share the left column's height (86 each where there is room).
    void PlaceTabs();
    void AddReportPage();
    // The first show: the drawn size where it fits, centred on the screen.
    void PlaceOnScreen();
    void ConnectTabs();
    void ConnectButtons();
    void Decorate();
    // The right panel's contact search: the contacts page shows what matches `key`.
    void SearchContacts(const QString& key);

    MainWindowHosts hosts_;
    DesktopActions& actions_;
    std::unique_ptr<Ui::TvkDialerSkin> ui_;
    QButtonGroup* tabs_ = nullptr;
    CPageRecords* records_ = nullptr;
    CPageContacts* contacts_ = nullptr;
    CPageMessages* smsPage_ = nullptr;
    CPageNotes* notesPage_ = nullptr;
    CCPageContactsTemporary* tempContacts_ = nullptr;
    CPageReport* report_ = nullptr;
    QAbstractButton* reportTab_ = nullptr;
    CMessageBox* notice_ = nullptr;
    std::unique_ptr<LockScreen> lock_;
    bool quitting_ = false;
    bool placed_ = false;
};

}  // namespace tvk
