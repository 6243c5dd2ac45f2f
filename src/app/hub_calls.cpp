// Calls: incoming and missed calls, the call-window list, recordings and their playback.
#include <unistd.h>

#include <algorithm>

#include "app/blocklist_settings.h"
#include "app/contacts_hub.h"
#include "app/hub.h"
#include "app/messages_hub.h"
#include "common/log.h"
#include "common/text.h"
#include "common/time_text.h"
#include "device/box_protocol.h"
#include "platform/mp3_player.h"

namespace tvk {

std::u16string CMainWndUI::NormaliseIncoming(std::u16string number) {
    if (number.size() >= 3 && number[0] == u'0' && number[1] == u'1' && number[2] != u'0')
        number.erase(0, 1);
    return ReplaceAll(number, u"+86", u"");
}

bool CMainWndUI::RejectIfBlocked(const BoxPtr& box, const std::u16string& reported, bool fromPhone) {
    const std::u16string number = NormaliseIncoming(reported);
    const std::optional<DoNotCallEntry> blocking = db_.DoNotCall().FindBlocking(number);
    if (!blocking || ReadBlockedCallHandling(ini_) == BlockedCallHandling::kShowMarked)
        return false;
    RejectBlockedCall(box, number, fromPhone, *blocking);
    return true;
}

void CMainWndUI::OnIncomingCall(const BoxPtr& box, std::u16string number, bool fromPhone, bool mayPopUp) {
    if (RejectIfBlocked(box, number, fromPhone))
        return;
    number = NormaliseIncoming(std::move(number));
    // Blocked, and the setting says to show it marked.
    const std::optional<DoNotCallEntry> blocking = db_.DoNotCall().FindBlocking(number);
    const bool markOnly = blocking.has_value();
    StopPlayback();
    const CTvkDataContact contact = db_.Contacts().ByNumber(number);
    const std::u16string location = db_.Location().Describe(number);
    spdlog::info("Incoming call from {} ({}), {}", U8(number), fromPhone ? "phone" : "fixed line",
                 U8(location));

    CTvkDataCallLog row;
    row.name = contact.name;
    row.head = contact.head;
    row.phone = number;
    row.logtime = FormatLogTime(std::time(nullptr));
    row.type = fromPhone ? kCallPhoneIn : kCallFixedIn;
    row.guisudi = location;
    Json::Value ringing;
    ringing["number"] = U8(number);
    ringing["name"] = U8(contact.name);
    ringing["location"] = U8(location);
    ringing["line"] = LineName(fromPhone);
    ringing["direction"] = "in";
    if (markOnly) {
        // "Show, but mark as blocked": the call rings as any other; its row, its event and its
        // window say that the number is blocked.
        row.blocked = kBlockedMarked;
        ringing["blocked"] = U8(blocking->number);
        spdlog::info("Call from {} is on the blocklist ({}): shown, marked as blocked", U8(number),
                     U8(blocking->number));
        if (!db_.DoNotCall().CountBlocked(blocking->id))
            spdlog::warn("The blocked call was not counted: {}", db_.UserDb().LastError());
    }
    const std::string callId = NewCallId();
    const int logId = LogCall(row, CallEvent{"call.ringing", callId, ringing, std::time(nullptr)});

    // The call is bound to its box whether it pops up or not, so the box's recording is made and
    // filed into the row with the pop-up switched off or left to a program that polls for calls.
    const bool popUp = settings_.remind_switch > 0 && mayPopUp;
    const std::u16string shownLocation = markOnly ? location + u" · " + kBlockedMark : location;
    auto window =
        std::make_unique<CCallInUI>(PartsForCalls(), number, contact.name, shownLocation, contact.head);
    window->SetCallId(callId);
    StartCall(std::move(window), box, fromPhone, popUp, logId);
}

void CMainWndUI::RejectBlockedCall(const BoxPtr& box, const std::u16string& number, bool fromPhone,
                                   const DoNotCallEntry& entry) {
    // The box's own reject (hang-up) frame first, ahead of anything queued, to the ringing box
    // only: another box may carry a call the user is on. Nothing shows and nothing playing stops.
    if (!device_.EnqueueFirst(box, ShortCommand(kCmdHangUp)))
        spdlog::warn("The blocked call from {} could not be rejected: no box takes frames", U8(number));
    spdlog::info("Blocked call from {} rejected (blocklist entry {})", U8(number), U8(entry.number));

    CTvkDataCallLog row;
    row.name = db_.Contacts().ByNumber(number).name;
    row.phone = number;
    row.logtime = FormatLogTime(std::time(nullptr));
    row.type = fromPhone ? kCallPhoneIn : kCallFixedIn;
    row.guisudi = db_.Location().Describe(number);
    row.blocked = kBlockedRejected;
    Json::Value blocked;
    blocked["number"] = U8(number);
    blocked["location"] = U8(row.guisudi);
    blocked["line"] = LineName(fromPhone);
    blocked["direction"] = "in";
    blocked["blocked"] = U8(entry.number);
    LogCall(row, CallEvent{"call.blocked", NewCallId(), blocked, std::time(nullptr)},
            CallOutcome{true, false, 0});
    if (!db_.DoNotCall().CountBlocked(entry.id))
        spdlog::warn("The blocked call was not counted: {}", db_.UserDb().LastError());
}

CallParts CMainWndUI::PartsForCalls() {
    return CallParts{.loop = loop_,
                     .shell = shell_,
                     .device = device_,
                     .settings = settings_,
                     .recFolder = folders_.rec,
                     .callLog = db_.CallLog(),
                     .notes = *messages_,
                     .contacts = *contacts_,
                     .host = *this};
}

void CMainWndUI::StartCall(std::unique_ptr<ICallBase> call, const BoxPtr& box, bool phoneLine, bool show,
                           int logId) {
    EndCallsOf(box, false, phoneLine, "a new call began on its line");
    call->SetLogId(logId);
    call->SetBox(box);
    call->SetPhoneLine(phoneLine);
    call->View().Show(show);
    callWindows_.push_back(std::move(call));
}

void CMainWndUI::EndCallsOf(const BoxPtr& box, bool anyLine, bool phoneLine, const char* why) {
    std::vector<ICallBase*> ended;
    for (const auto& w : callWindows_) {
        if (w->GetBox() == box && (anyLine || w->OnPhoneLine() == phoneLine))
            ended.push_back(w.get());
    }
    for (ICallBase* w : ended) {
        spdlog::info("Call with {} ended: {}", U8(w->Number()), why);
        w->CloseWindow();
    }
}

void CMainWndUI::OnBoxGone(const BoxPtr& box) {
    // Its hang-up can never come now: its calls end here, their recordings filed, and pollers
    // and the management link learn that the call is over as they would from the box.
    const bool hadCall = FindCallWindow(box) != nullptr;
    EndCallsOf(box, true, false, "its box went away");
    if (hadCall)
        ReportHangUp();
}

void CMainWndUI::OnMissedCall(std::u16string number) {
    number = NormaliseIncoming(std::move(number));
    CTvkDataCallLog row;
    row.phone = number;
    row.logtime = FormatLogTime(std::time(nullptr));
    row.type = kCallFixedMissed;
    row.guisudi = db_.Location().Describe(number);
    // A call the box kept in its missed-call queue: over before the program heard of it.
    Json::Value missed;
    missed["number"] = U8(number);
    missed["location"] = U8(row.guisudi);
    missed["line"] = LineName(false);
    missed["source"] = "box_queue";
    LogCall(row, CallEvent{"call.missed", NewCallId(), missed, std::time(nullptr)},
            CallOutcome{true, false, 0});
}

ICallBase* CMainWndUI::FindCallWindow(const BoxPtr& box) const {
    // The newest: an older call of the box (on its other line) must not take the new call's
    // recording or hang-up.
    for (auto it = callWindows_.rbegin(); it != callWindows_.rend(); ++it) {
        if ((*it)->GetBox() == box)
            return it->get();
    }
    return nullptr;
}

void CMainWndUI::ReleaseCallWindow(ICallBase* window) {
    auto it = std::find_if(callWindows_.begin(), callWindows_.end(),
                           [&](const auto& w) { return w.get() == window; });
    if (it == callWindows_.end())
        return;
    EndCall(**it);
    // The window may be inside one of its own methods: it is destroyed on the next turn.
    std::shared_ptr<ICallBase> closing(std::move(*it));
    callWindows_.erase(it);
    loop_.post([closing] {});
}

void CMainWndUI::OnRecordingStarted(const std::u16string& path) {
    spdlog::info("Recording to {}", U8(path));
    notices_.SetRecordingPath(path);
}

// ---- playback ----------------------------------------------------------------------------------

std::string CMainWndUI::RecordingPath(const std::u16string& recordid) const {
    return folders_.rec + U8(recordid) + ".mp3";
}

int CMainWndUI::Play(const std::string& path) {
    auto played = player_->Play(path);
    if (!played) {
        spdlog::warn("{}", played.error());
        Notice(::access(path.c_str(), F_OK) != 0 ? u"录音文件不存在：" + U16(path)
                                                 : u"录音文件无法播放：" + U16(path));
        return 1;
    }
    playId_ = *played;
    return 0;
}

bool CMainWndUI::IsPlaying() const {
    return player_->IsPlaying();
}

void CMainWndUI::StopPlayback() {
    player_->Stop();
}

int CMainWndUI::PlayCallRecording(const CTvkDataCallLog& row) {
    if (row.recordid.empty()) {
        Notice(u"该通话没有录音。");
        return 1;
    }
    playingLogId_ = row.id;
    return Play(RecordingPath(row.recordid));
}

void CMainWndUI::OnPlaybackFinished(uint64_t playId) {
    // The end of an earlier playback, handled after a new one began: the new one still plays.
    if (playId != playId_)
        return;
    shell_.OnPlaybackFinished(playingLogId_);
}

}  // namespace tvk
