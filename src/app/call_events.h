#pragma once
// The events of a call as the hub writes them to the event log: written with the call-log row
// they belong to (call.ringing, call.dialing, the box's call.missed) or with the call's outcome
// (call.ended), in one transaction. When the database takes no writes they are kept with the
// row (pending_call_writes.h) and written with it later, at the time they happened.
#include <json/value.h>

#include <ctime>
#include <optional>
#include <string>

#include "data/call_log_table.h"

namespace tvk {

class EventLog;

struct CallEvent {
    std::string type;    // empty: no event goes with the write
    std::string callId;  // the call's id, the same in every event of the call
    Json::Value payload{Json::objectValue};
    std::time_t when = 0;
};

// Appends `event` for `account`; the payload names the call-log row (`log_id`) when there is
// one. The new event's id, 0 when the write failed.
int64_t WriteCallEvent(EventLog& log, const CallEvent& event, const std::string& account, int logId);

// A new call id: 32 hex digits from the system's random source, so ids of different seats and
// runs never meet.
std::string NewCallId();

// "mobile" for a call on the phone's line, "fixed" for the fixed line.
inline const char* LineName(bool phoneLine) {
    return phoneLine ? "mobile" : "fixed";
}

}  // namespace tvk
