/*
 * Queues call-log writes the database refused and replays them in arrival order. Each Keep method
 * appends one Entry of its kind to entries_; Flush hands the front entry to Write and pops it only
 * on success, so the first refused entry and everything behind it wait for the next Flush. Rows
 * are known by negative tickets from nextTicket_ until written, when written_ maps ticket to row
 * id; Resolve turns a ticket held by a later link or outcome into that id, so an entry queued
 * against an unwritten row lands on it.
 */
#include "app/pending_call_writes.h"

#include "common/log.h"
#include "common/text.h"

namespace tvk {

int PendingCallWrites::KeepRow(CTvkDataCallLog row, std::u16string user, std::optional<CallOutcome> outcome,
                               CallEvent event) {
    Entry e;
    e.row = std::move(row);
    // Tickets count down -1, -2, ... and are never reused, so each maps to at most one written
    // row.
    e.ticket = nextTicket_--;
    e.user = std::move(user);
    e.outcome = outcome;
    e.event = std::move(event);
    entries_.push_back(std::move(e));
    return entries_.back().ticket;
}

void PendingCallWrites::KeepOutcome(int id, CallOutcome outcome, CallEvent event, std::u16string user) {
    Entry e;
    e.kind = Kind::kOutcome;
    e.row.id = id;
    e.outcome = outcome;
    e.event = std::move(event);
    e.user = std::move(user);
    entries_.push_back(std::move(e));
}

void PendingCallWrites::KeepEvent(CallEvent event, std::u16string user) {
    Entry e;
    e.kind = Kind::kEvent;
    e.event = std::move(event);
    e.user = std::move(user);
    entries_.push_back(std::move(e));
}

void PendingCallWrites::KeepRecording(int id, std::u16string recordid, std::u16string path,
                                      std::u16string user, CallEvent filed) {
    Entry e;
    e.event = std::move(filed);
    e.kind = Kind::kLink;
    e.row.id = id;
    e.row.recordid = std::move(recordid);
    e.path = std::move(path);
    e.user = std::move(user);
    entries_.push_back(std::move(e));
}

int PendingCallWrites::Resolve(int id) const {
    const auto it = written_.find(id);
    // An id missing from written_ comes back unchanged: a real id, or a ticket whose row is still
    // queued.
    return it == written_.end() ? id : it->second;
}

PendingCallWrites::Flushed PendingCallWrites::Flush(CallLogTable& log, UserDatabase& db, EventLog& events) {
    Flushed done;
    while (!entries_.empty()) {
        // A refused entry stays at the front and the loop stops, so entries behind it keep their
        // order.
        if (!Write(entries_.front(), log, db, events, done))
            return done;
        entries_.pop_front();
    }
    // all is set only once the queue has drained completely.
    done.all = true;
    return done;
}

bool PendingCallWrites::Write(Entry& e, CallLogTable& log, UserDatabase& db, EventLog& events,
                              Flushed& done) {
    const std::string account = U8(e.user);
    auto withEvent = [&](int logId) {
        // An entry with no event type counts as written; otherwise the event write must return a
        // positive id.
        return e.event.type.empty() || WriteCallEvent(events, e.event, account, logId) > 0;
    };
    switch (e.kind) {
        case Kind::kRow: {
            int id = 0;
            // Row, outcome and event go in one transaction, so a failure in any leaves the entry
            // kept whole for the next Flush.
            if (!db.RunInTransaction([&] {
                    if (!log.AddFor(e.row, e.user))
                        return false;
                    // The new id is read inside the transaction right after the insert, and the
                    // outcome and event are written against it.
                    id = static_cast<int>(db.LastInsertId());
                    return (!e.outcome || log.SetOutcome(id, e.outcome->answered, e.outcome->talkSeconds)) &&
                           withEvent(id);
                }))
                return false;
            // The ticket now resolves to the row, for later links and outcomes and for windows
            // still holding it.
            written_[e.ticket] = id;
            ++done.rows;
            done.events += e.event.type.empty() ? 0 : 1;
            spdlog::info("Kept call-log row written: {} at {}", U8(e.row.phone), U8(e.row.logtime));
            return true;
        }
        case Kind::kEvent:
            if (!withEvent(0))
                return false;
            ++done.events;
            return true;
        case Kind::kLink: {
            CTvkDataCallLog link = e.row;
            // A link queued against a ticket resolves here; entries flush in order, so the row it
            // follows was written before it.
            link.id = Resolve(e.row.id);
            if (!log.SetRecordingFor(link, e.user))
                return false;
            // One changed row means the recording was attached; any other count means the row is
            // gone, so the link is logged and dropped rather than kept, and its event is not
            // handed back.
            if (db.LastChanges() == 1) {
                done.recordings.push_back({e.path, e.event});
            } else {
                spdlog::warn("Recording {} not filed: its call-log row {} is gone", U8(link.recordid),
                             link.id);
            }
            return true;
        }
        case Kind::kOutcome: {
            // A row deleted meanwhile takes no outcome; the call's end is still an event.
            const int id = Resolve(e.row.id);
            if (!db.RunInTransaction([&] {
                    return log.SetOutcome(id, e.outcome->answered, e.outcome->talkSeconds) && withEvent(id);
                }))
                return false;
            // The event is counted only when one was written with the outcome.
            done.events += e.event.type.empty() ? 0 : 1;
            return true;
        }
    }
    return true;
}

std::vector<std::string> PendingCallWrites::Describe() const {
    std::vector<std::string> lines;
    for (const Entry& e : entries_) {
        // Rows print their content; links and outcomes print resolved ids, so a written ticket
        // shows its row id.
        if (e.kind == Kind::kRow) {
            lines.push_back("call-log row: user \"" + U8(e.user) + "\", " + U8(e.row.phone) + " (" +
                            U8(e.row.name) + "), type " + std::to_string(e.row.type) + ", at " +
                            U8(e.row.logtime) + ", " + U8(e.row.guisudi));
        } else if (e.kind == Kind::kEvent) {
            lines.push_back("event " + e.event.type + " of call " + e.event.callId);
        } else if (e.kind == Kind::kOutcome) {
            lines.push_back("outcome of call-log row " + std::to_string(Resolve(e.row.id)) +
                            (e.outcome->answered ? ": answered, " : ": not answered, ") +
                            std::to_string(e.outcome->talkSeconds) + " s");
        } else {
            lines.push_back("recording " + U8(e.path) + " of call-log row " +
                            std::to_string(Resolve(e.row.id)));
        }
    }
    return lines;
}

}  // namespace tvk
