// The call-log page's questions, answered by the hub: its call-log table, the contact book's
// names, dialling and the playback of recordings.
#include "app/contacts_hub.h"
#include "app/hub.h"
#include "app/hub_hosts.h"

namespace tvk {

std::vector<CTvkDataCallLog> HubCallLogHost::LoadCallLog(const std::optional<DayRange>& day) {
    CallLogTable& log = hub_.Db().CallLog();
    return hub_.Contacts().WithContactNames(day ? log.ByDates(day->from, day->to) : log.List());
}

std::optional<DayRange> HubCallLogHost::CheckDay(const std::u16string& year, const std::u16string& month,
                                                 const std::u16string& day) {
    auto range = CallLogDayRange(year, month, day);
    if (!range)
        hub_.Notice(u"请输入正确的日期");
    return range;
}

bool HubCallLogHost::DeleteCalls(const std::vector<int>& ids) {
    bool deleted = false;
    for (int id : ids) {
        if (hub_.Db().CallLog().Delete(id))
            deleted = true;
    }
    return deleted;
}

void HubCallLogHost::Dial(const std::u16string& number, bool viaPhone) {
    hub_.Dial(number, viaPhone, true);
}

bool HubCallLogHost::PlayRecording(const CTvkDataCallLog& call) {
    return hub_.PlayCallRecording(call) == 0;
}

void HubCallLogHost::StopPlayback() {
    hub_.StopPlayback();
}

void HubCallLogHost::OpenContactOfNumber(const std::u16string& number) {
    hub_.Contacts().OpenContactOfNumber(number);
}

}  // namespace tvk
