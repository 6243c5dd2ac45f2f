/*
 * Formats times as the program's texts. The three local-time layouts share FormatLocal, which
 * breaks the time into fields with localtime_r and fills six ints into a layout. FormatElapsed and
 * AsctimeUtc build their own texts.
 */
#include "common/time_text.h"

#include <cstdio>

#include "common/text.h"

namespace tvk {
namespace {

std::tm Local(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

std::u16string Ascii(const char* s) {
    return std::u16string(s, s + std::char_traits<char>::length(s));
}

}  // namespace

// The six fields of local time (year, month, day, hour, minute, second) in a layout.
// The layouts are the three constants below, each taking six ints.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
static std::u16string FormatLocal(std::time_t t, const char* layout) {
    const std::tm tm = Local(t);
    char buf[64];
    // tm counts years from 1900 and months from 0, hence the corrections.
    std::snprintf(buf, sizeof buf, layout, tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                  tm.tm_min, tm.tm_sec);
    return Ascii(buf);
}
#pragma GCC diagnostic pop

std::u16string FormatLogTime(std::time_t t) {
    return FormatLocal(t, "%4d/%02d/%02d %02d:%02d:%02d");
}
std::u16string FormatRecordingStamp(std::time_t t) {
    return FormatLocal(t, "%4d-%02d-%02d %02d-%02d-%02d");
}
std::u16string FormatNoteTime(std::time_t t) {
    return FormatLocal(t, "%d-%.2d-%.2d %.2d:%.2d:%.2d");
}

std::u16string FormatElapsed(long long seconds) {
    auto part = [](long long v) {
        char buf[32];
        // Pads with one zero only below 10: 59 seconds gives "00:00:59".
        std::snprintf(buf, sizeof buf, v > 9 ? "%lld" : "0%lld", v);
        return Ascii(buf);
    };
    return part(seconds / 3600) + u":" + part(seconds % 3600 / 60) + u":" + part(seconds % 60);
}

std::string AsctimeUtc(std::time_t t) {
    std::tm tm{};
    // gmtime_r fills the caller's tm rather than a shared one, as localtime_r does above; %e pads
    // a one-digit day with a blank.
    gmtime_r(&t, &tm);
    char buf[64];
    std::strftime(buf, sizeof buf, "%a %b %e %H:%M:%S %Y", &tm);
    return buf;
}

}  // namespace tvk
