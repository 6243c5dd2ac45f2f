/*
 * Declares one final class per interface, each holding only a reference to the hub and forwarding
 * to it or to its parts. HubHosts builds one of each from the same hub and returns them by
 * interface reference. Most hosts keep no state of their own. The call-log and report hosts own a
 * reader made on first use, and the webhooks host owns a Worker. The call list and contact import
 * live on the heap behind their interfaces, and HubHosts cannot be copied.
 */
#pragma once
// The hub's side of the small interfaces the pages and dialogs are given: each class below is
// what one interface asks, answered by the hub (CMainWndUI) and its parts. The hub owns them
// (HubHosts) and the desktop shell hands each window the interfaces it needs, never the hub.
// UI thread only.
#include <memory>

#include "app/blocklist_host.h"
#include "app/call_list_host.h"
#include "app/call_log_host.h"
#include "app/cloud_account_host.h"
#include "app/contact_import_host.h"
#include "app/desktop_host.h"
#include "app/firmware_host.h"
#include "app/lock_host.h"
#include "app/number_location_host.h"
#include "app/quick_call_host.h"
#include "app/report_host.h"
#include "app/settings_host.h"
#include "app/webhooks_host.h"
#include "common/worker.h"

namespace tvk {

// These are only declared, because this header holds them through pointers and references alone.
class CallLogReader;
class CMainWndUI;
class TempContacts;

// Serves the call-log page: listing, deleting, exporting, playback and dialling. The destructor is
// declared out of line because the unique_ptr's CallLogReader is incomplete in this header.
class HubCallLogHost final : public CallLogHost {
  public:
    explicit HubCallLogHost(CMainWndUI& hub);
    ~HubCallLogHost() override;
    void ListCallLog(const std::optional<DayRange>& day,
                     std::function<void(std::vector<CTvkDataCallLog> rows, bool complete)> show) override;
    void CancelCallLog() override;
    void ReleaseCallLog(std::vector<CTvkDataCallLog> rows) override;
    // Turns the three typed fields into a day range, or into nothing when they do not form one.
    std::optional<DayRange> CheckDay(const std::u16string& year, const std::u16string& month,
                                     const std::u16string& day) override;
    bool DeleteCalls(const std::vector<int>& ids) override;
    void Dial(const std::u16string& number, bool viaPhone) override;
    bool PlayRecording(const CTvkDataCallLog& call) override;
    void StopPlayback() override;
    void OpenContactOfNumber(const std::u16string& number) override;
    void ExportCalls(const std::optional<DayRange>& day, const std::string& path,
                     std::function<void(std::string error)> done) override;

  private:
    CMainWndUI& hub_;
    std::unique_ptr<CallLogReader> reader_;  // made with the first list asked for
};

class HubSettingsHost final : public SettingsHost {
  public:
    explicit HubSettingsHost(CMainWndUI& hub) : hub_(hub) {}
    const CTvkDataSet& Settings() const override;
    void SetIpSwitch(int value) override;
    void SetIpNumber(std::u16string ipNo) override;
    void SetProxy(std::u16string ip, std::u16string port) override;
    // The two store methods take narrow strings, while the other setters take UTF-16 text.
    void StoreOutsidePrefix(const std::string& digits) override;
    void StoreAreaCode(const std::string& digits) override;
    void SetRemindSwitch(int value) override;
    bool ToggleShortcut() override;
    void ToggleAutoRecord() override;
    MgmtLinkForm MgmtLink() const override;
    // An empty optional means nothing refused the form; otherwise it carries the refusal.
    std::optional<MgmtLinkRefusal> SaveMgmtLink(const MgmtLinkForm& form) override;

  private:
    CMainWndUI& hub_;
};

class HubDesktopHost final : public DesktopHost {
  public:
    explicit HubDesktopHost(CMainWndUI& hub) : hub_(hub) {}
    void Notice(const std::u16string& text) override;
    void RescanBoxes() override;
    void Quit() override;
    // key names an entry of the [web] section in the settings file.
    std::u16string WebPageAddress(const std::u16string& key) const override;
    std::string UserGuidePath() const override;
    std::string DocumentsFolder() const override;

  private:
    CMainWndUI& hub_;
};

class HubLockHost final : public LockHost {
  public:
    explicit HubLockHost(CMainWndUI& hub) : hub_(hub) {}
    // Lock and Unlock return the hub's own answer unchanged.
    bool Lock() override;
    bool Unlock(const std::u16string& chosen, const std::u16string& password, bool remember,
                bool remembered) override;
    void ForgotPassword(const std::u16string& chosen) override;

  private:
    CMainWndUI& hub_;
};

class HubFirmwareHost final : public FirmwareHost {
  public:
    explicit HubFirmwareHost(CMainWndUI& hub) : hub_(hub) {}
    std::u16string FirmwareVersion() const override;
    void BeginUpgrade(const std::string& path) override;

  private:
    CMainWndUI& hub_;
};

class HubQuickCallHost final : public QuickCallHost {
  public:
    explicit HubQuickCallHost(CMainWndUI& hub) : hub_(hub) {}
    std::optional<std::u16string> OnClipboardText(const std::u16string& text) override;
    // Dials through the hub's DialByHand, so the do-not-call question applies here too.
    void Dial(const std::u16string& number, bool viaPhone) override;

  private:
    CMainWndUI& hub_;
};

class HubNumberLocationHost final : public NumberLocationHost {
  public:
    explicit HubNumberLocationHost(CMainWndUI& hub) : hub_(hub) {}
    // An empty normalised number gets a prompt text instead of a location.
    std::u16string DescribeNumber(const std::u16string& typed) override;

  private:
    CMainWndUI& hub_;
};

// Every method but Notice forwards to the hub's CloudAccount part.
class HubCloudAccountHost final : public CloudAccountHost {
  public:
    explicit HubCloudAccountHost(CMainWndUI& hub) : hub_(hub) {}
    void Notice(const std::u16string& text) override;
    void OpenAccountWindow(AccountPanel panel) override;
    void Login(const LoginForm& form) override;
    void RequestRegisterCode(const std::u16string& phone) override;
    void Register(const RegisterForm& form) override;
    void RequestResetCode(const std::u16string& phone) override;
    void ResetPassword(const ResetForm& form) override;
    void Logout() override;
    void Backup() override;
    void Restore() override;
    void CheckVersion() override;
    void OnUpdateDialogClosed() override;
    void SendFeedback(const std::u16string& content, const std::u16string& tel) override;

  private:
    CMainWndUI& hub_;
};

// Reads and redeliveries on a worker of its own: a redelivery waits for the receivers (10 s each
// at most), and a read that is still running when the dialog closes hands nothing back.
class HubWebhooksHost final : public WebhooksHost {
  public:
    explicit HubWebhooksHost(CMainWndUI& hub);
    ~HubWebhooksHost() override;
    void ReadWebhooks(std::function<void(WebhookOverview)> show) override;
    void RedeliverEvent(int64_t eventId, std::function<void(bool, std::string)> done) override;

  private:
    CMainWndUI& hub_;
    Worker worker_;
};

// What the user is told when a block or unblock does not go through.
inline constexpr const char16_t* kBlockNeedsNumber = u"请输入要拦截的号码或号段，如 13800138000 或 400*";
inline constexpr const char16_t* kBlocklistNotWritten = u"黑名单保存失败，请稍后再试";

// Blocklist entries use DoNotCallEntry, the same type the dial checks look up.
class HubBlocklistHost final : public BlocklistHost {
  public:
    explicit HubBlocklistHost(CMainWndUI& hub) : hub_(hub) {}
    std::vector<DoNotCallEntry> Blocklist() override;
    bool IsBlocked(const std::u16string& number) override;
    // numberOrPattern takes a full number or a pattern such as 400*, as kBlockNeedsNumber tells
    // the user.
    bool Block(const std::u16string& numberOrPattern, const std::u16string& note) override;
    bool Unblock(const std::u16string& numberOrPattern) override;
    BlockedCallHandling Handling() const override;
    void SetHandling(BlockedCallHandling handling) override;

  private:
    CMainWndUI& hub_;
};

// The hub's faces, one per interface, and the call list of the temporary contacts page
// (TempContacts).
class ReportReader;

// Reports and their exports go through a ReportReader owned here. The host also keeps the
// call-list host it was built with.
class HubReportHost final : public ReportHost {
  public:
    HubReportHost(CMainWndUI& hub, CallListHost& callList);
    ~HubReportHost() override;
    reports::Day Today() override;
    void AskReport(const reports::ReportQuery& query,
                   std::function<void(reports::ReportOrError)> show) override;
    void ExportReport(const reports::ReportQuery& query, const std::string& path,
                      std::function<void(std::string error)> done) override;
    void ExportCallLog(const std::optional<DayRange>& day, const std::string& path,
                       std::function<void(std::string error)> done) override;
    std::u16string CallListProgress() override;

  private:
    ReportReader& Reader();
    CMainWndUI& hub_;
    CallListHost& callList_;
    std::unique_ptr<ReportReader> reader_;  // made with the first report asked for
};

// Owns one host per interface, all built from the same hub. Each accessor returns a host by its
// interface, so a window sees only the interface it is handed.
class HubHosts {
  public:
    explicit HubHosts(CMainWndUI& hub);
    // A call-list read that is still running gets a short grace, then is left behind (Worker).
    ~HubHosts();
    HubHosts(const HubHosts&) = delete;
    HubHosts& operator=(const HubHosts&) = delete;

    CallLogHost& CallLog() { return callLog_; }
    // Defined in the .cpp, where TempContacts is complete and can convert to CallListHost.
    CallListHost& CallList();
    SettingsHost& Settings() { return settings_; }
    DesktopHost& Desktop() { return desktop_; }
    LockHost& Lock() { return lock_; }
    FirmwareHost& Firmware() { return firmware_; }
    QuickCallHost& QuickCall() { return quickCall_; }
    NumberLocationHost& NumberLocation() { return numberLocation_; }
    CloudAccountHost& Cloud() { return cloudAccount_; }
    WebhooksHost& Webhooks() { return webhooks_; }
    BlocklistHost& Blocklist() { return blocklist_; }
    ContactImportHost& ContactImport();
    ReportHost& Report() { return report_; }

  private:
    HubCallLogHost callLog_;
    std::unique_ptr<TempContacts> callList_;
    HubSettingsHost settings_;
    HubDesktopHost desktop_;
    HubLockHost lock_;
    HubFirmwareHost firmware_;
    HubQuickCallHost quickCall_;
    HubNumberLocationHost numberLocation_;
    HubCloudAccountHost cloudAccount_;
    HubWebhooksHost webhooks_;
    HubBlocklistHost blocklist_;
    // Held through its interface. The ContactImportWorker behind it is made with the hub's loop
    // and import setup.
    std::unique_ptr<ContactImportHost> contactImport_;
    // Declared last, so it is destroyed first, while the call list it refers to still exists.
    HubReportHost report_;
};

}  // namespace tvk
