// The hub's side of the box events: settings the box confirmed, calls, recordings, upgrades.
#include <chrono>

#include "app/hub.h"
#include "common/log.h"
#include "common/text.h"
#include "mgmt/tvk_server.h"

namespace tvk {

void CMainWndUI::OnDevicePresence(bool anyBox) {
    shell_.SetDeviceIndicator(anyBox);
    if (anyBox != boxPresent_) {
        boxPresent_ = anyBox;
        Emit(anyBox ? "box.connected" : "box.disconnected", {}, Json::Value(Json::objectValue));
    }
}

void CMainWndUI::OnPrefixStored(const std::u16string& digits) {
    ChangeSettings([&](CTvkDataSet& s) { s.fcode = digits; });
}

void CMainWndUI::OnAreaCodeStored(const std::u16string& digits) {
    ChangeSettings([&](CTvkDataSet& s) { s.ccode = digits; });
}

void CMainWndUI::OnAutoRecordReply(bool accepted) {
    if (accepted) {
        ChangeSettings([&](CTvkDataSet& s) { s.rec_auto = pendingAutoRecord_; });
    } else {
        pendingAutoRecord_ = pendingAutoRecord_ ? 0 : 1;
        Notice(u"设置自动录音失败，请重新设置");
    }
}

void CMainWndUI::OnBoxAutoRecord(bool on) {
    pendingAutoRecord_ = on ? 1 : 0;
    ChangeSettings([&](CTvkDataSet& s) { s.rec_auto = pendingAutoRecord_; });
}

void CMainWndUI::OnIncomingCallEvent(const BoxPtr& box, const std::u16string& number, bool fromPhone) {
    // A blocked call is rejected before anyone hears of it: no poller, no management link.
    if (RejectIfBlocked(box, number, fromPhone))
        return;
    const std::time_t now = std::time(nullptr);
    // A program that polls the local API for incoming calls handles them itself: no pop-up.
    const bool mayPopUp = !notices_.PopupSuppressed(now);
    // The number (for a program that polls) and the line kind are kept before the call is handled.
    notices_.OnIncomingCall(number, fromPhone ? 2 : 1, now);
    if (mgmt_ && mgmt_->connected)
        mgmt_->PushIncomingCall(number);
    OnIncomingCall(box, number, fromPhone, mayPopUp);
}

void CMainWndUI::OnMissedCallEvent(const std::u16string& number) {
    notices_.AddMissedCall(number);
    OnMissedCall(number);
}

// The log lines come last: once they are written, pollers and the link see the event too.
void CMainWndUI::ReportHangUp() {
    notices_.SetHangUp();
    if (mgmt_ && mgmt_->connected)
        mgmt_->PushHangUp();
}

void CMainWndUI::OnHangUpEvent(const BoxPtr& box) {
    ReportHangUp();
    if (ICallBase* w = FindCallWindow(box))
        w->CloseWindow();
    spdlog::info("Hang-up reported by box {}", U8(box->GetKey()));
}

void CMainWndUI::OnOffHookEvent(const BoxPtr& box) {
    // The first off-hook of a call answers it; a box that repeats the frame answers it once.
    if (ICallBase* w = FindCallWindow(box); w && w->MarkAnswered(std::chrono::steady_clock::now())) {
        Json::Value answered;
        answered["number"] = U8(w->Number());
        answered["direction"] = w->IsOutgoing() ? "out" : "in";
        answered["line"] = LineName(w->OnPhoneLine());
        Emit("call.answered", w->CallId(), answered);
    }
    notices_.SetOffHook();
    if (mgmt_ && mgmt_->connected)
        mgmt_->PushOffHook();
    spdlog::info("Off-hook reported by box {}", U8(box->GetKey()));
}

void CMainWndUI::OnRecordStartEvent(const BoxPtr& box) {
    if (ICallBase* w = FindCallWindow(box))
        w->StartRecording(box);
}

void CMainWndUI::OnRecordStopEvent(const BoxPtr& box) {
    if (ICallBase* w = FindCallWindow(box))
        w->StopRecording(box);
}

void CMainWndUI::OnAudioBlock(const BoxPtr& box, std::span<const uint8_t> bytes) {
    if (ICallBase* w = FindCallWindow(box))
        w->OnAudio(bytes, 2);
}

void CMainWndUI::OnFirmwareVersion(const std::u16string& version) {
    shell_.SetFirmwareVersion(version);
}

void CMainWndUI::OnUpgradeProgress(int percent) {
    shell_.SetUpgradeProgress(percent);
}

void CMainWndUI::OnUpgradeStatus(const std::u16string& text, UpgradeStatusTarget target) {
    spdlog::info("Firmware upgrade: {}", U8(text));
    if (target != UpgradeStatusTarget::kNotice && shell_.IsUpgradeDialogOpen()) {
        shell_.SetUpgradeStatus(text);
    } else if (target != UpgradeStatusTarget::kDialogOnly) {
        Notice(text);
    }
}

}  // namespace tvk
