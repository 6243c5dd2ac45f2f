/*
 * Stands in for the screen when the program runs without one. Each request is logged and, where it
 * can be read back, kept as state. Histories kept through Remember hold only the newest kHistory
 * entries. Call and contact windows are records of the texts and flags set on them; they log when
 * shown and on their first close. AskConfirmation answers with the preset confirmationAnswer_ and
 * calls onOk at once when that answer is yes.
 */
#include "app/headless_shell.h"

#include "app/call_window.h"
#include "common/log.h"
#include "common/text.h"

namespace tvk {
namespace {

// Keeps the newest HeadlessShell::kHistory entries.
template <class T>
void Remember(std::vector<T>& history, T value) {
    // Drops the oldest entry before adding once the history is full, so the size never exceeds
    // kHistory.
    if (history.size() >= HeadlessShell::kHistory)
        history.erase(history.begin());
    history.push_back(std::move(value));
}

}  // namespace

// ---- HeadlessCallView --------------------------------------------------------------------------

void HeadlessCallView::Show(bool visible) {
    shown_ = visible;
    // Stays true once the window has been shown, so Close can still log which kind of call it was
    // after the window is hidden.
    everShown_ = everShown_ || visible;
    spdlog::info("{} \"{}\": {} {} {}", visible ? "Call window" : "Call without a window", U8(title_),
                 U8(Text("labelName")), U8(Text("labelPhone") + Text("labelMobile")), U8(Text("labelAddr")));
}

void HeadlessCallView::SetRemarks(bool expanded, const std::vector<Remark>& remarks) {
    remarksExpanded_ = expanded;
    remarks_ = remarks;
}

void HeadlessCallView::Close() {
    // Logs only the first close; later calls just clear the flags again.
    if (!closed_)
        spdlog::info("{} \"{}\" closed", everShown_ ? "Call window" : "Call without a window", U8(title_));
    closed_ = true;
    shown_ = false;
}

std::u16string HeadlessCallView::Text(const std::string& control) const {
    auto it = texts_.find(control);
    return it == texts_.end() ? u"" : it->second;
}

bool HeadlessCallView::Enabled(const std::string& control) const {
    auto it = enabled_.find(control);
    // A control never set counts as enabled, and in Visible as visible.
    return it == enabled_.end() || it->second;
}

bool HeadlessCallView::Visible(const std::string& control) const {
    auto it = visible_.find(control);
    return it == visible_.end() || it->second;
}

// ---- HeadlessContactView -----------------------------------------------------------------------

void HeadlessContactView::ShowDetails(const ContactDetails& details) {
    details_ = details;
    // The editing flag decides which phone Show logs: the editor's or the details'.
    editing_ = false;
}

void HeadlessContactView::ShowEditor(const ContactFields& fields) {
    fields_ = fields;
    editing_ = true;
}

void HeadlessContactView::Show() {
    shown_ = true;
    spdlog::info("Contact window \"{}\": {}", U8(title_), U8(editing_ ? fields_.phone : details_.phone));
}

void HeadlessContactView::Close() {
    if (!closed_)
        spdlog::info("Contact window \"{}\" closed", U8(title_));
    closed_ = true;
    shown_ = false;
}

// ---- HeadlessShell -----------------------------------------------------------------------------

void HeadlessShell::ShowNotice(const std::u16string& text) {
    Remember(notices_, text);
    spdlog::info("Tovrilka提醒: {}", LogExcerpt(U8(text), kLoggedNoticeBytes));
}

void HeadlessShell::ShowMainWindow() {
    ++showRequests_;
    spdlog::info("Asked to show the main window (headless: nothing to show)");
}

void HeadlessShell::SetDeviceIndicator(bool connected) {
    // Logs only when the state differs from the stored one.
    if (connected != deviceConnected_)
        spdlog::info("Box {}", connected ? "connected" : "disconnected");
    deviceConnected_ = connected;
}

void HeadlessShell::ReloadPage(Page page) {
    // operator[] starts an unseen page at 0 before counting.
    ++reloads_[page];
}

int HeadlessShell::reloads(Page page) const {
    auto it = reloads_.find(page);
    return it == reloads_.end() ? 0 : it->second;
}

std::unique_ptr<CallWindowView> HeadlessShell::CreateCallWindow(ICallBase& logic) {
    // The view takes the logic's title once, when it is created.
    return std::make_unique<HeadlessCallView>(logic.Title());
}

// The note's name is not used; only the number and call id are kept.
void HeadlessShell::OpenNewNote(const std::u16string& number, const std::u16string&, int logId) {
    Remember(newNotes_, std::make_pair(number, logId));
    spdlog::info("New note for {} (call {})", U8(number), logId);
}

void HeadlessShell::OpenNoteReminder(const CTvkDataNote& note) {
    // Both the id and the whole note are kept, in histories bounded alike.
    Remember(reminders_, note.id);
    Remember(reminderNotes_, note);
    // Headless, the log is the reminder: who the note is about and what it says.
    spdlog::info("笔记提醒 ({}): {} {} {}", U8(note.notetime), U8(note.name), U8(note.phone),
                 U8(note.content));
}

void HeadlessShell::OnPlaybackFinished(int logId) {
    Remember(playbackEnds_, logId);
    spdlog::info("Playback of call {} finished", logId);
}

// The current account is not used, and lockShown_ is never cleared here.
void HeadlessShell::ShowLockScreen(const std::vector<CTvkAccount>& accounts, const CTvkAccount&) {
    lockShown_ = true;
    spdlog::info("Locked ({} stored accounts)", accounts.size());
}

void HeadlessShell::OpenPasswordRecovery(const std::u16string& acount) {
    recoveryAccount_ = acount;
    spdlog::info("Password recovery asked for account {}", U8(acount));
}

void HeadlessShell::SetUpgradeStatus(const std::u16string& text) {
    spdlog::info("Upgrade: {}", U8(text));
}

void HeadlessShell::SetUpgradeProgress(int percent) {
    Remember(upgradeProgress_, percent);
    spdlog::info("固件升级中:{}%", percent);
}

void HeadlessShell::SetFirmwareVersion(const std::u16string& version) {
    spdlog::info("Box firmware version {}", U8(version));
}

}  // namespace tvk

namespace tvk {

std::unique_ptr<ContactWindowView> HeadlessShell::CreateContactWindow(CContactInfo&) {
    return std::make_unique<HeadlessContactView>();
}

void HeadlessShell::AskConfirmation(const std::u16string& title, const std::u16string& question,
                                    std::function<void()> onOk) {
    // Questions are kept without the kHistory bound.
    questions_.push_back(title + u": " + question);
    spdlog::info("{}: {} ({})", U8(title), U8(question), confirmationAnswer_ ? "yes" : "no");
    // onOk runs at once, inside this call, before it returns.
    if (confirmationAnswer_)
        onOk();
}

}  // namespace tvk
