// The call-log page's questions, answered by the hub: the list (read by a reader of its own), its
// call-log table, dialling and the playback of recordings.
#include "app/call_log_reader.h"
#include "app/contacts_hub.h"
#include "app/hub.h"
#include "app/hub_hosts.h"
#include "common/text.h"

namespace tvk {

HubCallLogHost::HubCallLogHost(CMainWndUI& hub) : hub_(hub) {}

HubCallLogHost::~HubCallLogHost() = default;

// The reader is created on first use, bound to the hub's loop and the user database path. It is
// then kept, so later reads, cancels and releases reach the same reader. The session scope is read
// again on each call.
void HubCallLogHost::ListCallLog(const std::optional<DayRange>& day,
                                 std::function<void(std::vector<CTvkDataCallLog> rows, bool complete)> show) {
    if (!reader_)
        reader_ = std::make_unique<CallLogReader>(hub_.Loop(), U16(hub_.Folders().userDb));
    reader_->Read(hub_.Session().Scope(), day, std::move(show));
}

// Before any list has been requested there is no reader, so this does nothing.
void HubCallLogHost::CancelCallLog() {
    if (reader_)
        reader_->Cancel();
}

// Empty row sets and calls made before any reader exists are dropped.
void HubCallLogHost::ReleaseCallLog(std::vector<CTvkDataCallLog> rows) {
    if (reader_ && !rows.empty())
        reader_->Release(std::move(rows));
}

std::optional<DayRange> HubCallLogHost::CheckDay(const std::u16string& year, const std::u16string& month,
                                                 const std::u16string& day) {
    // The range is returned either way; an empty one also tells the user the date is wrong.
    auto range = CallLogDayRange(year, month, day);
    if (!range)
        hub_.Notice(u"请输入正确的日期");
    return range;
}

// Keeps going past ids that fail to delete. Returns true if at least one was deleted, so an empty
// list gives false.
bool HubCallLogHost::DeleteCalls(const std::vector<int>& ids) {
    bool deleted = false;
    for (int id : ids) {
        if (hub_.Db().CallLog().Delete(id))
            deleted = true;
    }
    return deleted;
}

void HubCallLogHost::Dial(const std::u16string& number, bool viaPhone) {
    hub_.DialByHand(number, viaPhone);
}

bool HubCallLogHost::PlayRecording(const CTvkDataCallLog& call) {
    // The hub returns 0 on success; other values mean a notice has already been shown.
    return hub_.PlayCallRecording(call) == 0;
}

void HubCallLogHost::StopPlayback() {
    hub_.StopPlayback();
}

void HubCallLogHost::OpenContactOfNumber(const std::u16string& number) {
    hub_.Contacts().OpenContactOfNumber(number);
}

void HubCallLogHost::ExportCalls(const std::optional<DayRange>& day, const std::string& path,
                                 std::function<void(std::string error)> done) {
    // An empty error string means success. The user is told either way, then the optional callback
    // gets the same error.
    hub_.Hosts().Report().ExportCallLog(day, path, [this, path, done = std::move(done)](std::string error) {
        hub_.Notice(error.empty() ? u"通话记录已导出：" + U16(path) : u"通话记录导出失败：" + U16(error));
        if (done)
            done(std::move(error));
    });
}

}  // namespace tvk
