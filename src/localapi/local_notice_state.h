#pragma once
// LocalNoticeState: the events the local API reports when other programs poll "/api/status" and
// "/api/incoming". The hub writes it on the UI thread; the routes read and clear it on connection
// threads; the management link reads the missed-call queue on its own thread.
//
// Locking: mutex_ guards every field. Each write, and each read-and-clear, is one critical
// section, so a poll never sees half of an event.
#include <cstddef>
#include <ctime>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tvk {

class LocalNoticeState {
  public:
    // A program that polled "/api/incoming" less than this many seconds ago is taken to be
    // watching calls itself.
    static constexpr std::time_t kRecentPollSeconds = 5000;
    // The missed-call queue keeps the newest this many numbers when nobody collects it.
    static constexpr size_t kMaxMissedCalls = 1000;

    // ---- written by the hub ----
    void SetHangUp();
    void SetOffHook();
    // A recording is ready: its path plus the recording notice.
    void SetRecording(std::u16string path);
    // A recording started: the path only.
    void SetRecordingPath(std::u16string path);
    // An incoming call on `line` (1 fixed line, 2 mobile). The number is kept for the next
    // "/api/incoming" poll only when the last poll was recent; the line kind is always kept.
    void OnIncomingCall(std::u16string number, int line, std::time_t now);
    void AddMissedCall(std::u16string number);

    // ---- read without clearing ----
    std::vector<std::u16string> MissedCalls() const;  // oldest first
    // True when "/api/incoming" was polled recently: the hub shows no pop-up for the call then.
    bool PopupSuppressed(std::time_t now) const;

    // ---- read and cleared by the routes ----
    struct StatusNotice {
        int type = 0;          // 0 none, 1 hang-up, 2 off-hook, 3 recording
        std::u16string rpath;  // type 3 only
    };
    // The first pending notice of hang-up, off-hook, recording; cleared as it is reported.
    StatusNotice TakeStatusNotice();

    struct IncomingNotice {
        std::u16string number;  // a pending incoming call (empty: none)
        int line = 0;
        std::vector<std::u16string> missed;  // else the queued missed calls, oldest first
    };
    // Marks the poll time; takes the pending call (clearing it and the recording path), or else
    // the whole missed-call queue.
    IncomingNotice TakeIncoming(std::time_t now);

  private:
    bool RecentPoll(std::time_t now) const;  // mutex_ held

    mutable std::mutex mutex_;
    bool hangUp_ = false;
    bool offHook_ = false;
    bool recording_ = false;
    std::u16string recordingPath_;
    std::u16string incomingNumber_;
    int incomingLine_ = 0;
    std::deque<std::u16string> missed_;
    std::optional<std::time_t> lastPoll_;
};

}  // namespace tvk
