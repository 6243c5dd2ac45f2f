#pragma once
// The call windows' logic: ICallBase binds a window to the box that carries the call, the
// call-log row of the call and its recording; CCallInUI and CCallOutUI add their buttons. The
// windows themselves are drawn by the UiShell (Qt windows, or state in headless mode). A window
// reaches what CallParts hands it: the boxes, the settings, the call log, the notes and contacts
// interfaces of its buttons, and CallHost for the call-window list and the recordings.
//
// All of it runs on the UI thread, except OnAudio for HID boxes, which the capture thread calls
// (the recorder serialises it with Close).
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "app/ui_shell.h"
#include "call/mp3_recorder.h"
#include "call/wave_in.h"
#include "device/tvk_device.h"

namespace tvk {

class CallLogTable;
class ContactsHost;
class ICallBase;
class MessageLoop;
class NotesHost;
struct CTvkDataSet;

// What a call window asks of the hub that keeps the call-window list and files the recordings.
class CallHost {
  public:
    virtual ~CallHost() = default;
    // The window closed itself: it leaves the call-window list now and goes on the next turn.
    virtual void ReleaseCallWindow(ICallBase* window) = 0;
    // A timer id of its own for an outgoing window's call timer.
    virtual int AllocateCallTimerId() = 0;
    // A recording began (its path, for the local API).
    virtual void OnRecordingStarted(const std::u16string& path) = 0;
    // Files a closed recording of the call `callId` into the row `logId` (an id, or a ticket for
    // a row kept to be written later); `seconds` is how long it recorded.
    virtual void FileRecording(int logId, const std::u16string& recordName, const std::u16string& path,
                               const std::string& callId, long long seconds) = 0;
    // Writing a recording failed (a full disk): the part written is kept; the user is told.
    virtual void OnRecordingWriteFailed(const std::string& path, int err) = 0;
    // Plays the recording `recordid` (0, or 1 with the error shown), and stops what plays.
    virtual int PlayRecordingOf(const std::u16string& recordid) = 0;
    virtual void StopPlayback() = 0;
};

// What every call window works with, all of it owned by the hub.
struct CallParts {
    MessageLoop& loop;
    UiShell& shell;
    CTvkDevice& device;            // the answer, hang-up and record commands
    const CTvkDataSet& settings;   // whether the record button works
    const std::string& recFolder;  // where recordings are written
    CallLogTable& callLog;         // the call a new note belongs to
    NotesHost& notes;              // the remarks panel
    ContactsHost& contacts;        // "btnHead": the number's contact
    CallHost& host;
};

class ICallBase {
  public:
    virtual ~ICallBase();
    ICallBase(const ICallBase&) = delete;
    ICallBase& operator=(const ICallBase&) = delete;

    // The box reported 0xA0 / 0xA1 for this window's box.
    virtual void StartRecording(const BoxPtr& box);
    virtual void StopRecording(const BoxPtr& box);
    // Audio for the open recording: source 3 captured 16-bit PCM, any other the box's 8-bit audio.
    virtual void OnAudio(std::span<const uint8_t> bytes, int source);

    void SetLogId(int id) { logId_ = id; }
    int GetLogId() const { return logId_; }
    void SetBox(BoxPtr box) { box_ = std::move(box); }
    const BoxPtr& GetBox() const { return box_; }
    // The line of the box the call runs on: the phone's, or the fixed line.
    void SetPhoneLine(bool phone) { phoneLine_ = phone; }
    bool OnPhoneLine() const { return phoneLine_; }
    bool IsOutgoing() const { return outgoing_; }
    // The id every event of this call carries.
    void SetCallId(std::string id) { callId_ = std::move(id); }
    const std::string& CallId() const { return callId_; }
    // The box reported the line off hook: the call is answered from then on. True the first
    // time only (a box may report it more than once in one call).
    bool MarkAnswered(std::chrono::steady_clock::time_point when);
    bool Answered() const { return answeredAt_.has_value(); }
    // Whole seconds from the answer to `now`; 0 for a call not answered.
    int TalkSeconds(std::chrono::steady_clock::time_point now) const;
    // The call's end is told once: true the first time.
    bool MarkEnded() { return !std::exchange(ended_, true); }
    // Closes the window: the recording is stopped and filed, the window leaves the call-window
    // list and is released afterwards.
    virtual void CloseWindow();

    // A click on one of the window's controls, by name.
    virtual void OnClick(std::string_view control) = 0;
    // The play button of a remarks-panel entry: plays the recording of the note's call (0, or 1
    // with the error shown), without taking the call log's play button along.
    int PlayRemark(const std::u16string& recordid);
    void StopRemark();

    const std::u16string& Number() const { return number_; }
    bool IsRecording() const { return recorder_.IsOpen(); }
    const std::u16string& RecordName() const { return recordName_; }
    CallWindowView& View() { return *view_; }
    // The window's title: "固话来电" or "拨打电话".
    virtual std::u16string Title() const = 0;

  protected:
    ICallBase(const CallParts& parts, bool outgoing, std::u16string number);
    // Creates the view; called by the derived constructors once they are complete.
    void CreateView();
    // The record button of the window kind ("ButtonRecord" / "btn_rec_start").
    virtual const char* RecordButton() const = 0;
    // Stops the timer and the recording and closes the view; safe to call twice.
    virtual void Teardown();
    // The recording request (A5 A0 04 55 to every box), or the message when no box is there.
    void RequestRecording();
    void ToggleRemarks(bool& expandedFlag);
    void OpenNewNote(const std::u16string& name);

    CallParts parts_;
    std::unique_ptr<CallWindowView> view_;

  private:
    BoxPtr box_;
    int logId_ = 0;
    std::string callId_;
    std::optional<std::chrono::steady_clock::time_point> answeredAt_;
    bool ended_ = false;
    std::chrono::steady_clock::time_point recordingSince_;
    bool outgoing_;
    std::u16string number_;
    std::u16string recordName_;
    Mp3Recorder recorder_;
    CWaveIn capture_;
    bool tornDown_ = false;
    bool phoneLine_ = false;
    // The box streams a call's audio whether it records or not: said once per call.
    std::atomic<bool> audioDropLogged_{false};
};

// The incoming-call window "固话来电".
class CCallInUI : public ICallBase {
  public:
    CCallInUI(const CallParts& parts, std::u16string number, std::u16string name, std::u16string location,
              std::u16string head);
    ~CCallInUI() override;
    void StartRecording(const BoxPtr& box) override;
    void StopRecording(const BoxPtr& box) override;
    void OnClick(std::string_view control) override;
    std::u16string Title() const override { return u"固话来电"; }

  protected:
    const char* RecordButton() const override { return "ButtonRecord"; }

  private:
    std::u16string name_;
};

// The outgoing-call window "拨打电话", with its call timer.
class CCallOutUI : public ICallBase {
  public:
    // `line` is what "labelMobile" shows: the dial prefix, a blank and the number as dialled.
    CCallOutUI(const CallParts& parts, std::u16string number, std::u16string name, std::u16string location,
               std::u16string line, std::u16string head);
    ~CCallOutUI() override;
    void StartRecording(const BoxPtr& box) override;
    void StopRecording(const BoxPtr& box) override;
    void OnClick(std::string_view control) override;
    std::u16string Title() const override { return u"拨打电话"; }

    // Starts the call timer at 00:00:00 (one tick a second).
    void StartTimer();
    // One second has passed.
    void Tick();
    long long ElapsedSeconds() const { return elapsed_; }
    int TimerId() const { return timerId_; }

  protected:
    const char* RecordButton() const override { return "btn_rec_start"; }
    void Teardown() override;

  private:
    std::u16string name_;
    long long elapsed_ = 0;
    int timerId_;
};

}  // namespace tvk
