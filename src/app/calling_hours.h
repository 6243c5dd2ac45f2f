#pragma once
// Calling hours: the weekly window inside which a call list may be dialled. A window is a set of
// spans, each on some weekdays from a start to an end time of day; a span whose end is not after
// its start runs across midnight into the next day ("22:00-02:00" on Friday covers Saturday
// 00:00-01:59 too). A start is inside, an end is outside.
//
// As the settings keep it: "1-6 09:00-12:00,13:30-20:00" (weekdays 1 Monday ... 7 Sunday, a range
// or a list "1,3,5"; then the spans of those days), several such groups separated by ";".
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"

namespace tvk {

class CallingHours {
  public:
    struct Span {
        int weekday;  // 1 Monday ... 7 Sunday
        int start;    // minutes after midnight
        int end;      // minutes after midnight; not after start: across midnight
    };

    // Monday to Saturday, 09:00-12:00 and 13:30-20:00.
    static CallingHours Default();
    // The settings' text; an error that says what is wrong with it. "" allows every hour.
    static Result<CallingHours> Parse(const std::string& text);
    // The text Parse reads back.
    std::string Text() const;

    // Whether the local time `when` is inside the window.
    bool Inside(std::time_t when) const;
    // Inside, for a weekday (1 Monday ... 7 Sunday) and a minute of that day.
    bool Inside(int weekday, int minute) const;
    // The first minute at or after `when` that is inside; nothing when the window is empty.
    std::optional<std::time_t> NextOpening(std::time_t when) const;

    bool AllowsAll() const { return spans_.empty(); }

  private:
    std::vector<Span> spans_;  // empty: every hour is allowed
};

// Why "dial next" does not dial now, as the page says it: "现在不在拨打时段内（…），下一个时段从
// 12月14日 周一 09:00 开始".
std::u16string OutsideHoursText(const CallingHours& hours, std::time_t now);

}  // namespace tvk
