/*
 * Reads and writes the call_list_work INI section. ReadWorkSettings turns each numeric key into a
 * bounded integer through ReadInt, falling back to the CallListWork defaults, and parses the
 * calling hours. SaveWorkSettings writes the same keys in the units the reader expects.
 */
#include "app/call_list_settings.h"

#include <charconv>

#include "common/file_config.h"
#include "common/log.h"
#include "common/text.h"

namespace tvk {
namespace {

// The number under `key` from `low` to `high`; `fallback` for anything else.
int ReadInt(const CFileConfig& ini, std::u16string_view key, int fallback, int low, int high) {
    // An absent or empty key gives the fallback silently. Only a present value that fails the
    // checks below is logged.
    const std::string text = U8(ini.GetValue(kWorkSection, key));
    if (text.empty())
        return fallback;
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars must consume the whole text: "30m" stops at 'm' and falls back, and "-5" falls
    // back because it is below a low of 0.
    if (ec != std::errc() || end != text.data() + text.size() || v < low || v > high) {
        spdlog::warn("Setting {} of the call lists is \"{}\": using {}", U8(key), text, fallback);
        return fallback;
    }
    return v;
}

}  // namespace

CallListWork ReadWorkSettings(const CFileConfig& ini) {
    CallListWork work;
    // The INI holds minutes, from 0 to 7*24*60 = 10080 (one week). They are kept as seconds, so 30
    // becomes 1800.
    work.rules.retryDelaySeconds = ReadInt(ini, u"retry_minutes", 30, 0, 7 * 24 * 60) * 60;
    work.rules.maxAttempts = ReadInt(ini, u"max_attempts", 3, 1, 100);
    work.countdownSeconds = ReadInt(ini, u"countdown_seconds", 10, 0, 600);
    // Any value other than 0 or 1 falls back to 1, so working mode is on unless the key says 0.
    work.workingMode = ReadInt(ini, u"working_mode", 1, 0, 1) == 1;
    const std::string hours = U8(ini.GetValue(kWorkSection, u"calling_hours"));
    if (!hours.empty()) {
        // "*" is passed to Parse as an empty text. Text that Parse rejects keeps the default
        // hours, and the log gives the reason.
        if (auto parsed = CallingHours::Parse(hours == "*" ? "" : hours))
            work.hours = *parsed;
        else
            spdlog::warn("Calling hours \"{}\" not understood ({}): using {}", hours, parsed.error(),
                         work.hours.Text());
    }
    return work;
}

bool SaveWorkSettings(const CFileConfig& ini, const CallListWork& work) {
    const std::string hours = work.hours.AllowsAll() ? "*" : work.hours.Text();
    // Writing stops at the first key that fails, and the result is then false.
    return ini.SetValue(kWorkSection, u"retry_minutes", ToU16(work.rules.retryDelaySeconds / 60)) &&
           ini.SetValue(kWorkSection, u"max_attempts", ToU16(work.rules.maxAttempts)) &&
           ini.SetValue(kWorkSection, u"countdown_seconds", ToU16(work.countdownSeconds)) &&
           ini.SetValue(kWorkSection, u"working_mode", work.workingMode ? u"1" : u"0") &&
           ini.SetValue(kWorkSection, u"calling_hours", U16(hours));
}

}  // namespace tvk
