#pragma once
// CallLogReader: reads the call-log page's list (the whole log or one day, newest first, with
// the contact book's names) on a Worker with a read-only connection of its own, and hands it to
// the UI thread through the MessageLoop. Reading 100,000 calls takes a few hundred ms; on the UI
// thread that held the window still at start and on every reload (a new call, a deletion).
//
// The reads share one Worker lane: a newer request supersedes the older ones, so a late result of
// an earlier reload never reaches the list. A request the worker has not started yet is dropped
// outright, and a superseded read hands nothing over.
//
// The whole log of more than a screenful comes in two parts read in one read transaction: first
// its newest kHeadRows calls (a query that returns only those), then the whole log, so the page
// shows its first screen long before the rest is read. A day's calls come whole at once.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/desktop_rules.h"
#include "common/worker.h"
#include "data/records.h"

namespace tvk {

class MessageLoop;

class CallLogReader {
  public:
    // `complete` false: the newest calls only; the whole log follows.
    using Show = std::function<void(std::vector<CTvkDataCallLog> rows, bool complete)>;
    static constexpr int kHeadRows = 200;

    // `userDbPath`: the user database the hub keeps open (in write-ahead-log mode, so this
    // reader never blocks its writes). The worker's thread starts with the first request.
    CallLogReader(MessageLoop& loop, std::u16string userDbPath);
    // Results not yet shown are dropped; a read in progress is stopped, never waited for beyond
    // the Worker's grace (common/worker.h).
    ~CallLogReader();
    CallLogReader(const CallLogReader&) = delete;
    CallLogReader& operator=(const CallLogReader&) = delete;

    // UI thread. Reads the calls of `account` (all of them, or those of `day`) on the worker;
    // `show` runs later on the UI thread with them (first with the newest, for a long log),
    // unless Read or Cancel was called again before they arrived.
    void Read(std::u16string account, std::optional<DayRange> day, Show show);
    // UI thread. The result of the request out (if any) is not wanted any more.
    void Cancel();
    // UI thread. Rows nobody shows any more: the worker frees them, in turn with the reads.
    void Release(std::vector<CTvkDataCallLog> rows);

  private:
    // The reader's connection, opened on the worker by the first read (and again after a failed
    // open). Only jobs use it, one after the other; they share it so a read left running after
    // the reader went still has it.
    struct Connection;
    void Deliver(std::vector<CTvkDataCallLog>& rows, bool complete);

    std::shared_ptr<Connection> connection_;
    Show show_;  // what the newest request does with its result (UI thread only)
    Worker worker_;
    Worker::Lane reads_{worker_};  // after the worker: a lane must not outlive it
};

}  // namespace tvk
