/*
 * Holds pending call events for the local API between the hub that records them and the routes
 * that poll them. Each setter marks a flag or stores a value under the one mutex; each Take call
 * hands back what is pending and clears it, so each event is reported to one poll only.
 * TakeIncoming records the poll time, and that time decides whether OnIncomingCall keeps the
 * caller's number and whether PopupSuppressed holds. The missed-call queue is capped and is also
 * read without clearing.
 */
#include "localapi/local_notice_state.h"

namespace tvk {

void LocalNoticeState::SetHangUp() {
    std::lock_guard lock(mutex_);
    hangUp_ = true;
}

void LocalNoticeState::SetOffHook() {
    std::lock_guard lock(mutex_);
    offHook_ = true;
}

void LocalNoticeState::SetRecording(std::u16string path) {
    std::lock_guard lock(mutex_);
    recordingPath_ = std::move(path);
    recording_ = true;
}

void LocalNoticeState::SetRecordingPath(std::u16string path) {
    std::lock_guard lock(mutex_);
    recordingPath_ = std::move(path);
}

// False until the first TakeIncoming; e.g. last poll at 100 and now 4000 gives 3900 < 5000, so
// recent.
bool LocalNoticeState::RecentPoll(std::time_t now) const {
    // A poll time ahead of `now` (the clock went back) counts as recent.
    return lastPoll_ && now - *lastPoll_ < kRecentPollSeconds;
}

void LocalNoticeState::OnIncomingCall(std::u16string number, int line, std::time_t now) {
    std::lock_guard lock(mutex_);
    if (RecentPoll(now))
        incomingNumber_ = std::move(number);
    // The line is stored even when the number is dropped.
    incomingLine_ = line;
}

void LocalNoticeState::AddMissedCall(std::u16string number) {
    std::lock_guard lock(mutex_);
    missed_.push_back(std::move(number));
    // The 1001st number pushes out the oldest, so the queue never holds more than kMaxMissedCalls.
    if (missed_.size() > kMaxMissedCalls)
        missed_.pop_front();
}

std::vector<std::u16string> LocalNoticeState::MissedCalls() const {
    std::lock_guard lock(mutex_);
    return {missed_.begin(), missed_.end()};
}

bool LocalNoticeState::PopupSuppressed(std::time_t now) const {
    std::lock_guard lock(mutex_);
    return RecentPoll(now);
}

// Hang-up wins over off-hook, which wins over recording. One poll reports one notice, and the
// others wait for later polls.
LocalNoticeState::StatusNotice LocalNoticeState::TakeStatusNotice() {
    std::lock_guard lock(mutex_);
    StatusNotice notice;
    if (hangUp_) {
        hangUp_ = false;
        notice.type = 1;
    } else if (offHook_) {
        offHook_ = false;
        notice.type = 2;
    } else if (recording_) {
        recording_ = false;
        notice.type = 3;
        notice.rpath = std::move(recordingPath_);
        // A moved-from string's contents are unspecified, so it is cleared to be empty for sure.
        recordingPath_.clear();
    }
    return notice;
}

LocalNoticeState::IncomingNotice LocalNoticeState::TakeIncoming(std::time_t now) {
    std::lock_guard lock(mutex_);
    lastPoll_ = now;
    IncomingNotice notice;
    // Missed calls are handed over only on a poll with no pending call, so a call poll leaves the
    // queue for the next one.
    if (!incomingNumber_.empty()) {
        notice.number = std::move(incomingNumber_);
        notice.line = incomingLine_;
        incomingNumber_.clear();
        recordingPath_.clear();
    } else {
        notice.missed.assign(missed_.begin(), missed_.end());
        missed_.clear();
    }
    return notice;
}

}  // namespace tvk
