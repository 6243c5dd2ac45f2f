#include "events/event_time.h"

#include <cstdio>
#include <cstdlib>

namespace tvk {

std::string Rfc3339Local(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    const long offset = tm.tm_gmtoff;
    // Offsets are under a day: hours and minutes fit two digits each.
    const int minutes = static_cast<int>(std::labs(offset) / 60 % (24 * 60));
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, offset < 0 ? '-' : '+',
                  minutes / 60, minutes % 60);
    return text;
}

}  // namespace tvk
