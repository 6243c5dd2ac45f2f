/*
 * Implements the call windows: ICallBase keeps the box, ids, answer time and recording, and the
 * two derived windows fill their view and route clicks to device commands, notes, contacts and the
 * remarks panel. Recording takes two steps: a button only enqueues a request, and StartRecording
 * and StopRecording run when the box reports back. Closing goes through Teardown, which files the
 * recording and closes the view, and then hands the window to the hub to be released on the next
 * loop turn.
 */
#include "app/call_window.h"

#include <cstdio>

#include "app/contacts_host.h"
#include "common/log.h"
#include "common/message_loop.h"
#include "common/text.h"
#include "common/time_text.h"
#include "data/call_log_table.h"
#include "data/records.h"
#include "device/box_protocol.h"
#include "messages/messages_host.h"

namespace tvk {
namespace {

// The remarks panel is one toggle per window kind, shared by all windows of that kind.
bool g_incomingRemarksExpanded = false;
bool g_outgoingRemarksExpanded = false;

}  // namespace

// ---- ICallBase ---------------------------------------------------------------------------------

ICallBase::ICallBase(const CallParts& parts, bool outgoing, std::u16string number)
    : parts_(parts), outgoing_(outgoing), number_(std::move(number)) {
    // A write failure comes on the thread that delivers the audio: the user hears of it from
    // the UI thread.
    recorder_.SetWriteFailureHandler(
        [&loop = parts.loop, &host = parts.host](const std::string& path, int err) {
            // path and err are copied into the posted task, so the handler can return on the audio
            // thread before the UI thread reads them.
            loop.post([&host, path, err] { host.OnRecordingWriteFailed(path, err); });
        });
}

ICallBase::~ICallBase() {
    // Derived destructors tear down first; this covers a window destroyed without closing.
    if (!tornDown_)
        ICallBase::Teardown();
}

// Called from the derived constructor bodies, where RecordButton already reaches the derived
// override; from ICallBase's own constructor it would hit the pure virtual.
void ICallBase::CreateView() {
    view_ = parts_.shell.CreateCallWindow(*this);
    // The record button works only while recording control is on and the box does not record
    // by itself.
    const CTvkDataSet& set = parts_.settings;
    view_->SetEnabled(RecordButton(), set.rec_contrl != 0 && set.rec_auto == 0);
    view_->SetVisible("LabelREC", false);
}

void ICallBase::Teardown() {
    // tornDown_ turns later calls into no-ops, since the derived destructor, CloseWindow and
    // ~ICallBase may each get here.
    if (tornDown_)
        return;
    tornDown_ = true;
    // StopRecording is virtual, so from a live derived window it also hides the REC label; it does
    // nothing without a box or an open recording.
    StopRecording(box_);
    if (view_)
        view_->Close();
}

void ICallBase::CloseWindow() {
    Teardown();
    parts_.host.ReleaseCallWindow(this);  // leaves the list now; the object goes on the next turn
}

void ICallBase::StartRecording(const BoxPtr& box) {
    // A second start report while a file is open is ignored, so one call never opens two files.
    if (!box || recorder_.IsOpen())
        return;
    const int kind = box->GetKind();
    // Kind 3 boxes record at 22050 samples a second, every other kind at 16000.
    auto base = recorder_.Open(parts_.recFolder, std::time(nullptr), number_, kind == 3 ? 22050 : 16000);
    if (!base) {
        spdlog::error("{}", base.error());
        char text[64];
        std::snprintf(text, sizeof text, "创建录音文件失败, ID=%d", recorder_.LastErrno());
        parts_.shell.ShowNotice(U16(text));
        return;
    }
    // Set only after a successful open; steady_clock keeps the filed duration apart from
    // wall-clock changes.
    recordName_ = *base;
    recordingSince_ = std::chrono::steady_clock::now();
    parts_.host.OnRecordingStarted(U16(recorder_.Path()));
    if (kind == 3) {
        // The capture thread hands its blocks straight to the recorder.
        if (!capture_.Start([this](std::span<const uint8_t> block) { OnAudio(block, 3); })) {
            spdlog::warn("No sound input: the recording file stays open without audio");
        }
        spdlog::info("开始录音，盒子版本：HID");
    } else {
        spdlog::info("开始录音，盒子版本：双串口");
    }
}

void ICallBase::OnAudio(std::span<const uint8_t> bytes, int source) {
    // audioDropLogged_ is never reset, so audio arriving with no open file is logged once per
    // window, from whichever thread sends it.
    if (!recorder_.IsOpen()) {
        if (!audioDropLogged_.exchange(true))
            spdlog::debug("录音数据异常");
        return;
    }
    recorder_.Write(bytes, source);
}

void ICallBase::StopRecording(const BoxPtr& box) {
    if (!box || !recorder_.IsOpen())
        return;
    spdlog::info("停止录音");
    if (box->GetKind() == 3)
        capture_.Stop();
    const std::string path = recorder_.Path();
    recorder_.Close();
    const auto recorded = std::chrono::steady_clock::now() - recordingSince_;
    // The duration is cut to whole seconds: 59.9 s of recording files as 59.
    parts_.host.FileRecording(logId_, recordName_, U16(path), callId_,
                              std::chrono::duration_cast<std::chrono::seconds>(recorded).count());
    recordName_.clear();
}

bool ICallBase::MarkAnswered(std::chrono::steady_clock::time_point when) {
    if (answeredAt_)
        return false;
    answeredAt_ = when;
    return true;
}

int ICallBase::TalkSeconds(std::chrono::steady_clock::time_point now) const {
    // The now < answeredAt_ test keeps an earlier clock reading from giving a negative count; 61.7
    // s of talk reads 61.
    if (!answeredAt_ || now < *answeredAt_)
        return 0;
    return static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(now - *answeredAt_).count());
}

void ICallBase::RequestRecording() {
    if (!parts_.device.AnyBox()) {
        parts_.shell.ShowNotice(u"请先连接设备后再开始录音");
        return;
    }
    // Only the request goes out here, to no box in particular; StartRecording runs later, when a
    // box reports the recording began.
    parts_.device.Enqueue(nullptr, ShortCommand(kCmdRecordStart));
}

void ICallBase::ToggleRemarks(bool& expandedFlag) {
    // The flag is shared by every window of this kind, so the next one opens the panel as this one
    // left it; remarks are fetched only when it is expanded.
    expandedFlag = !expandedFlag;
    view_->SetRemarks(expandedFlag, expandedFlag ? parts_.notes.Remarks(number_) : std::vector<Remark>{});
}

int ICallBase::PlayRemark(const std::u16string& recordid) {
    return parts_.host.PlayRecordingOf(recordid);
}

void ICallBase::StopRemark() {
    parts_.host.StopPlayback();
}

void ICallBase::OpenNewNote(const std::u16string& name) {
    parts_.shell.ShowMainWindow();
    // The new note is tied to the highest call-log id of this number.
    parts_.shell.OpenNewNote(number_, name, parts_.callLog.HighestId(number_));
}

// ---- CCallInUI ---------------------------------------------------------------------------------

CCallInUI::CCallInUI(const CallParts& parts, std::u16string number, std::u16string name,
                     std::u16string location, std::u16string head)
    : ICallBase(parts, false, std::move(number)), name_(std::move(name)) {
    CreateView();
    view_->SetText("labelName", name_.empty() ? u"未知联系人" : name_);
    view_->SetText("labelPhone", Number());
    view_->SetText("labelAddr", location);
    view_->SetHead(head);
    view_->SetRemarks(g_incomingRemarksExpanded,
                      g_incomingRemarksExpanded ? parts_.notes.Remarks(Number()) : std::vector<Remark>{});
}

CCallInUI::~CCallInUI() {
    Teardown();
}

void CCallInUI::StartRecording(const BoxPtr& box) {
    view_->SetEnabled("ButtonRecord", false);
    view_->SetVisible("LabelREC", true);
    ICallBase::StartRecording(box);
}

void CCallInUI::StopRecording(const BoxPtr& box) {
    if (view_)
        view_->SetVisible("LabelREC", false);
    ICallBase::StopRecording(box);
}

void CCallInUI::OnClick(std::string_view control) {
    if (control == "btnClosed" || control == "btnReject") {
        // Both the close and the reject button send command 18 before the window tears down;
        // btnAnswering sends 19 and keeps the window open.
        parts_.device.SendCommand(18);
        CloseWindow();
    } else if (control == "btnAnswering") {
        parts_.device.SendCommand(19);
    } else if (control == "ButtonRecord") {
        RequestRecording();
    } else if (control == "ButtonRemark") {
        OpenNewNote(name_);
    } else if (control == "ButtonView") {
        ToggleRemarks(g_incomingRemarksExpanded);
    } else if (control == "btnHead") {
        parts_.contacts.OpenContactOfNumber(Number());
    }
}

// ---- CCallOutUI --------------------------------------------------------------------------------

CCallOutUI::CCallOutUI(const CallParts& parts, std::u16string number, std::u16string name,
                       std::u16string location, std::u16string line, std::u16string head)
    : ICallBase(parts, true, std::move(number)),
      name_(std::move(name)),
      timerId_(parts.host.AllocateCallTimerId()) {
    CreateView();
    view_->SetText("labelName", name_);
    view_->SetText("labelMobile", line);
    view_->SetText("labelAddr", location);
    view_->SetHead(head);
    view_->SetRemarks(g_outgoingRemarksExpanded,
                      g_outgoingRemarksExpanded ? parts_.notes.Remarks(Number()) : std::vector<Remark>{});
}

CCallOutUI::~CCallOutUI() {
    Teardown();
}

void CCallOutUI::Teardown() {
    // The timer is killed before the base teardown, so neither CloseWindow nor the destructor
    // leaves it running for a closed view.
    parts_.loop.killTimer(timerId_);
    ICallBase::Teardown();
}

void CCallOutUI::StartTimer() {
    // Each start goes back to zero; the repeating 1000 ms timer runs under the window's own
    // timerId_.
    elapsed_ = 0;
    view_->SetText("labelTime", u"00:00:00");
    parts_.loop.setTimer(timerId_, 1000, true);
}

void CCallOutUI::Tick() {
    ++elapsed_;
    view_->SetText("labelTime", FormatElapsed(elapsed_));
}

void CCallOutUI::StartRecording(const BoxPtr& box) {
    view_->SetEnabled("btn_rec_start", false);
    view_->SetVisible("LabelREC", true);
    ICallBase::StartRecording(box);
}

void CCallOutUI::StopRecording(const BoxPtr& box) {
    if (view_)
        view_->SetVisible("LabelREC", false);
    ICallBase::StopRecording(box);
}

void CCallOutUI::OnClick(std::string_view control) {
    if (control == "btnClosed" || control == "ButtonReject") {
        parts_.device.SendCommand(18);
        CloseWindow();
    } else if (control == "btn_rec_start") {
        RequestRecording();
    } else if (control == "btn_rec_stop") {
        // Stopping is also just a request; StopRecording runs when the box reports the end.
        parts_.device.Enqueue(nullptr, ShortCommand(kCmdRecordStop));
    } else if (control == "BtnWriteNote") {
        OpenNewNote(name_);
    } else if (control == "ButtonView") {
        ToggleRemarks(g_outgoingRemarksExpanded);
    } else if (control == "btnHead") {
        parts_.contacts.OpenContactOfNumber(Number());
    }
}

}  // namespace tvk
