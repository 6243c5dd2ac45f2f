#pragma once
// What a part of the hub writes events for other programs through (the hub's event log): the
// note reminders, the call-list marks. UI thread.
#include <json/value.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace tvk {

class EventSink {
  public:
    virtual ~EventSink() = default;
    // Writes an event now (kept and written later when the database takes no writes); its id,
    // or 0 while it is kept.
    virtual int64_t Emit(std::string_view type, const std::string& callId, Json::Value payload) = 0;
};

}  // namespace tvk
