#include "app/pending_call_writes.h"

#include "common/log.h"
#include "common/text.h"

namespace tvk {

int PendingCallWrites::KeepRow(CTvkDataCallLog row, std::u16string user) {
    Entry e;
    e.row = std::move(row);
    e.ticket = nextTicket_--;
    e.user = std::move(user);
    entries_.push_back(std::move(e));
    return entries_.back().ticket;
}

void PendingCallWrites::KeepRecording(int id, std::u16string recordid, std::u16string path,
                                      std::u16string user) {
    Entry e;
    e.isRow = false;
    e.row.id = id;
    e.row.recordid = std::move(recordid);
    e.path = std::move(path);
    e.user = std::move(user);
    entries_.push_back(std::move(e));
}

int PendingCallWrites::Resolve(int id) const {
    const auto it = written_.find(id);
    return it == written_.end() ? id : it->second;
}

PendingCallWrites::Flushed PendingCallWrites::Flush(CallLogTable& log, const UserDatabase& db) {
    Flushed done;
    while (!entries_.empty()) {
        Entry& e = entries_.front();
        if (e.isRow) {
            if (!log.AddFor(e.row, e.user))
                return done;
            written_[e.ticket] = static_cast<int>(db.LastInsertId());
            ++done.rows;
            spdlog::info("Kept call-log row written: {} at {}", U8(e.row.phone), U8(e.row.logtime));
        } else {
            CTvkDataCallLog link = e.row;
            link.id = Resolve(e.row.id);
            if (!log.SetRecordingFor(link, e.user))
                return done;
            if (db.LastChanges() == 1) {
                done.recordings.push_back(e.path);
            } else {
                spdlog::warn("Recording {} not filed: its call-log row {} is gone", U8(link.recordid),
                             link.id);
            }
        }
        entries_.pop_front();
    }
    done.all = true;
    return done;
}

std::vector<std::string> PendingCallWrites::Describe() const {
    std::vector<std::string> lines;
    for (const Entry& e : entries_) {
        if (e.isRow) {
            lines.push_back("call-log row: user \"" + U8(e.user) + "\", " + U8(e.row.phone) + " (" +
                            U8(e.row.name) + "), type " + std::to_string(e.row.type) + ", at " +
                            U8(e.row.logtime) + ", " + U8(e.row.guisudi));
        } else {
            lines.push_back("recording " + U8(e.path) + " of call-log row " +
                            std::to_string(Resolve(e.row.id)));
        }
    }
    return lines;
}

}  // namespace tvk
