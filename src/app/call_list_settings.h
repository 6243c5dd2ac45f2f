#pragma once
// The settings of working a call list, kept in the INI file (section "call_list_work"): how long a
// no-answer or busy row waits before it is tried again, how many attempts a row gets, the calling
// hours, the countdown before "dial next" dials the next entry by itself (0: the user dials), and
// whether the list is worked (the status menu's choices go into the workbook as outcomes do) or kept
// as the page always kept it (the menu changes the list on the screen only).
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
    // "working_mode": 1 (the default) writes a status chosen from an entry's menu into its row as
    // the outcome panel writes one; 0 keeps such a status in the list on the screen only.
    bool workingMode = true;
};

CallListWork ReadWorkSettings(const CFileConfig& ini);
bool SaveWorkSettings(const CFileConfig& ini, const CallListWork& work);

}  // namespace tvk
