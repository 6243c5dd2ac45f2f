#pragma once
// The figures of a report as key/value pairs, in the order the command line prints them
// ("calls_in<TAB>12", one pair a line) and the export's sheet of figures lists them.
#include <string>
#include <utility>
#include <vector>

#include "reports/call_report.h"

namespace tvk::reports {

struct Figure {
    std::string key;
    std::string value;  // UTF-8; numbers in plain decimal
};
std::vector<Figure> ReportFigures(const CallReport& report);

// One "key<TAB>value" line per figure; tabs and line breaks in a value become blanks.
std::string ReportText(const CallReport& report);

// "mon".."sun" for weekday 0..6.
const char* WeekdayKey(int weekday);

}  // namespace tvk::reports
