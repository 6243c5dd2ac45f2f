// Call-log rows and recording links when the database does not take them: kept in order and
// written once it does (pending_call_writes.h), with the user told once. A recording is
// reported filed (log, the local API's status feed, the call-log page) only once its row
// names it; one whose file the disk stopped taking is told about once.
#include <cerrno>
#include <cstring>

#include "app/hub.h"
#include "common/log.h"
#include "common/text.h"

namespace tvk {
namespace {

// While entries are kept, each attempt to write them waits this long for another program's
// lock, so the retries do not hold up the UI thread for the whole busy wait.
constexpr int kRetryBusyWaitMs = 100;
constexpr int kNormalBusyWaitMs = 2000;
constexpr int kRetryEveryMs = 2000;

}  // namespace

int CMainWndUI::LogCall(const CTvkDataCallLog& row, CallEvent event, std::optional<CallOutcome> outcome) {
    if (!keptWrites_.Empty())
        RetryKeptWrites();  // anything kept goes first: the log stays in order
    if (keptWrites_.Empty()) {
        int id = 0;
        // The row and its event together, or neither: a crash between them would leave a call
        // that other programs never hear of.
        const bool written = db_.UserDb().RunInTransaction([&] {
            if (!db_.CallLog().Add(row))
                return false;
            id = static_cast<int>(db_.UserDb().LastInsertId());
            return (!outcome || db_.CallLog().SetOutcome(id, outcome->answered, outcome->talkSeconds)) &&
                   (event.type.empty() || WriteCallEvent(events_, event, U8(db_.UserDb().Account()), id) > 0);
        });
        if (written) {
            shell_.ReloadPage(Page::kCallLog);
            if (!event.type.empty())
                OnEventsWritten();
            return id;
        }
    }
    const int ticket = keptWrites_.KeepRow(row, session_.Scope(), outcome, std::move(event));
    KeepForLater("The call-log row of " + U8(row.phone) + " at " + U8(row.logtime));
    return ticket;
}

void CMainWndUI::FileRecording(int logId, const std::u16string& recordName, const std::u16string& path,
                               const std::string& callId, long long seconds) {
    Json::Value payload;
    payload["file"] = U8(path);
    payload["seconds"] = Json::Int64(seconds);
    CallEvent filed{"recording.filed", callId, payload, std::time(nullptr)};
    if (!keptWrites_.Empty())
        RetryKeptWrites();
    const int id = keptWrites_.Resolve(logId);
    if (id == 0) {
        spdlog::warn("Recording {} not filed: its call has no call-log row", U8(path));
        return;
    }
    if (keptWrites_.Empty() && id > 0) {
        CTvkDataCallLog link;
        link.id = id;
        link.recordid = recordName;
        if (db_.CallLog().SetRecording(link)) {
            if (db_.UserDb().LastChanges() == 1) {
                OnRecordingFiled(path, std::move(filed));
            } else {
                spdlog::warn("Recording {} not filed: the call-log row {} is not one of this account's",
                             U8(path), id);
            }
            return;
        }
    }
    keptWrites_.KeepRecording(logId, recordName, path, session_.Scope(), std::move(filed));
    KeepForLater("The recording link of " + U8(path));
}

void CMainWndUI::OnRecordingWriteFailed(const std::string& path, int err) {
    const std::u16string cause = err == ENOSPC ? u"磁盘空间已满" : U16(std::strerror(err));
    Notice(u"录音文件写入失败（" + cause + u"），已停止写入，已录下的部分已保存：" + U16(path));
}

void CMainWndUI::KeepForLater(const std::string& what) {
    spdlog::error(
        "{} was not written to the database ({}); it is kept and written as soon as the "
        "database takes writes again",
        what, db_.UserDb().LastError());
    if (!keptWritesTold_) {
        keptWritesTold_ = true;
        Notice(u"数据库暂时无法写入，通话记录已保留，将在数据库恢复后自动补写。");
    }
    if (!keptWritesTimer_) {
        keptWritesTimer_ = true;
        loop_.setTimer(kTimerKeptWrites, kRetryEveryMs, true);
    }
}

void CMainWndUI::RetryKeptWrites() {
    db_.UserDb().SetBusyWait(kRetryBusyWaitMs);
    PendingCallWrites::Flushed done = keptWrites_.Flush(db_.CallLog(), db_.UserDb(), events_);
    db_.UserDb().SetBusyWait(kNormalBusyWaitMs);
    if (done.rows > 0)
        shell_.ReloadPage(Page::kCallLog);
    if (done.events > 0)
        OnEventsWritten();
    for (PendingCallWrites::Flushed::Recording& r : done.recordings)
        OnRecordingFiled(r.path, std::move(r.filed));
    if (!done.all)
        return;
    spdlog::info("The database takes writes again; every kept call-log entry is written");
    loop_.killTimer(kTimerKeptWrites);
    keptWritesTimer_ = false;
    keptWritesTold_ = false;
}

void CMainWndUI::FlushKeptWritesAtExit() {
    if (keptWrites_.Empty())
        return;
    const PendingCallWrites::Flushed done = keptWrites_.Flush(db_.CallLog(), db_.UserDb(), events_);
    if (done.all) {
        spdlog::info("Every kept call-log entry was written before the end");
        return;
    }
    for (const std::string& entry : keptWrites_.Describe())
        spdlog::error("Not written to the database before the end ({}): {}", db_.UserDb().LastError(), entry);
}

}  // namespace tvk
