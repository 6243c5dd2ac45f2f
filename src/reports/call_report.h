#pragma once
// The call report of a range of days and a line: the figures, the calls per day, the weekday ×
// hour count of incoming calls and the top numbers, computed from the user database by the
// counting rules of call_counting.h. The rows are the ones the call log lists (the current
// account's). Plain values: a worker computes a report and hands it to the UI thread as it is.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "reports/call_counting.h"
#include "reports/report_dates.h"

namespace tvk {
class UserDatabase;
}

namespace tvk::reports {

enum class Line { kAll, kFixed, kMobile };
const char* LineKey(Line line);  // "all", "fixed", "mobile"
std::optional<Line> ParseLine(std::string_view text);

struct ReportQuery {
    Day from, to;  // both included
    Line line = Line::kAll;
};

struct DayCounts {
    Day day;
    int inAnswered = 0, inMissed = 0, outReached = 0, outNotReached = 0;
};

struct NumberFigures {
    std::u16string number, name;  // name: the contact's, else the newest name the log has
    int calls = 0;
    long long talkSeconds = 0;
};

// A call list's progress, when the report is made with one: its stages in order.
struct FunnelStage {
    std::string key;  // "total", "dialled", ... (the text format's key)
    std::u16string label;
    long long count = 0;
};

struct CallReport {
    ReportQuery query;
    int callsIn = 0, callsOut = 0;
    int answered = 0;    // incoming calls answered
    int missed = 0;      // incoming calls not answered
    int reached = 0;     // outgoing calls someone answered
    int notReached = 0;  // outgoing calls nobody answered
    long long talkSeconds = 0;
    int callsWithTalkTime = 0;    // answered or reached calls whose talk time is known
    std::vector<DayCounts> days;  // every day of the range, oldest first
    std::array<std::array<int, 24>, 7> incomingByWeekdayHour{};  // [Monday=0][hour]
    std::vector<NumberFigures> topByTalk, topByCount;
    std::vector<FunnelStage> funnel;

    int Calls() const { return callsIn + callsOut; }
    // Incoming calls answered out of all incoming, 0..1; 0 with no incoming call.
    double AnswerRate() const { return callsIn ? static_cast<double>(answered) / callsIn : 0.0; }
    // Whole seconds, rounded; 0 with no call whose talk time is known.
    long long AverageTalkSeconds() const {
        return callsWithTalkTime ? (talkSeconds + callsWithTalkTime / 2) / callsWithTalkTime : 0;
    }
};

inline constexpr size_t kTopNumbers = 10;

// The figures of the counted calls (rows read with a margin around the range): the calls of the
// range and line only. The top numbers are not named yet.
CallReport Summarise(const CallCounter& counted, const ReportQuery& query);

// Reads the rows of the range (with the margin the pairing of missed calls needs), counts and
// summarises them, and names the top numbers. An error text when the database cannot be read.
struct ReportOrError {
    std::optional<CallReport> report;
    std::string error;
};
ReportOrError ComputeReport(UserDatabase& db, const ReportQuery& query);

// The rows of the calls of `query` (its range and line) as counted, with name, location and
// recording, newest first: the export's sheet of calls.
struct ExportedCall {
    CountedCall call;
    std::u16string number, name, location, recording;
};
std::vector<ExportedCall> CallsOfReport(UserDatabase& db, const ReportQuery& query);

// Words for the direction and result ("呼入", "已接" ...).
std::u16string DirectionText(Direction d);
std::u16string ResultText(Result r);

}  // namespace tvk::reports
