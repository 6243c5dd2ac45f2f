#pragma once
// The .xlsx export (libxlsxwriter): a sheet of the calls (time, direction, result, number, name,
// location, talk seconds, recording file), and with a report its figures ("统计"), its days
// ("每日", with a native stacked column chart of the four kinds of call) and its hours ("时段",
// the weekday × hour counts of incoming calls with a native column chart per hour).
#include <string>
#include <vector>

#include "reports/call_report.h"

namespace tvk::reports {

inline constexpr const char* kCallsSheet = "通话";
inline constexpr const char* kFiguresSheet = "统计";
inline constexpr const char* kDaysSheet = "每日";
inline constexpr const char* kHoursSheet = "时段";

// Writes the workbook to `path` (through a temporary file beside it: a failed export leaves an
// older file whole). `report` may be null: the calls only (the call log's export). An error text
// for the user, empty when written.
std::string WriteXlsx(const std::string& path, const CallReport* report,
                      const std::vector<ExportedCall>& calls);

}  // namespace tvk::reports
