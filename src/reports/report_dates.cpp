/*
 * Implements the calendar arithmetic behind report ranges, and the parsing and building of
 * call-log times. Every parser reads its numbers through Digits, which yields -1 for a missing or
 * non-digit character, and then through IsCalendarDay, so one range check rejects both bad text
 * and impossible dates. DayNumber and FromDayNumber convert between a Day and a count of days from
 * 1970-01-01. Weekday and PresetRange use that count to step across month and year ends.
 */
#include "reports/report_dates.h"

#include <cstdio>

namespace tvk::reports {
namespace {

bool IsLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// m must already be 1..12. IsCalendarDay checks the month before calling this, and the && order
// keeps kDays from being indexed out of range.
int DaysInMonth(int y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Digits at text[at..at+n), or -1.
template <typename Text>
int Digits(const Text& text, size_t at, size_t n) {
    // Also catches a text too short for the field, which then fails the range checks like any
    // other bad digit.
    if (at + n > text.size())
        return -1;
    int v = 0;
    for (size_t i = at; i < at + n; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        v = v * 10 + (text[i] - '0');
    }
    return v;
}

std::u16string Ascii16(const char* s) {
    std::u16string out;
    for (; *s; ++s)
        out.push_back(static_cast<char16_t>(*s));
    return out;
}

}  // namespace

bool IsCalendarDay(int year, int month, int day) {
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= DaysInMonth(year, month);
}

std::optional<Day> ParseIsoDay(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    const int y = Digits(text, 0, 4), m = Digits(text, 5, 2), d = Digits(text, 8, 2);
    if (!IsCalendarDay(y, m, d))
        return std::nullopt;
    return Day{y, m, d};
}

std::string IsoDay(const Day& d) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
    return buf;
}

// The civil-calendar day count of Howard Hinnant's public-domain algorithm.
long DayNumber(const Day& d) {
    // Years are counted from March, so 29 February is the last day of its year. For 1970-01-01: y
    // is 1969, era 4, yoe 369, doy 306 and doe 135080, giving 584388 + 135080 - 719468 = 0.
    const int y = d.year - (d.month <= 2 ? 1 : 0);
    const long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned mp = static_cast<unsigned>(d.month + (d.month > 2 ? -3 : 9));
    const unsigned doy = (153 * mp + 2) / 5 + static_cast<unsigned>(d.day) - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long>(doe) - 719468;
}

Day FromDayNumber(long n) {
    n += 719468;
    const long era = (n >= 0 ? n : n - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(n - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const int y = static_cast<int>(static_cast<long>(yoe) + era * 400) + (m <= 2 ? 1 : 0);
    return Day{y, m, d};
}

int Weekday(const Day& d) {
    // 1970-01-01 was a Thursday (weekday 3 counted from Monday).
    const long n = DayNumber(d);
    // The + 7 lifts a negative remainder for days before 1970: day -1 gives (-1 + 7 + 3) % 7 = 2,
    // a Wednesday.
    return static_cast<int>(((n % 7) + 7 + 3) % 7);
}

std::u16string LogTimeStart(const Day& d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d/%02d/%02d 00:00:00", d.year, d.month, d.day);
    return Ascii16(buf);
}

std::u16string LogTimeEnd(const Day& d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d/%02d/%02d 23:59:59", d.year, d.month, d.day);
    return Ascii16(buf);
}

std::optional<LogTime> ParseLogTime(std::u16string_view t) {
    // Only the first 19 characters are read, so any text after the seconds is ignored; a second of
    // 60 is accepted.
    if (t.size() < 19 || t[4] != u'/' || t[7] != u'/' || t[10] != u' ' || t[13] != u':' || t[16] != u':')
        return std::nullopt;
    const int y = Digits(t, 0, 4), mo = Digits(t, 5, 2), d = Digits(t, 8, 2);
    const int h = Digits(t, 11, 2), mi = Digits(t, 14, 2), s = Digits(t, 17, 2);
    if (!IsCalendarDay(y, mo, d) || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 60)
        return std::nullopt;
    return LogTime{Day{y, mo, d}, h * 3600 + mi * 60 + s};
}

DayRangeOfReport PresetRange(Preset preset, const Day& today) {
    switch (preset) {
        case Preset::kToday:
            return {today, today};
        case Preset::kThisWeek:
            // Stepping back by the weekday lands on Monday even across a month end: a Wednesday
            // (weekday 2) gives the Monday two days before.
            return {FromDayNumber(DayNumber(today) - Weekday(today)), today};
        case Preset::kThisMonth:
            return {Day{today.year, today.month, 1}, today};
        case Preset::kLast30Days:
            return {FromDayNumber(DayNumber(today) - 29), today};
    }
    return {today, today};
}

}  // namespace tvk::reports
