#pragma once
// CMainWndUI: the hub of the running program. Every worker thread hands its results to the UI
// thread through the MessageLoop, and the handlers here turn them into actions: box events,
// dial and SMS requests, notices, timers, the local API's commands. It owns the databases
// (DBUtils), the settings record, the account session, the call windows, the reminder list and
// the links to other software, and it talks to the screen only through UiShell.
//
// Where the hub is said to derive from DBUtils, CTvkDevice and CFileConfig, that is an ownership:
// the hub holds the databases, the box list and the settings file as members and hands them out
// through Db(), Device() and Ini(); the box list reports its events to the hub's BoxEvents
// handlers.
//
// Its parts (contacts, SMS and notes, call windows, the cloud account, the servers' bridge, the
// lock screen) never see the hub: each is handed its tables, the UiShell, the MessageLoop, the
// AccountSession, and for the few hub actions it needs a small interface the hub implements
// (PhoneActions, LocalCommands, CallHost).
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/account_session.h"
#include "app/api_bridge.h"
#include "app/app_folders.h"
#include "app/call_events.h"
#include "app/call_list_actions.h"
#include "app/call_window.h"
#include "app/contact_import_worker.h"
#include "app/event_sink.h"
#include "app/hub_constants.h"
#include "app/pending_call_writes.h"
#include "app/phone_actions.h"
#include "app/screen_lock.h"
#include "app/temp_contacts.h"
#include "app/ui_shell.h"
#include "app/version.h"
#include "common/file_config.h"
#include "common/message_loop.h"
#include "common/worker.h"
#include "data/db_utils.h"
#include "device/box_discovery.h"
#include "device/tvk_device.h"
#include "events/event_log.h"
#include "events/mqtt_publisher.h"
#include "fixedline/fixed_line_places.h"
#include "localapi/local_notice_state.h"

namespace tvk {

class CloudAccount;
class EventFeed;
class EventStreams;
class WebhookOutbox;
class Mp3Player;
class ContactsHub;
class ContactExchange;
class LocalServer;
class CTvkServer;
class HubHosts;
class MessagesHub;
class MessagesHost;
class NotesHost;

// Where the local HTTP API and the management link listen (0: a free port the system picks).
struct ServerPorts {
    uint16_t http = 8080;
    uint16_t mgmt = 9090;
};

class CMainWndUI : private BoxEvents,
                   private PhoneActions,
                   private LocalCommands,
                   private CallHost,
                   private CallListActions,
                   public EventSink {
  public:
    // Construction prepares the folders and INI keys, copies the template database when the
    // user has none, opens both databases, runs the upgrades and reads the settings and accounts.
    CMainWndUI(MessageLoop& loop, UiShell& shell, AppFolders folders,
               std::unique_ptr<BoxDiscovery> discovery);
    ~CMainWndUI() override;
    CMainWndUI(const CMainWndUI&) = delete;
    CMainWndUI& operator=(const CMainWndUI&) = delete;

    // The servers start with the window when ports are set (the program always sets them).
    void SetServerPorts(ServerPorts ports) { serverPorts_ = ports; }
    // Window initialisation: the lock screen, box discovery and the first rescan, then the
    // local HTTP API and the management link.
    void InitWindow();
    uint16_t HttpPort() const;  // 0 when not listening
    uint16_t MgmtPort() const;

    // The notices other programs poll, and the commands the local HTTP API runs (UI thread).
    LocalNoticeState& Notices() { return notices_; }
    CommandResult RunLocalCommand(const NetCommand& command) override;

    // The custom quit request (exit dialog, tray menu): ends the message loop.
    void Quit();
    // A later start of the program asked to see the window.
    void OnShowRequest();
    // A notice for the user (the message box "Tovrilka提醒").
    void Notice(const std::u16string& text);

    // ---- settings ----
    // Each setter (and each setting the box confirms) changes the record only when the database
    // took the change; a failed save is told to the user and leaves the record as it was.
    const CTvkDataSet& Settings() const { return settings_; }
    bool SaveSettingsRecord();
    void SetIpSwitch(int value);
    void SetIpNumber(std::u16string ipNo);
    void SetProxy(std::u16string ip, std::u16string port);
    void SetRemindSwitch(int value);
    void SetRecControl(int value);
    // Inverts `shortcut` and saves; a failed save leaves it as it was. True when saved.
    bool ToggleShortcut();
    // A clipboard change while screen-word capture is on: the number to offer a quick call for.
    // Watching the clipboard produces no change of its own, so every change counts, the first
    // copy after start included.
    std::optional<std::u16string> OnClipboardText(const std::u16string& text);
    // Asks the box to switch automatic recording; `rec_auto` changes when the box agrees.
    void RequestAutoRecord(bool on);

    // ---- lock screen (screen_lock.h) ----
    bool Lock() { return lock_.Lock(); }
    bool Unlock(const std::u16string& chosen, const std::u16string& password, bool remember,
                bool remembered) {
        return lock_.Unlock(chosen, password, remember, remembered);
    }
    void ForgotPassword(const std::u16string& chosen) { lock_.ForgotPassword(chosen); }
    bool IsLocked() const { return lock_.IsLocked(); }

    // The current account, the stored accounts and the account scope of the databases.
    AccountSession& Session() { return session_; }
    // The note ids whose reminder timer is armed.
    const std::set<int>& ReminderList() const;
    // Arms the reminders of the account's notes whose time lies ahead, reading only ids and
    // times (start-up, headless). Returns how many were armed.
    int ArmNoteReminders();
    // Every list of notes read arms the reminders among its notes whose time lies ahead, each
    // as timer 2048 + note id for its time.
    void ArmNoteReminders(const std::vector<NoteReminderTime>& times);
    // The databases: the user database with its tables, and the number-location database.
    DBUtils& Db() { return db_; }
    // The settings file TovrilkaDialer.ini (any thread).
    const CFileConfig& Ini() const { return ini_; }
    // The boxes: their list, the send queue, the firmware upgrade.
    CTvkDevice& Device() { return device_; }
    const CTvkDevice& Device() const { return device_; }
    const AppFolders& Folders() const { return folders_; }
    MessageLoop& Loop() { return loop_; }
    UiShell& Shell() { return shell_; }
    // What the call list of the temporary contacts page is made from.
    TempContacts::Parts PartsForCallList();

    // ---- dialling and SMS (UI thread) ----
    // Each refusal shows its message and returns false; the message is also kept in
    // LastRefusal() for callers that answer other programs.
    bool Dial(std::u16string number, bool viaPhone, bool showWindow) override;
    bool DialForProgram(std::u16string number, bool viaPhone, bool showWindow) override;
    bool DialByHand(std::u16string number, bool viaPhone) override;
    // The do-not-call entry that holds `number` for the current account, or nothing.
    std::optional<DoNotCallEntry> DoNotCallEntryOf(const std::u16string& number);
    bool DialFromList(const std::u16string& name, std::u16string number, bool viaPhone) override;
    // ---- working a call list (CallListActions) ----
    CallListDatabaseRef ListDatabase() override;
    void AddToDoNotCall(const std::vector<std::u16string>& numbers, const std::u16string& reason,
                        DoNotCallSource source) override;
    bool AddCallbackNote(const std::u16string& name, const std::u16string& number, std::time_t at,
                         const std::u16string& remark) override;
    bool SendSms(std::vector<std::u16string> names, std::vector<std::u16string> numbers,
                 const std::u16string& text) override;
    const std::u16string& LastRefusal() const override { return lastRefusal_; }

    // ---- SMS, templates and notes: what their pages and dialogs ask (messages_hub.h) ----
    MessagesHost& Messages();
    NotesHost& NoteBook();

    // ---- contact book ----
    // Adds the contacts in one transaction (each number normalised, numbers already in the book
    // skipped), reloads the contacts page and says "批量添加联系人成功"; "批量添加联系人失败" when
    // the transaction cannot start. A batch of zero contacts succeeds too.
    std::optional<size_t> AddContactsBatch(const std::vector<CTvkDataContact>& contacts) override;
    // The contact book's list, window, saving and deleting (contacts_hub.h).
    ContactsHub& Contacts() { return *contacts_; }
    // Contacts in and out of files (the import window and --contacts).
    ContactExchange& Exchange() { return *exchange_; }
    // What the import window's worker is given (contact_import_worker.h).
    ContactImportWorker::Setup ContactImportSetup();

    // ---- cloud account ----
    // Log-in, registration, backup and restore of the contacts, version check, feedback.
    CloudAccount& Cloud() { return *cloud_; }

    // ---- what the pages and dialogs are given: one small interface each (hub_hosts.h) ----
    HubHosts& Hosts() { return *hosts_; }

    // ---- calls ----
    // A mobile number received with a trunk prefix loses it ("013912345678" -> "13912345678"
    // but "010..." stays), then every "+86" is removed.
    static std::u16string NormaliseIncoming(std::u16string number);
    // A call from a number whose do-not-call entry blocks incoming calls is rejected at once
    // (RejectBlockedCall), or rings marked as blocked when the setting says so (blocklist_settings.h).
    void OnIncomingCall(const BoxPtr& box, std::u16string number, bool fromPhone, bool mayPopUp);
    void OnMissedCall(std::u16string number);
    // The call the box's events belong to: the newest call bound to `box`, or null.
    ICallBase* FindCallWindow(const BoxPtr& box) const;
    const std::vector<std::unique_ptr<ICallBase>>& CallWindows() const { return callWindows_; }
    // A window closed itself: it leaves the list now and is destroyed on the next turn.
    void ReleaseCallWindow(ICallBase* window) override;
    int AllocateCallTimerId() override { return --lastCallTimerId_; }
    // A recording began (its path for the local API) / was closed and filed into its row.
    void OnRecordingStarted(const std::u16string& path) override;
    // `filed` is the recording's event (file and seconds; its size and digest are added off the
    // UI thread before it is written).
    void OnRecordingFiled(const std::u16string& path, CallEvent filed);

    // ---- the event log for other programs (hub_events.cpp) ----
    EventLog& Events() { return events_; }
    // Writes an event of the current account at this moment; its id, 0 when the database refused
    // it (it is then kept and written later, in order).
    int64_t Emit(std::string_view type, const std::string& callId, Json::Value payload) override;
    // Told, on the UI thread, of the newest event id each time events were written (the stream of
    // the local API wakes its clients).
    void SetEventListener(std::function<void(int64_t lastId)> listener) {
        eventListener_ = std::move(listener);
    }

    // ---- call-log writes the database may refuse (hub_call_log_keeping.cpp) ----
    // Inserts a call's row; when the database refuses it, keeps it to be written later. Returns
    // the row's id, or a ticket (negative) that stands for the row until it is written.
    // The row is written with `event` (when it has a type) and with `outcome` (a call that is over
    // when it is logged: the box's missed calls), in one transaction.
    int LogCall(const CTvkDataCallLog& row, CallEvent event = {}, std::optional<CallOutcome> outcome = {});
    // Files a recording into the row `logId` (an id or a ticket); reported filed once stored.
    void FileRecording(int logId, const std::u16string& recordName, const std::u16string& path,
                       const std::string& callId, long long seconds) override;
    // Writing a recording failed (a full disk): the part written is kept; the user is told.
    void OnRecordingWriteFailed(const std::string& path, int err) override;
    // At start: links each recording that no row names to its call (hub_orphan_recordings.cpp).
    void LinkOrphanRecordings();

    // ---- playback of recordings ----
    // 0 on success, 1 on failure (the error text is shown).
    int Play(const std::string& path);
    void StopPlayback() override;
    // Plays the recording of a call-log row (playingLogId := its id). A row without a recording
    // says "该通话没有录音。" and plays nothing.
    int PlayCallRecording(const CTvkDataCallLog& row);
    int PlayingLogId() const { return playingLogId_; }
    // True from a successful Play until its end or StopPlayback.
    bool IsPlaying() const;
    std::string RecordingPath(const std::u16string& recordid) const;

  protected:
    // ---- BoxEvents: what the hub does with each event of the boxes (hub_device.cpp) ----
    void OnDevicePresence(bool anyBox) override;
    void OnBoxGone(const BoxPtr& box) override;
    void OnDeviceNotice(const std::u16string& text) override { Notice(text); }
    void OnIncomingCallEvent(const BoxPtr& box, const std::u16string& number, bool fromPhone) override;
    void OnMissedCallEvent(const std::u16string& number) override;
    void OnHangUpEvent(const BoxPtr& box) override;
    // Tells pollers of "/api/status" and the management link that a call is over.
    void ReportHangUp();
    void OnOffHookEvent(const BoxPtr& box) override;
    void OnPrefixStored(const std::u16string& digits) override;
    void OnAreaCodeStored(const std::u16string& digits) override;
    void OnAutoRecordReply(bool accepted) override;
    void OnBoxAutoRecord(bool on) override;
    void OnRecordStartEvent(const BoxPtr& box) override;
    void OnRecordStopEvent(const BoxPtr& box) override;
    void OnAudioBlock(const BoxPtr& box, std::span<const uint8_t> bytes) override;
    void OnFirmwareVersion(const std::u16string& version) override;
    void OnUpgradeProgress(int percent) override;
    void OnUpgradeStatus(const std::u16string& text, UpgradeStatusTarget target) override;

    // Timer expiry on the UI thread.
    virtual void OnTimer(int id);

  private:
    bool AnyAppLink() const override { return device_.AnyAppLink(); }
    int PlayRecordingOf(const std::u16string& recordid) override { return Play(RecordingPath(recordid)); }
    // What the hub hands every call window it makes.
    CallParts PartsForCalls();
    void ConfigureFolders();
    void PrepareDatabases();
    bool Refuse(const std::u16string& text);
    // The playback `playId` reached its end (a later playback may have started meanwhile).
    void OnPlaybackFinished(uint64_t playId);
    void StartServers();
    // `prefix` and `dialled`: the dial prefix (none through the phone) and the number as the box
    // dials it, for the window's line.
    void OpenOutgoingCall(const std::u16string& name, const std::u16string& logNumber,
                          const std::u16string& head, const std::u16string& location, bool viaPhone,
                          const BoxPtr& box, bool showWindow, const std::u16string& prefix,
                          const std::u16string& dialled);
    // Binds a new call to its row (`logId`: the row LogCall wrote or kept), its box and line, and
    // shows it or keeps it hidden. An older call of that box and line is over by now (a line carries one
    // call): its window goes first, as the box's hang-up would close it.
    void StartCall(std::unique_ptr<ICallBase> call, const BoxPtr& box, bool phoneLine, bool show, int logId);
    // A call from a number whose entry blocks incoming calls, with the setting to reject them:
    // rejected (RejectBlockedCall), and true. False for any other call.
    bool RejectIfBlocked(const BoxPtr& box, const std::u16string& reported, bool fromPhone);
    // Rejects a ringing call from a blocked number through its box, logs and counts it.
    void RejectBlockedCall(const BoxPtr& box, const std::u16string& number, bool fromPhone,
                           const DoNotCallEntry& entry);
    // Closes the call windows bound to `box` (on `phoneLine` only, unless `anyLine`).
    void EndCallsOf(const BoxPtr& box, bool anyLine, bool phoneLine, const char* why);

    MessageLoop& loop_;
    UiShell& shell_;
    // The boxes report to this hub; the destructor stops them before the rest goes.
    CTvkDevice device_;
    AppFolders folders_;
    CFileConfig ini_;
    CTvkDataSet settings_;
    // Before the sub-hubs that keep references to its tables, so it is made first and goes last.
    DBUtils db_;
    // Where fixed-line numbers are; the location database asks it for numbers it does not know.
    // Shared with the contact import's worker, whose jobs own what they use.
    std::shared_ptr<FixedLinePlaces> fixedLines_ = std::make_shared<FixedLinePlaces>();
    AccountSession session_{db_.UserDb(), db_.Users()};
    ScreenLock lock_{session_, shell_};
    std::unique_ptr<MessagesHub> messages_;  // SMS, templates, notes and the note reminders
    int pendingAutoRecord_ = 0;
    std::u16string lastRefusal_;

    std::vector<std::unique_ptr<ICallBase>> callWindows_;  // the call-window list, creation order
    int lastCallTimerId_ = 0;

    std::unique_ptr<Mp3Player> player_;
    int playingLogId_ = -1;
    uint64_t playId_ = 0;  // the latest playback Play started

    LocalNoticeState notices_;
    ApiBridge bridge_{loop_, device_, notices_, *this, *this};
    std::optional<ServerPorts> serverPorts_;
    std::unique_ptr<LocalServer> localServer_;
    std::unique_ptr<CTvkServer> mgmt_;

    // Applies `change` to the settings record and saves it; the record keeps the change only
    // when the save worked, and a failed save is reported (hub_settings_saves.cpp).
    bool ChangeSettings(const std::function<void(CTvkDataSet&)>& change);

    // Call-log writes the database refused, until it takes them (hub_call_log_keeping.cpp).
    void KeepForLater(const std::string& what);
    void RetryKeptWrites();
    // A last try with the full busy wait; what still cannot be written is logged entry by entry.
    void FlushKeptWritesAtExit();
    PendingCallWrites keptWrites_;
    bool keptWritesTold_ = false;   // the user was told; again only after all were written
    bool keptWritesTimer_ = false;  // kTimerKeptWrites is armed
    std::unique_ptr<ContactsHub> contacts_;
    std::unique_ptr<ContactExchange> exchange_;
    std::unique_ptr<CloudAccount> cloud_;
    // Made last and gone first: each of its parts calls on the hub's other parts.
    std::unique_ptr<HubHosts> hosts_;

    // The event log (hub_events.cpp).
    // A call is over: its outcome goes into its row with call.ended (and call.missed for an
    // incoming call nobody answered).
    void EndCall(ICallBase& call);
    // After events were written: the listener hears of it and trimming is due.
    void OnEventsWritten();
    // Trims one bounded batch and queues the next turn while more is due.
    void TrimEvents();
    EventLog events_{db_.UserDb()};
    // The local API's live event stream and what it reads (made with the servers).
    std::unique_ptr<EventFeed> eventFeed_;
    std::unique_ptr<EventStreams> eventStreams_;
    // Webhooks from the outbox ([webhooks] of the INI), on a thread of their own.
    std::unique_ptr<WebhookOutbox> webhooks_;
    void StartWebhooks();
    // MQTT ([mqtt] of the INI), on a thread of its own; its state changes come back through the
    // loop while `mqttAlive_` holds.
    std::unique_ptr<MqttPublisher> mqtt_;
    std::shared_ptr<bool> mqttAlive_;
    MqttStatus mqttStatus_;
    void StartMqtt();
    void OnMqttStatus(const MqttStatus& status);
    // Tells the stream, the webhooks and MQTT that events up to `lastId` are in the log.
    void PublishEvents(int64_t lastId);
    EventLogLimits eventLimits_;
    bool eventTrimQueued_ = false;
    bool endingHub_ = false;   // the destructor runs: nothing more is queued on the loop
    bool boxPresent_ = false;  // for box.connected and box.disconnected
    std::function<void(int64_t)> eventListener_;
    // Reads a filed recording's size and SHA-256 off the UI thread, in filing order.
    Worker recordingDigests_{loop_, "rec-digest"};
};

}  // namespace tvk
