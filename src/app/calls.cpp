// Calls: incoming and missed calls, the call-window list, recordings and their playback.
#include <algorithm>

#include "app/main_window.h"
#include "common/log.h"
#include "common/text.h"
#include "common/time_text.h"
#include "platform/mp3_player.h"

namespace tvk {

std::u16string CMainWndUI::NormaliseIncoming(std::u16string number) {
    // A number starting "01" and then anything but 0 loses its leading 0 ("013912345678" becomes
    // "13912345678", "010..." stays); then every "+86" is removed.
    if (number.size() >= 3 && number[0] == u'0' && number[1] == u'1' && number[2] != u'0')
        number.erase(0, 1);
    return ReplaceAll(number, u"+86", u"");
}

void CMainWndUI::OnIncomingCall(const BoxPtr& box, std::u16string number, bool fromPhone, bool mayPopUp) {
    StopPlayback();
    number = NormaliseIncoming(std::move(number));
    const CTvkDataContact contact = ContactByNumber(number);
    const std::u16string location = NumberLocation(number);
    spdlog::info("Incoming call from {} ({}), {}", U8(number), fromPhone ? "phone" : "fixed line",
                 U8(location));

    CTvkDataCallLog row;
    row.name = contact.name;
    row.head = contact.head;
    row.phone = number;
    row.logtime = FormatLogTime(std::time(nullptr));
    row.type = fromPhone ? kCallPhoneIn : kCallFixedIn;
    row.guisudi = location;
    // The page reloads only when AddCall reports success; the row is added whether or not a window
    // pops up.
    if (AddCall(row))
        shell_.ReloadPage(Page::kCallLog);

    if (settings_.remind_switch > 0 && mayPopUp) {
        auto window = std::make_unique<CCallInUI>(*this, number, contact.name, location, contact.head);
        window->View().Show(true);
        // The window takes the id of the account's newest call, read after AddCall; FileRecording
        // later files the recording under that id.
        window->SetLogId(LatestCallOfAccount().id);
        window->SetBox(box);
        callWindows_.push_back(std::move(window));
    }
}

void CMainWndUI::OnMissedCall(std::u16string number) {
    number = NormaliseIncoming(std::move(number));
    CTvkDataCallLog row;
    row.phone = number;
    row.logtime = FormatLogTime(std::time(nullptr));
    row.type = kCallFixedMissed;
    row.guisudi = NumberLocation(number);
    if (AddCall(row))
        shell_.ReloadPage(Page::kCallLog);
}

// The first window holding the same box pointer; null when none does.
ICallBase* CMainWndUI::FindCallWindow(const BoxPtr& box) const {
    for (const auto& w : callWindows_) {
        if (w->GetBox() == box)
            return w.get();
    }
    return nullptr;
}

void CMainWndUI::ReleaseCallWindow(ICallBase* window) {
    auto it = std::find_if(callWindows_.begin(), callWindows_.end(),
                           [&](const auto& w) { return w.get() == window; });
    if (it == callWindows_.end())
        return;
    // The window may be inside one of its own methods: it is destroyed on the next turn.
    std::shared_ptr<ICallBase> closing(std::move(*it));
    callWindows_.erase(it);
    loop_.post([closing] {});
}

void CMainWndUI::OnRecordingStarted(const std::u16string& path) {
    spdlog::info("Recording to {}", U8(path));
    notices_.SetRecordingPath(path);
}

void CMainWndUI::OnRecordingFiled(const std::u16string& path) {
    notices_.SetRecording(path);
    shell_.ReloadPage(Page::kCallLog);
    spdlog::info("Recording filed: {}", U8(path));
}

// ---- playback ----------------------------------------------------------------------------------

std::string CMainWndUI::RecordingPath(const std::u16string& recordid) const {
    // Folder, id and ".mp3" are joined with no separator added, so folders_.rec has to end with
    // its own.
    return folders_.rec + U8(recordid) + ".mp3";
}

int CMainWndUI::Play(const std::string& path) {
    auto played = player_->Play(path);
    if (!played) {
        // 0 on success, 1 after showing the player's error, as PlayRecordingOf promises.
        Notice(U16(played.error()));
        return 1;
    }
    return 0;
}

void CMainWndUI::StopPlayback() {
    player_->Stop();
}

int CMainWndUI::PlayCallRecording(const CTvkDataCallLog& row) {
    // The row id is kept first, so OnPlaybackFinished can tell the shell which row's playback
    // ended.
    playingLogId_ = row.id;
    return Play(RecordingPath(row.recordid));
}

void CMainWndUI::OnPlaybackFinished() {
    shell_.OnPlaybackFinished(playingLogId_);
}

}  // namespace tvk
