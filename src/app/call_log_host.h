#pragma once
// What the call-log page may ask of the hub: the calls it lists, the day filter's check, deleting
// calls, dialling a number, playing a call's recording and the contact of a number. Which rows,
// with which names, and what is said when a day or a recording is wrong live behind it, so the
// headless program and the hub tests reach them. UI thread only (the list is read on a worker
// of its own: call_log_reader.h).
#include <functional>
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
    // number: the whole log, or the calls of one day. A log that cannot be read gives no rows.
    // They are read off the UI thread: `show` runs later on the UI thread with them (`complete`),
    // unless ListCallLog or CancelCallLog was called again before they arrived (a newer reload
    // supersedes an older one). For a long log it runs first with the newest calls only
    // (`complete` false): a screenful to show while the rest is read.
    virtual void ListCallLog(const std::optional<DayRange>& day,
                             std::function<void(std::vector<CTvkDataCallLog> rows, bool complete)> show) = 0;
    // The list asked for last is not wanted any more: its `show` never runs.
    virtual void CancelCallLog() = 0;
    // Rows the page shows no more. Freeing 100,000 calls takes tens of ms: the reading worker
    // does it, not the UI thread.
    virtual void ReleaseCallLog(std::vector<CTvkDataCallLog> rows) = 0;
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
    // "导出": the calls of the filter (a day, or the whole log) to `path` (.xlsx or .csv), written
    // off the UI thread; `done` runs on the UI thread with an error text, empty when written (the
    // user is told either way).
    virtual void ExportCalls(const std::optional<DayRange>& day, const std::string& path,
                             std::function<void(std::string error)> done) = 0;
};

}  // namespace tvk
