/*
 * Runs the command-line report: opens the account's user database, builds the query from the
 * command's range and line, adds the funnel of the remembered call list, then either writes an
 * xlsx workbook through the export job or makes the report through the report job and prints it as
 * text or CSV. Every failure prints its reason on stderr and returns 1.
 */
#include "app/report_command.h"

#include <cstdio>
#include <ctime>

#include "app/list_funnel.h"
#include "app/report_reader.h"
#include "app/user_db_file.h"
#include "common/text.h"
#include "data/user_database.h"
#include "reports/csv_export.h"
#include "reports/report_text.h"

namespace tvk {
namespace {

int Fail(const std::string& why) {
    std::fprintf(stderr, "tovrilka-dialer: %s\n", why.c_str());
    return 1;
}

int Write(const std::string& content, const std::optional<std::string>& out) {
    if (out) {
        // With --out the content goes to the file atomically; a non-empty error text from the
        // write becomes exit code 1.
        const std::string error = reports::WriteFileAtomically(*out, content);
        return error.empty() ? 0 : Fail(error);
    }
    std::fwrite(content.data(), 1, content.size(), stdout);
    // A failed flush of stdout turns into a failure exit, so a report that did not fully print is
    // not reported as done.
    return std::fflush(stdout) == 0 ? 0 : Fail("the report could not be printed");
}

}  // namespace

int RunReportCommand(const AppOptions& options, const AppFolders& folders) {
    const AppOptions::Report& command = *options.report;
    UserDatabase db;
    if (!OpenUserDatabase(folders, U16(options.account), db))
        return Fail("the database " + folders.userDb + " cannot be opened");
    const reports::ReportQuery query{command.from, command.to, command.line};
    // The progress of the call list the program works, as the report page shows it.
    const std::optional<Funnel> listFunnel =
        RememberedListFunnel(folders, U16(options.account), std::time(nullptr));
    const std::vector<reports::FunnelStage> funnel =
        listFunnel ? FunnelStages(*listFunnel) : std::vector<reports::FunnelStage>{};
    if (command.format == "xlsx") {
        // The workbook is written to command.out, which this form needs, and only its path is
        // printed.
        const std::string error = RunExportJob(db, query, *command.out, false, funnel);
        if (!error.empty())
            return Fail(error);
        std::printf("file\t%s\n", command.out->c_str());
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    reports::ReportOrError r = RunReportJob(db, query);
    if (!r.report)
        return Fail(r.error);
    // The funnel is attached after the job, so both text and CSV output carry it.
    r.report->funnel = funnel;
    return Write(command.format == "csv" ? reports::ReportCsv(*r.report) : reports::ReportText(*r.report),
                 command.out);
}

}  // namespace tvk
