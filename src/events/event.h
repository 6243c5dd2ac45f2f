#pragma once
// One event of the numbered event log: what other programs (the stream on the local API,
// webhooks, MQTT) learn about calls, messages, notes and boxes.
#include <cstdint>
#include <string>

namespace tvk {

struct Event {
    int64_t id = 0;        // grows with every event, never reused (trimmed ids stay gone)
    std::string type;      // "call.ringing", "sms.sent", ...
    std::string time;      // RFC 3339 with the local offset: "2026-12-13T22:05:31+08:00"
    int64_t unixTime = 0;  // the same moment, for trimming by age
    std::string account;   // the account signed in when it happened ("" when none)
    std::string callId;    // the call it belongs to ("" for events of no call)
    std::string payload;   // one line of JSON: an object
};

}  // namespace tvk
