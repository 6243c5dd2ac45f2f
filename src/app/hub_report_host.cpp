// The report page's questions, answered by the hub: the reports and exports are made by a reader
// of their own (report_reader.h) for the current account, off the UI thread.
#include <ctime>

#include "app/hub.h"
#include "app/hub_hosts.h"
#include "app/list_funnel.h"
#include "app/report_reader.h"
#include "common/text.h"
#include "reports/report_dates.h"

namespace tvk {

HubReportHost::HubReportHost(CMainWndUI& hub, CallListHost& callList) : hub_(hub), callList_(callList) {}

HubReportHost::~HubReportHost() = default;

ReportReader& HubReportHost::Reader() {
    if (!reader_)
        reader_ = std::make_unique<ReportReader>(hub_.Loop(), U16(hub_.Folders().userDb));
    return *reader_;
}

reports::Day HubReportHost::Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return reports::Day{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

void HubReportHost::AskReport(const reports::ReportQuery& query,
                              std::function<void(reports::ReportOrError)> show) {
    Reader().Report(hub_.Session().Scope(), query, std::move(show));
}

void HubReportHost::ExportReport(const reports::ReportQuery& query, const std::string& path,
                                 std::function<void(std::string error)> done) {
    const std::optional<Funnel> funnel = callList_.ListFunnel();
    Reader().Export(hub_.Session().Scope(), query, path, false,
                    funnel ? FunnelStages(*funnel) : std::vector<reports::FunnelStage>{}, std::move(done));
}

void HubReportHost::ExportCallLog(const std::optional<DayRange>& day, const std::string& path,
                                  std::function<void(std::string error)> done) {
    std::optional<reports::ReportQuery> query;
    if (day) {
        // The day filter's bounds as the call log compares them: its first day is the day.
        if (const auto first = reports::ParseLogTime(day->from))
            query = reports::ReportQuery{first->day, first->day, reports::Line::kAll};
    }
    Reader().Export(hub_.Session().Scope(), query, path, true, {}, std::move(done));
}

std::u16string HubReportHost::CallListProgress() {
    // No list loaded: no progress to show.
    return callList_.Entries().empty() ? std::u16string() : callList_.ProgressLine();
}

}  // namespace tvk
