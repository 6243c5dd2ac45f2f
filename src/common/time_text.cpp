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

std::u16string Ascii(const char* s) { return std::u16string(s, s + std::char_traits<char>::length(s)); }

}  // namespace

std::u16string FormatLogTime(std::time_t t) {
    const std::tm tm = Local(t);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%4d/%02d/%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return Ascii(buf);
}

std::u16string FormatRecordingStamp(std::time_t t) {
    const std::tm tm = Local(t);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%4d-%02d-%02d %02d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return Ascii(buf);
}

std::u16string FormatNoteTime(std::time_t t) {
    const std::tm tm = Local(t);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d-%.2d-%.2d %.2d:%.2d:%.2d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return Ascii(buf);
}

std::u16string FormatElapsed(long long seconds) {
    auto part = [](long long v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, v > 9 ? "%lld" : "0%lld", v);
        return Ascii(buf);
    };
    return part(seconds / 3600) + u":" + part(seconds % 3600 / 60) + u":" + part(seconds % 60);
}

std::string AsctimeUtc(std::time_t t) {
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[64];
    std::strftime(buf, sizeof buf, "%a %b %e %H:%M:%S %Y", &tm);
    return buf;
}

}  // namespace tvk
