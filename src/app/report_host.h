#pragma once
// What the report page may ask of the hub: today's date, the report of a range of days and a
// line, and the exports of the report and of the call log. The report and the exports are made
// off the UI thread (report_reader.h); what they hand back runs on the UI thread. UI thread only.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/desktop_rules.h"
#include "reports/call_report.h"

namespace tvk {

enum class ExportFormat { kCsv, kXlsx };
// By the file name's extension (".csv", ".xlsx", any case); nothing for another.
std::optional<ExportFormat> ExportFormatOfPath(const std::string& path);

class ReportHost {
  public:
    virtual ~ReportHost() = default;

    // The computer's local day now.
    virtual reports::Day Today() = 0;
    // The report of the current account's calls; `show` runs on the UI thread with it (or with
    // the reason it could not be made), unless a newer report was asked for meanwhile.
    virtual void AskReport(const reports::ReportQuery& query,
                           std::function<void(reports::ReportOrError)> show) = 0;
    // Writes the report of `query` to `path`: .xlsx with the calls, figures and charts; .csv with
    // the figures. `done` runs on the UI thread with an error text, empty when written.
    virtual void ExportReport(const reports::ReportQuery& query, const std::string& path,
                              std::function<void(std::string error)> done) = 0;
    // Writes the calls of the call log's filter (a day, or the whole log) to `path` (.csv or
    // .xlsx).
    virtual void ExportCallLog(const std::optional<DayRange>& day, const std::string& path,
                               std::function<void(std::string error)> done) = 0;
    // The progress of the call list the temporary contacts page holds ("共10 待拨3 ..."), empty
    // when it holds none.
    virtual std::u16string CallListProgress() = 0;
};

}  // namespace tvk
