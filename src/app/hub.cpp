/*
 * Builds, starts and tears down the hub. The constructor wires the sub-hubs (messages, contacts,
 * cloud, contact exchange, hosts) to the databases, loop and shell in an order where each part's
 * dependencies already exist; it then makes the folders, opens the databases and reads the stored
 * settings and accounts. InitWindow, called later, starts discovery, the servers, webhooks and
 * MQTT. The destructor stops every thread and server before it ends calls, flushes kept writes and
 * closes the database. The rest forwards settings changes through ChangeSettings, reminders to
 * MessagesHub, and timer ids to their owners.
 */
#include "app/hub.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/cloud_account.h"
#include "app/contact_exchange.h"
#include "app/contacts_hub.h"
#include "app/desktop_rules.h"
#include "app/event_log_feed.h"
#include "app/fixed_line_lookup.h"
#include "app/hub_hosts.h"
#include "app/messages_hub.h"
#include "app/user_db_file.h"
#include "common/log.h"
#include "common/text.h"
#include "device/box_protocol.h"
#include "events/webhook_outbox.h"
#include "localapi/local_server.h"
#include "mgmt/mgmt_peer.h"
#include "mgmt/tvk_server.h"
#include "platform/mp3_player.h"
#include "platform/paths.h"

namespace tvk {
namespace {

// TVK_NULL_AUDIO=<speed> plays recordings without a sound device (tests, servers); the speed is
// how many times faster than real time the silent playback runs.
Mp3PlayerOptions PlayerOptionsFromEnvironment() {
    // Default options play through the sound device; only a set TVK_NULL_AUDIO changes them.
    Mp3PlayerOptions o;
    if (const char* v = std::getenv("TVK_NULL_AUDIO")) {
        o.nullOutputOnly = true;
        // For example, TVK_NULL_AUDIO=4 plays a 60-second recording silently in about 15 seconds.
        o.nullOutputSpeed = std::atof(v);
    }
    return o;
}

}  // namespace

// Members are built in declaration order, so db_ exists before messages_ and contacts_ take its
// tables, and messages_ exists before contacts_ asks for its Reminders(). device_ is handed *this
// before the rest of the hub is built.
CMainWndUI::CMainWndUI(MessageLoop& loop, UiShell& shell, AppFolders folders,
                       std::unique_ptr<BoxDiscovery> discovery)
    : loop_(loop),
      shell_(shell),
      device_(loop, std::move(discovery), *this),
      folders_(std::move(folders)),
      messages_(std::make_unique<MessagesHub>(MessagesHub::Parts{.loop = loop_,
                                                                 .shell = shell_,
                                                                 .sms = db_.Sms(),
                                                                 .templates = db_.Templates(),
                                                                 .notes = db_.Notes(),
                                                                 .contacts = db_.Contacts(),
                                                                 .callLog = db_.CallLog(),
                                                                 .userDb = db_.UserDb(),
                                                                 .phone = *this,
                                                                 .events = *this})),
      // The end of a playback comes on the player's thread.
      player_(std::make_unique<Mp3Player>(
          [this](uint64_t playId) { loop_.post([this, playId] { OnPlaybackFinished(playId); }); },
          PlayerOptionsFromEnvironment())),
      contacts_(std::make_unique<ContactsHub>(ContactsHub::Parts{.loop = loop_,
                                                                 .shell = shell_,
                                                                 .contacts = db_.Contacts(),
                                                                 .notes = db_.Notes(),
                                                                 .callLog = db_.CallLog(),
                                                                 .location = db_.Location(),
                                                                 .session = session_,
                                                                 .userDbPath = folders_.userDb,
                                                                 .reminders = messages_->Reminders(),
                                                                 .phone = *this})) {
    // The handler is set before anything in construction or InitWindow can arm a timer.
    loop_.setTimerHandler([this](int id) { OnTimer(id); });
    // The folders must exist before the INI file and the databases inside them are made or opened.
    ConfigureFolders();
    PrepareDatabases();
    // The number shown when a firmware upgrade fails: a setting, for whoever supports the boxes.
    if (auto phone = ini_.GetValue(u"support", u"phone"); !phone.empty())
        device_.SetSupportPhone(phone);
    // cloud_ is made in the body, after PrepareDatabases, so it sees the stored settings and
    // session.
    cloud_ = std::make_unique<CloudAccount>(CloudAccount::Parts{.loop = loop_,
                                                                .shell = shell_,
                                                                .ini = ini_,
                                                                .settings = settings_,
                                                                .cookieFile = folders_.cookieFile,
                                                                .session = session_,
                                                                .userDb = db_.UserDb(),
                                                                .contacts = db_.Contacts()});
    // The changed callback refreshes the contacts pages; contacts_ was already made in the
    // initialiser list.
    exchange_ = std::make_unique<ContactExchange>(
        ContactExchange::Parts{.contacts = db_.Contacts(),
                               .location = db_.Location(),
                               .headsFolder = folders_.data + "Heads/",
                               .changed = [this] { contacts_->RefreshAllPages(); }});
    // Made last because its parts call on all the others.
    hosts_ = std::make_unique<HubHosts>(*this);
    // Reminders follow the account: its own are armed, those that came due while it was away show.
    session_.Listen([this] { messages_->OnAccountChanged(); });
}

// endingHub_ goes first so any handler that still runs during teardown queues nothing more on the
// loop.
CMainWndUI::~CMainWndUI() {
    endingHub_ = true;
    // The cloud requests, the servers and the boxes' readers first: nothing may call into the hub
    // while it goes away.
    cloud_.reset();
    if (localServer_)
        localServer_->Stop();
    if (eventStreams_)
        eventStreams_->Stop();
    if (webhooks_)
        webhooks_->Stop();
    // State changes come back through the loop only while this flag holds, so it is dropped before
    // MQTT stops.
    mqttAlive_.reset();
    if (mqtt_)
        mqtt_->Stop();
    mgmt_.reset();
    // Boxes stop before the calls end, so no box event reaches a call window being torn down.
    device_.StopDevices();
    player_->Stop();
    // Calls still on end with the program: their outcome so far is what is known.
    for (const auto& w : callWindows_)
        EndCall(*w);
    callWindows_.clear();
    // After EndCall, whose outcome writes may themselves have been kept for later.
    FlushKeptWritesAtExit();
    contacts_->CloseWindow();
    shell_.Teardown();
    ::unlink(folders_.cookieFile.c_str());
    messages_->Reminders().DisarmAll();
    // No timer may fire into the half-destroyed hub: the transfer timer is killed and the handler
    // removed.
    loop_.killTimer(kTimerContactTransfer);
    loop_.setTimerHandler(nullptr);
    loop_.quit(0);
    // Closed last, after every writer above is done.
    db_.Close();
}

void CMainWndUI::ConfigureFolders() {
    for (const std::string* dir : {&folders_.root, &folders_.rec, &folders_.data, &folders_.log}) {
        // Recordings and the database are private: Rec/ and Data/ are the user's alone.
        const bool made =
            dir == &folders_.rec || dir == &folders_.data ? MakePrivateFolder(*dir) : MakeFolder(*dir);
        // A failure is only logged; construction goes on.
        if (!made)
            spdlog::error("Cannot create the folder {}: {}", *dir, std::strerror(errno));
    }
    ini_.SetIniPath(folders_.ini);
    // The file must exist before the folder keys below are written into it.
    ini_.EnsureIniFile();
    ini_.SetValue(u"selection_path", u"key_root", U16(folders_.root));
    ini_.SetValue(u"selection_path", u"key_data", U16(folders_.data));
    ini_.SetValue(u"selection_path", u"key_log", U16(folders_.log));
    ini_.SetValue(u"selection_path", u"key_rec", U16(folders_.rec));
}

ContactImportWorker::Setup CMainWndUI::ContactImportSetup() {
    return ContactImportWorker::Setup{
        .userDb = U16(folders_.userDb),
        .locationDb = U16(folders_.locationDb),
        .headsFolder = folders_.data + "Heads/",
        .account = [this] { return db_.UserDb().Account(); },
        .fixedLines =
            [this] {
                // The job shares ownership of the fixed-line places, and the two prefixes are
                // copied when the worker calls this lambda, so later settings changes do not reach
                // a job already running.
                return MakeFixedLineLookup(std::shared_ptr<const FixedLinePlaces>(fixedLines_),
                                           std::vector<std::u16string>{settings_.fcode, settings_.ip_no});
            },
        .changed = [this] { contacts_->RefreshAllPages(); }};
}

void CMainWndUI::PrepareDatabases() {
    // Runs before Open so that a first run opens a copy of the template rather than an empty file.
    CopyTemplateOnce(folders_.templateDb, folders_.userDb);
    db_.Open(U16(folders_.userDb), U16(folders_.locationDb));
    // The renames are loaded before the lookup that uses them is installed.
    fixedLines_->LoadRenames(RenamedPlacesPath(folders_));
    // The outside-line and IP prefixes the dial rules add may stand before a fixed number's trunk 0.
    db_.Location().SetFixedLineLookup(MakeFixedLineLookup(*fixedLines_, [this] {
        return std::vector<std::u16string>{settings_.fcode, settings_.ip_no};
    }));
    // A missing location database costs only the locations, so the user's own data is still read.
    if (!db_.UserDb().IsOpen())
        return;
    // Upgrades run before the event table, settings and accounts are read, so those reads see the
    // current schema.
    db_.UserDb().RunUpgrades();
    events_.EnsureTable();
    eventLimits_ = LoadEventLogLimits(ini_);
    settings_ = db_.Settings().Read();
    session_.ReadStored();
    LinkOrphanRecordings();
}

void CMainWndUI::InitWindow() {
    // Logged out and locked first; unlocking is what logs in.
    shell_.SetLoggedIn(false);
    lock_.ShowAtStart();
    // The reminders of the account's notes are armed at start, with or without a notes page.
    messages_->ArmReminders();
    device_.StartDiscovery();
    StartServers();
    StartWebhooks();
    StartMqtt();
    // Set after StartServers, so PublishEvents finds the event stream already made.
    SetEventListener([this](int64_t lastId) { PublishEvents(lastId); });
    // Once the local servers run: is a newer version published?
    cloud_->CheckVersion(false);
}

void CMainWndUI::StartServers() {
    // Without ports no server starts and HttpPort and MgmtPort return 0.
    if (!serverPorts_)
        return;
    LocalServerConfig http;
    http.port = serverPorts_->http;
    http.api = LoadLocalApiSettings(ini_);
    // The feed and stream are made once and kept across later calls; Notify starts them at the
    // log's current last id.
    if (!eventStreams_) {
        eventFeed_ = std::make_unique<EventLogFeed>(folders_.userDb);
        eventStreams_ = std::make_unique<EventStreams>(*eventFeed_);
        eventStreams_->Notify(events_.LastId());
        eventStreams_->Start();
    }
    http.streams = eventStreams_.get();
    localServer_ = std::make_unique<LocalServer>(bridge_, notices_, http);
    localServer_->Start();
    // The management link is likewise made once; later calls only start it again.
    if (!mgmt_) {
        MgmtLinkSettings link;
        link.port = serverPorts_->mgmt;
        // The management system set in its dialog is the only peer the link accepts.
        const std::string saved = U8(ini_.GetValue(u"mgmt", u"ip"));
        // When LinkPeerAddress gives nothing, the saved text is used unchanged as the allowed
        // peer.
        link.allowedPeer = LinkPeerAddress(saved).value_or(saved);
        mgmt_ = std::make_unique<CTvkServer>(bridge_, link);
    }
    mgmt_->start();
}

uint16_t CMainWndUI::HttpPort() const {
    return localServer_ ? localServer_->Port() : 0;
}
uint16_t CMainWndUI::MgmtPort() const {
    return mgmt_ ? mgmt_->port() : 0;
}

void CMainWndUI::Quit() {
    loop_.quit(0);
}

void CMainWndUI::OnShowRequest() {
    spdlog::info("A second start asked this instance to show its window");
    shell_.ShowMainWindow();
}

TempContacts::Parts CMainWndUI::PartsForCallList() {
    return {
        .loop = loop_, .ini = ini_, .folders = folders_, .shell = shell_, .actions = *this, .events = *this};
}

void CMainWndUI::Notice(const std::u16string& text) {
    shell_.ShowNotice(text);
}

std::optional<size_t> CMainWndUI::AddContactsBatch(const std::vector<CTvkDataContact>& contacts) {
    // Each gets its location, as a contact saved one at a time does.
    std::vector<CTvkDataContact> located = contacts;
    for (CTvkDataContact& c : located) {
        if (c.guisudi.empty() && !c.phone.empty())
            c.guisudi = db_.Location().Describe(c.phone);
    }
    const std::optional<size_t> added = db_.Contacts().AddAll(located);
    // A failed batch shows the notice and leaves the contacts page as it was.
    if (!added) {
        Notice(u"批量添加联系人失败");
        return std::nullopt;
    }
    shell_.ReloadPage(Page::kContacts);
    return added;
}

bool CMainWndUI::SaveSettingsRecord() {
    return db_.Settings().Save(settings_);
}

void CMainWndUI::SetIpSwitch(int value) {
    // The lambda captures by reference; ChangeSettings applies it before it returns and keeps the
    // change only if the save succeeds.
    ChangeSettings([&](CTvkDataSet& s) { s.ip_switch = value; });
}

void CMainWndUI::SetIpNumber(std::u16string ipNo) {
    ChangeSettings([&](CTvkDataSet& s) { s.ip_no = std::move(ipNo); });
}

void CMainWndUI::SetProxy(std::u16string ip, std::u16string port) {
    ChangeSettings([&](CTvkDataSet& s) {
        s.proxy_ip = std::move(ip);
        s.proxy_port = std::move(port);
    });
}

void CMainWndUI::SetRemindSwitch(int value) {
    ChangeSettings([&](CTvkDataSet& s) { s.remind_switch = value; });
}

void CMainWndUI::SetRecControl(int value) {
    ChangeSettings([&](CTvkDataSet& s) { s.rec_contrl = value; });
}

bool CMainWndUI::ToggleShortcut() {
    // Any nonzero value becomes 0 and 0 becomes 1.
    return ChangeSettings([](CTvkDataSet& s) { s.shortcut = s.shortcut ? 0 : 1; });
}

// The hub's note-timer base and NoteReminders' base must match, or OnTimer would route reminder
// ids wrongly.
static_assert(kTimerNoteBase == NoteReminders::kTimerBase);

int CMainWndUI::ArmNoteReminders() {
    return messages_->ArmReminders();
}

void CMainWndUI::ArmNoteReminders(const std::vector<NoteReminderTime>& times) {
    messages_->Reminders().ArmAhead(times);
}

const std::set<int>& CMainWndUI::ReminderList() const {
    return messages_->Reminders().Armed();
}

MessagesHost& CMainWndUI::Messages() {
    return *messages_;
}

NotesHost& CMainWndUI::NoteBook() {
    return *messages_;
}

std::optional<std::u16string> CMainWndUI::OnClipboardText(const std::u16string& text) {
    // With screen-word capture off (shortcut 0) or an empty clipboard, nothing is offered.
    if (settings_.shortcut == 0 || text.empty())
        return std::nullopt;
    return ScanCopiedNumber(text);
}

void CMainWndUI::RequestAutoRecord(bool on) {
    // Remembered even when no box is present; rec_auto itself changes only on the box's reply.
    pendingAutoRecord_ = on ? 1 : 0;
    if (!device_.AnyBox()) {
        Notice(u"请先连接设备后在设置自动录音");
        return;
    }
    device_.Enqueue(nullptr, ShortCommand(on ? kCmdAutoRecordOn : kCmdAutoRecordOff));
}

void CMainWndUI::OnTimer(int id) {
    // AllocateCallTimerId counts down from 0, so call windows get -1, -2, -3 and so on; only
    // outgoing-call windows (CCallOutUI) carrying that id tick.
    if (id < 0) {  // a call window's one-second timer
        for (const auto& w : callWindows_) {
            auto* out = dynamic_cast<CCallOutUI*>(w.get());
            if (out && out->TimerId() == id)
                out->Tick();
        }
        return;
    }
    if (id == kTimerKeptWrites) {
        RetryKeptWrites();
        return;
    }
    if (id == kTimerContactTransfer) {
        cloud_->OnTransferTimeout();
    } else if (NoteReminders::IsReminderTimer(id)) {
        messages_->Reminders().OnTimer(id);
    }
}

}  // namespace tvk
