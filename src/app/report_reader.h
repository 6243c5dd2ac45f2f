#pragma once
// ReportReader: the reports and exports of the hub, made on a worker of their own with a
// read-only connection to the user database (so the UI thread never waits for a long read).
// A newer report supersedes an older one still being made; exports run in the order asked.
// RunReportJob and RunExportJob are what the jobs run; the command line runs them too.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/desktop_rules.h"
#include "app/report_host.h"
#include "common/worker.h"
#include "reports/call_report.h"

namespace tvk {

class MessageLoop;
class UserDatabase;

// The report of `query` from `db` (its account set).
reports::ReportOrError RunReportJob(UserDatabase& db, const reports::ReportQuery& query);
// Writes the report of `query` to `path` (the format by its extension); an error text, empty
// when written. With `callsOnly` the file holds the calls of the range and no figures (the call
// log's export). The report carries `funnel`, the call list's progress, when one is given.
std::string RunExportJob(UserDatabase& db, const reports::ReportQuery& query, const std::string& path,
                         bool callsOnly, const std::vector<reports::FunnelStage>& funnel = {});
// The whole log's days, from its first call to its last; nothing for an empty log.
std::optional<reports::ReportQuery> WholeLogQuery(UserDatabase& db);

class ReportReader {
  public:
    ReportReader(MessageLoop& loop, std::u16string userDbPath);
    ~ReportReader();

    void Report(std::u16string account, reports::ReportQuery query,
                std::function<void(reports::ReportOrError)> show);
    // `query` empty: the whole log. `funnel`: the call list's progress, written with the figures.
    void Export(std::u16string account, std::optional<reports::ReportQuery> query, std::string path,
                bool callsOnly, std::vector<reports::FunnelStage> funnel,
                std::function<void(std::string error)> done);

  private:
    struct Connection;
    std::shared_ptr<Connection> connection_;  // used on the worker thread only
    Worker worker_;
    Worker::Lane reports_{worker_};
};

}  // namespace tvk
