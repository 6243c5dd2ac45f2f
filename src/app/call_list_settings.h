#pragma once
// The settings of working a call list, kept in the INI file (section "call_list_work"): how long a
// no-answer or busy row waits before it is tried again, how many attempts a row gets, the calling
// hours, and the countdown before "dial next" dials the next entry by itself (0: the user dials).
// A value that cannot be read takes its default, and the log says so.
#include <string>

#include "app/calling_hours.h"
#include "app/dial_plan.h"

namespace tvk {

class CFileConfig;

inline constexpr std::u16string_view kWorkSection = u"call_list_work";

struct CallListWork {
    DialRules rules;  // 30 minutes, 3 attempts
    CallingHours hours = CallingHours::Default();
    int countdownSeconds = 10;
};

CallListWork ReadWorkSettings(const CFileConfig& ini);
bool SaveWorkSettings(const CFileConfig& ini, const CallListWork& work);

}  // namespace tvk
