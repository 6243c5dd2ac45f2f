/*
 * Opens the user database read-only on the first call and tries again on each later call until it
 * opens; until then each batch is empty with no ids.
 */
#include "app/event_log_feed.h"

#include "common/log.h"
#include "common/text.h"

namespace tvk {

StreamBatch EventLogFeed::After(int64_t after, int limit) {
    StreamBatch batch;
    if (!db_.IsOpen() && !db_.OpenToRead(U16(path_)))
        return batch;
    // A limit of zero or less reads no events but still reports the oldest and last ids.
    if (limit > 0) {
        for (Event& e : log_.After(after, limit))
            batch.events.push_back(StreamEvent{e.id, std::move(e.type), std::move(e.payload)});
    }
    batch.oldestKept = log_.OldestId();
    batch.lastId = log_.LastId();
    return batch;
}

}  // namespace tvk
