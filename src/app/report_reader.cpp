/*
 * Runs the hub's reports and exports as jobs on a worker, each job sharing one lazily opened read
 * connection to the user database. Report jobs go through the reports_ lane, and export jobs go
 * straight to the worker. Each job first gets the connection for the request's account and stops
 * with a message if it cannot be opened. It then calls RunReportJob or RunExportJob, which hold a
 * transaction while reading. The result is handed to the caller's callback.
 */
#include "app/report_reader.h"

#include <algorithm>
#include <utility>

#include "data/account_scope.h"
#include "data/user_database.h"
#include "reports/csv_export.h"
#include "reports/xlsx_export.h"

namespace tvk {

// Takes the text after the last dot and lowercases it, so "Calls.XLSX" gives kXlsx; a path with no
// dot or another extension gives nothing.
std::optional<ExportFormat> ExportFormatOfPath(const std::string& path) {
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        return std::nullopt;
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == "csv")
        return ExportFormat::kCsv;
    if (ext == "xlsx")
        return ExportFormat::kXlsx;
    return std::nullopt;
}

reports::ReportOrError RunReportJob(UserDatabase& db, const reports::ReportQuery& query) {
    // One snapshot: the rows and the names of the top numbers agree even while the hub writes.
    const bool snapshot = db.BeginTransaction();
    reports::ReportOrError r = reports::ComputeReport(db, query);
    // The transaction is ended only if it was begun; a failed begin still computes the report,
    // just without one snapshot.
    if (snapshot)
        db.EndTransaction(true);
    return r;
}

std::optional<reports::ReportQuery> WholeLogQuery(UserDatabase& db) {
    // Built once. The LIKE pattern keeps only log times shaped like four characters, slash, two,
    // slash, two and a blank, so text min and max follow date order.
    static const std::string sql = "select min(logtime), max(logtime) from table_log " +
                                   Where(scope::kCallLogList, "logtime like '____/__/__ %'");
    Statement s = db.Prepare(sql);
    // Over no rows min() still returns one row holding NULL, so a null first column means an empty
    // log.
    if (!s.Step() || s.IsNull(0))
        return std::nullopt;
    const auto first = reports::ParseLogTime(s.Text(0));
    const auto last = reports::ParseLogTime(s.Text(1));
    if (!first || !last)
        return std::nullopt;
    return reports::ReportQuery{first->day, last->day, reports::Line::kAll};
}

std::string RunExportJob(UserDatabase& db, const reports::ReportQuery& query, const std::string& path,
                         bool callsOnly, const std::vector<reports::FunnelStage>& funnel) {
    const std::optional<ExportFormat> format = ExportFormatOfPath(path);
    if (!format)
        return "cannot export to " + path + ": the file name must end in .csv or .xlsx";
    const bool snapshot = db.BeginTransaction();
    std::optional<reports::CallReport> report;
    std::string error;
    // With callsOnly no figures are computed, and report stays empty.
    if (!callsOnly) {
        reports::ReportOrError r = reports::ComputeReport(db, query);
        report = std::move(r.report);
        error = r.error;
    }
    std::vector<reports::ExportedCall> calls;
    // Calls are read only when the file needs them: a calls-only export, or any xlsx. A csv with
    // figures holds the report alone.
    if (error.empty() && (callsOnly || *format == ExportFormat::kXlsx))
        calls = reports::CallsOfReport(db, query);
    if (snapshot)
        db.EndTransaction(true);
    // The file is written only after the transaction has ended, and not at all if computing the
    // report failed.
    if (!error.empty())
        return error;
    if (report)
        report->funnel = funnel;
    if (*format == ExportFormat::kXlsx)
        return reports::WriteXlsx(path, report ? &*report : nullptr, calls);
    return reports::WriteFileAtomically(path,
                                        report ? reports::ReportCsv(*report) : reports::CallsCsv(calls));
}

struct ReportReader::Connection {
    explicit Connection(std::u16string p) : path(std::move(p)) {}
    const std::u16string path;
    UserDatabase db;
    // The connection as a job finds it: opened on first use, for the account of the request.
    UserDatabase& For(const std::u16string& account) {
        // A failed open leaves db closed; the jobs check IsOpen afterwards and return their own
        // error.
        if (!db.IsOpen())
            db.OpenToRead(path);
        // Set on every use because the one connection serves the requests of any account.
        db.SetAccount(account);
        return db;
    }
};

ReportReader::ReportReader(MessageLoop& loop, std::u16string userDbPath)
    : connection_(std::make_shared<Connection>(std::move(userDbPath))), worker_(loop, "reports") {}

ReportReader::~ReportReader() = default;

void ReportReader::Report(std::u16string account, reports::ReportQuery query,
                          std::function<void(reports::ReportOrError)> show) {
    reports_.Ask<reports::ReportOrError>(
        [connection = connection_, account = std::move(account), query](const JobContext&) {
            UserDatabase& db = connection->For(account);
            if (!db.IsOpen())
                return reports::ReportOrError{std::nullopt, "the call log cannot be opened"};
            return RunReportJob(db, query);
        },
        std::move(show));
}

void ReportReader::Export(std::u16string account, std::optional<reports::ReportQuery> query, std::string path,
                          bool callsOnly, std::vector<reports::FunnelStage> funnel,
                          std::function<void(std::string error)> done) {
    // Exports use the plain worker rather than the reports_ lane.
    worker_.Run<std::string>(
        [connection = connection_, account = std::move(account), query, path = std::move(path), callsOnly,
         funnel = std::move(funnel)](const JobContext&) -> std::string {
            UserDatabase& db = connection->For(account);
            if (!db.IsOpen())
                return "the call log cannot be opened";
            std::optional<reports::ReportQuery> q = query ? query : WholeLogQuery(db);
            // With no query and an empty log, the range becomes the single day 1970-01-01, which
            // yields a file with titles only.
            if (!q) {
                // An empty log: a file with the titles only.
                const reports::Day none{1970, 1, 1};
                q = reports::ReportQuery{none, none, reports::Line::kAll};
            }
            return RunExportJob(db, *q, path, callsOnly, funnel);
        },
        std::move(done));
}

}  // namespace tvk
