#pragma once
// The one-shot command-line form of the call report, for cron jobs and servers without a screen:
//   --report --from YYYY-MM-DD --to YYYY-MM-DD [--line fixed|mobile|all]
//            [--format text|csv|xlsx] [--out FILE] [--account PHONE]
// It opens the user database as the program does (beside a running program, without the
// single-instance lock) and runs the report page's own jobs (report_reader.h): text prints one
// key<TAB>value line per figure, csv the same figures as a CSV file, xlsx the workbook of the
// calls, figures and charts (it needs --out).
#include "app/app_folders.h"
#include "app/app_options.h"

namespace tvk {

// Returns the exit code: 0 done, 1 failed (the reason on stderr).
int RunReportCommand(const AppOptions& options, const AppFolders& folders);

}  // namespace tvk
