#pragma once
// The dates of a report: a day of the calendar, its checks and arithmetic, and the ranges the
// report page offers. Days are the computer's local days, as the call log writes its times
// ("2024/01/02 03:04:05"), and compare with the stored times as text.
#include <optional>
#include <string>

namespace tvk::reports {

struct Day {
    int year = 0, month = 0, day = 0;
    friend bool operator==(const Day&, const Day&) = default;
    friend auto operator<=>(const Day&, const Day&) = default;
};

// True for a day of the calendar: month 1..12, day 1..its month's length (29 February only in a
// leap year), year 1..9999.
bool IsCalendarDay(int year, int month, int day);
// "YYYY-MM-DD" (the command line's form); nothing for any other text or a day not in the calendar.
std::optional<Day> ParseIsoDay(std::string_view text);
std::string IsoDay(const Day& d);  // "2024-01-02"

// Days since 1970-01-01 and back; Monday is weekday 0.
long DayNumber(const Day& d);
Day FromDayNumber(long n);
int Weekday(const Day& d);

// The bounds of the days `from`..`to` as call-log times: "2024/01/02 00:00:00" and
// "2024/01/05 23:59:59", compared with logtime as text.
std::u16string LogTimeStart(const Day& d);
std::u16string LogTimeEnd(const Day& d);
// The day and the seconds of a stored call-log time; nothing for a text not in that form.
struct LogTime {
    Day day;
    int secondOfDay = 0;
    long long Seconds() const { return DayNumber(day) * 86400LL + secondOfDay; }
};
std::optional<LogTime> ParseLogTime(std::u16string_view text);

// The ranges of the report page, counted from `today`: today; this week (from Monday); this
// month (from the 1st); the last 30 days (today and the 29 before).
enum class Preset { kToday, kThisWeek, kThisMonth, kLast30Days };
struct DayRangeOfReport {
    Day from, to;
};
DayRangeOfReport PresetRange(Preset preset, const Day& today);

}  // namespace tvk::reports
