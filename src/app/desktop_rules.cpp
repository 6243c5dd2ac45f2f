/*
 * Screen-free checks and labels, each a pure function of its arguments. Number and port parsing
 * walk the UTF-16 characters and stop at the first unexpected one. The day range checks the date
 * before formatting its bounds.
 */
#include "app/desktop_rules.h"

#include <cstdio>

#include "common/text.h"

namespace tvk {

std::optional<std::u16string> ScanCopiedNumber(std::u16string_view text) {
    std::u16string number;
    for (char16_t c : text) {
        if (c >= u'0' && c <= u'9') {
            number.push_back(c);
        } else if (c == u'\n' || c == u'\r' || c == u' ' || c == u'+' || c == u'-' || c == u'\u2014') {
            continue;
        } else {
            return std::nullopt;
        }
    }
    // Only digits count: "+86 139-1234-5678" keeps 13 and passes; "12" or separators alone fail.
    if (number.size() < 3 || number.size() > 15)
        return std::nullopt;
    return number;
}

std::optional<DayRange> CallLogDayRange(const std::u16string& year, const std::u16string& month,
                                        const std::u16string& day) {
    auto number = [](const std::u16string& s) -> std::optional<int> {
        // At most four digits, so the value stays below 10,000.
        if (s.empty() || s.size() > 4)
            return std::nullopt;
        int v = 0;
        for (char16_t c : s) {
            if (c < u'0' || c > u'9')
                return std::nullopt;
            v = v * 10 + (c - u'0');
        }
        return v;
    };
    const auto y = number(year), m = number(month), d = number(day);
    if (!y || !m || !d)
        return std::nullopt;
    // A day the calendar has (13月45日 and 2月30日 have none).
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // 2000 and 2024 are leap years, 1900 is not.
    const bool leap = (*y % 4 == 0 && *y % 100 != 0) || *y % 400 == 0;
    if (*y < 1 || *m < 1 || *m > 12 || *d < 1 || *d > kDays[*m - 1] + (*m == 2 && leap ? 1 : 0))
        return std::nullopt;
    char from[64], to[64];
    std::snprintf(from, sizeof from, "%d/%02d/%02d 00:00:00", *y, *m, *d);
    // The end has no month carry: 2024/02/29 gives "2024/02/30 00:00:00", which still sorts after
    // every time of the 29th.
    std::snprintf(to, sizeof to, "%d/%02d/%02d 00:00:00", *y, *m, *d + 1);
    return DayRange{U16(from), U16(to)};
}

bool IsPortText(const std::u16string& text) {
    if (text.empty())
        return true;
    // The length check before parsing keeps the value within int.
    if (text.size() > 5)
        return false;
    int value = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + (c - u'0');
    }
    return value >= 1 && value <= 65535;
}

std::u16string ClampProxyPortText(const std::u16string& text) {
    // The comparison is by text, not by number.
    if (text.size() > 4 && text > u"65535")
        return text.substr(0, 4);
    return text;
}

std::u16string TrayCaptureLabel(const CTvkDataSet& set) {
    return std::u16string(u"取词: ") + (set.shortcut > 0 ? u"开" : u"关") + u" (Ctrl + F10)";
}

std::u16string MenuPopLabel(const CTvkDataSet& set) {
    return set.remind_switch != 0 ? u"来电弹屏: 开" : u"来电弹屏: 关";
}

std::u16string MenuCaptureLabel(const CTvkDataSet& set) {
    return set.shortcut != 0 ? u"屏幕取词: 开(Ctrl+F10)" : u"屏幕取词: 关(Ctrl+F10)";
}

std::u16string MenuAutoRecordLabel(const CTvkDataSet& set) {
    return set.rec_auto != 0 ? u"自动录音：开" : u"自动录音：关";
}

}  // namespace tvk
