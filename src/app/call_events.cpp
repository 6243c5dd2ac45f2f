/*
 * Turns a call event into an event-log entry that carries its call id and call-log row, and makes
 * fresh call ids.
 */
#include "app/call_events.h"

#include <cstdio>
#include <random>

#include "events/event_json.h"
#include "events/event_log.h"

namespace tvk {

int64_t WriteCallEvent(EventLog& log, const CallEvent& event, const std::string& account, int logId) {
    // A copy of the payload, so adding the ids leaves the caller's event as it was; a logId of 0
    // or below adds no log_id.
    Json::Value payload = event.payload;
    if (!event.callId.empty())
        payload["call_id"] = event.callId;
    if (logId > 0)
        payload["log_id"] = logId;
    return log.Append(event.type, account, event.callId, OneLineJson(payload), event.when);
}

std::string NewCallId() {
    std::random_device source;
    std::string id;
    for (int i = 0; i < 4; ++i) {
        char part[9];
        // Each of the four draws prints as exactly eight zero-padded lower-case hex digits, giving
        // 32 in all.
        std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(source()));
        id += part;
    }
    return id;
}

}  // namespace tvk
