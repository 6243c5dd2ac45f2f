#pragma once
// What the call-log page may ask of the hub: the calls it lists, the day filter's check, deleting
// calls, dialling a number, playing a call's recording and the contact of a number. Which rows,
// with which names, and what is said when a day or a recording is wrong live behind it, so the
// headless program and the hub tests reach them. UI thread only.
#include <optional>
#include <string>
#include <vector>

#include "app/desktop_rules.h"
#include "data/records.h"

namespace tvk {

class CallLogHost {
  public:
    virtual ~CallLogHost() = default;

    // The current account's calls, newest first, each with the name the contact book has for its
    // number: the whole log, or the calls of one day.
    virtual std::vector<CTvkDataCallLog> LoadCallLog(const std::optional<DayRange>& day) = 0;
    // The day filter's fields ("查询"): the day they name, or "请输入正确的日期" and nothing.
    virtual std::optional<DayRange> CheckDay(const std::u16string& year, const std::u16string& month,
                                             const std::u16string& day) = 0;
    // "删除": the calls go, without asking. True when the database took a delete (the page then
    // reloads).
    virtual bool DeleteCalls(const std::vector<int>& ids) = 0;

    // The dial buttons of the number field and of an entry; the call window shows.
    virtual void Dial(const std::u16string& number, bool viaPhone) = 0;
    // An entry's play button. False when it did not start ("该通话没有录音。", a file gone: the
    // reason is said).
    virtual bool PlayRecording(const CTvkDataCallLog& call) = 0;
    virtual void StopPlayback() = 0;
    // An entry's "添加联系人": the contact window of its number (its contact, or a new one).
    virtual void OpenContactOfNumber(const std::u16string& number) = 0;
};

}  // namespace tvk
