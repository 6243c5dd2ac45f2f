/*
 * Parses the weekly calling-hours text into one Span per weekday and time range, prints it back
 * with neighbouring equal days merged, and says whether a moment is inside. NextOpening and
 * OutsideHoursText build on Inside, stepping through local time one minute at a time.
 */
#include "app/calling_hours.h"

#include <cstdio>

#include "common/text.h"

namespace tvk {
namespace {

// "09:30" -> 570; also "24:00" for the end of a day.
std::optional<int> ParseTime(const std::string& t) {
    int h = 0, m = 0;
    char tail = 0;
    // sscanf must fill exactly two fields: a trailing character fills the third and fails, so
    // "09:30x" is rejected while "9:5" reads as 545.
    if (std::sscanf(t.c_str(), "%d:%d%c", &h, &m, &tail) != 2 || h < 0 || m < 0 || m > 59 || h > 24 ||
        (h == 24 && m != 0))
        return std::nullopt;
    return h * 60 + m;
}

std::vector<std::string> Split(const std::string& s, char sep) {
    // Empty pieces are kept: "1,,3" gives three items and "" one empty item, which the parsing
    // then rejects.
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t at = s.find(sep, start);
        out.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            return out;
        start = at + 1;
    }
}

std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos)
        return {};
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// 1 Monday ... 7 Sunday, from tm_wday (0 Sunday).
int Weekday(const std::tm& tm) {
    return tm.tm_wday == 0 ? 7 : tm.tm_wday;
}

std::string Clock(int minutes) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d", minutes / 60, minutes % 60);
    return buf;
}

}  // namespace

CallingHours CallingHours::Default() {
    return *Parse("1-6 09:00-12:00,13:30-20:00");
}

Result<CallingHours> CallingHours::Parse(const std::string& text) {
    CallingHours hours;
    const std::string why =
        "calling hours are weekdays (1 Monday ... 7 Sunday) and times, for example "
        "\"1-6 09:00-12:00,13:30-20:00;7 10:00-16:00\"";
    // Blank text gives no spans, which Inside reads as every hour allowed.
    if (Trim(text).empty())
        return hours;
    for (const std::string& group : Split(text, ';')) {
        const std::string g = Trim(group);
        const size_t blank = g.find(' ');
        if (blank == std::string::npos)
            return Error{why};
        std::vector<int> days;
        for (const std::string& d : Split(g.substr(0, blank), ',')) {
            int from = 0, to = 0;
            char tail = 0;
            // "3" fills one field and stands for day 3 alone, "1-6" for days 1 to 6; a trailing
            // character makes n 3 and fails.
            const int n = std::sscanf(d.c_str(), "%d-%d%c", &from, &to, &tail);
            if (n == 1)
                to = from;
            else if (n != 2)
                return Error{why};
            if (from < 1 || to > 7 || from > to)
                return Error{why};
            for (int day = from; day <= to; ++day)
                days.push_back(day);
        }
        for (const std::string& span : Split(Trim(g.substr(blank + 1)), ',')) {
            const auto parts = Split(Trim(span), '-');
            if (parts.size() != 2)
                return Error{why};
            auto start = ParseTime(parts[0]);
            auto end = ParseTime(parts[1]);
            // A start of 24:00 is refused; an end of 24:00 is stored as 0, which Inside takes as
            // an overnight span stopping at midnight, since no minute of the next day is below 0.
            if (!start || !end || *start == 24 * 60)
                return Error{why};
            for (int day : days)
                hours.spans_.push_back({day, *start, *end == 24 * 60 ? 0 : *end});
        }
    }
    return hours;
}

std::string CallingHours::Text() const {
    // Each day's spans, and then neighbouring days with the same spans as one range of days.
    std::vector<std::string> daySpans(8);
    for (const Span& s : spans_) {
        std::string& d = daySpans[static_cast<size_t>(s.weekday)];
        // An end of 0 prints as 24:00, so "20:00-24:00" reads back as written.
        d += (d.empty() ? "" : ",") + Clock(s.start) + "-" + Clock(s.end == 0 ? 24 * 60 : s.end);
    }
    std::string out;
    for (int day = 1; day <= 7;) {
        int last = day;
        // The run grows while the next day's text equals this one's: Default has days 1 to 6 equal
        // and 7 empty, printed as "1-6 09:00-12:00,13:30-20:00"; empty runs print nothing.
        while (last < 7 && daySpans[static_cast<size_t>(last + 1)] == daySpans[static_cast<size_t>(day)])
            ++last;
        if (!daySpans[static_cast<size_t>(day)].empty()) {
            out += (out.empty() ? "" : ";") + std::to_string(day) +
                   (last > day ? "-" + std::to_string(last) : "") + " " + daySpans[static_cast<size_t>(day)];
        }
        day = last + 1;
    }
    return out;
}

bool CallingHours::Inside(int weekday, int minute) const {
    if (spans_.empty())
        return true;
    const int yesterday = weekday == 1 ? 7 : weekday - 1;
    // With a Friday span 22:00-02:00, Friday 23:00 passes the first test and Saturday 01:30 (90 <
    // 120) the second; Saturday 02:00 is outside.
    for (const Span& s : spans_) {
        const bool overnight = s.end <= s.start;
        if (s.weekday == weekday && minute >= s.start && (overnight || minute < s.end))
            return true;
        if (overnight && s.weekday == yesterday && minute < s.end)
            return true;
    }
    return false;
}

bool CallingHours::Inside(std::time_t when) const {
    std::tm tm{};
    localtime_r(&when, &tm);
    return Inside(Weekday(tm), tm.tm_hour * 60 + tm.tm_min);
}

std::optional<std::time_t> CallingHours::NextOpening(std::time_t when) const {
    // A week of minutes is enough: the window repeats every week.
    std::tm tm{};
    localtime_r(&when, &tm);
    // A moment already inside is returned unchanged; otherwise t starts on the whole minute and
    // steps 60 s at a time for at most a week and an hour.
    std::time_t t = when - tm.tm_sec;
    if (Inside(when))
        return when;
    for (int i = 0; i <= 7 * 24 * 60 + 60; ++i) {
        t += 60;
        if (Inside(t))
            return t;
    }
    return std::nullopt;
}

std::u16string OutsideHoursText(const CallingHours& hours, std::time_t now) {
    // Indexed by tm_wday with 0 Sunday, unlike the 1 Monday numbering of the spans.
    static const char* const kDays[] = {"周日", "周一", "周二", "周三", "周四", "周五", "周六"};
    std::string text = "现在不在拨打时段内（" + hours.Text() + "）";
    if (auto next = hours.NextOpening(now)) {
        std::tm tm{};
        localtime_r(&*next, &tm);
        char buf[64];
        std::snprintf(buf, sizeof buf, "%d月%d日 %s %02d:%02d", tm.tm_mon + 1, tm.tm_mday, kDays[tm.tm_wday],
                      tm.tm_hour, tm.tm_min);
        text += "，下一个时段从" + std::string(buf) + "开始";
    }
    return U16(text);
}

}  // namespace tvk
