#pragma once
// The event log as the local API's streams read it: a read-only connection of its own to the
// user database, used on the streams' thread only (with write-ahead logging it neither waits
// for nor blocks the program's writes).
#include <string>

#include "data/user_database.h"
#include "events/event_log.h"
#include "localapi/event_streams.h"

namespace tvk {

class EventLogFeed final : public EventFeed {
  public:
    explicit EventLogFeed(std::string userDbPath) : path_(std::move(userDbPath)) {}
    StreamBatch After(int64_t after, int limit) override;

  private:
    std::string path_;
    UserDatabase db_;  // opened on first use, on the streams' thread
    EventLog log_{db_};
};

}  // namespace tvk
