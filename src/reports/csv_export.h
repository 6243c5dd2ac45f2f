#pragma once
// CSV files of the calls and of a report's figures, as spreadsheet programs open them: UTF-8 with
// a byte-order mark (so Chinese names show right), fields quoted by RFC 4180 (a field holding a
// comma, a quote or a line break is quoted, its quotes doubled; lines end in CRLF), and a field
// that a spreadsheet would run as a formula (one starting with =, +, -, @, a tab or a carriage
// return) written as text behind an apostrophe.
#include <string>
#include <string_view>
#include <vector>

#include "reports/call_report.h"

namespace tvk::reports {

// One field as written: guarded and quoted as needed.
std::string CsvField(std::string_view text);

std::string CallsCsv(const std::vector<ExportedCall>& calls);
std::string ReportCsv(const CallReport& report);

// The column titles of the sheet of calls, in both exports.
const std::vector<std::string>& CallColumnTitles();

// Writes `content` to `path` (replacing it through a temporary file beside it, so a failed write
// leaves the old file whole); an error text for the user, empty when written.
std::string WriteFileAtomically(const std::string& path, const std::string& content);

}  // namespace tvk::reports
