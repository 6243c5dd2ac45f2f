#include "reports/call_counting.h"

#include <unordered_map>

namespace tvk::reports {
namespace {

enum : int { kPhoneIn = 1, kPhoneOut = 2, kFixedIn = 3, kFixedOut = 4, kFixedMissed = 5 };

}  // namespace

std::vector<CountedCall> CountCalls(const std::vector<LogRow>& rows) {
    std::vector<CountedCall> calls;
    calls.reserve(rows.size());
    // Per number: the index in `calls` of its newest unanswered fixed-line ringing call that no
    // queue row has taken yet.
    std::unordered_map<std::u16string, size_t> openRinging;
    for (const LogRow& row : rows) {
        const std::optional<LogTime> when = ParseLogTime(row.logtime);
        if (!when)
            continue;
        CountedCall call;
        call.rowId = row.id;
        call.when = *when;
        call.phone = row.phone;
        switch (row.type) {
            case kPhoneIn:
            case kFixedIn:
                call.direction = Direction::kIn;
                call.mobileLine = row.type == kPhoneIn;
                call.result = row.answered.value_or(true) ? Result::kAnswered : Result::kMissed;
                break;
            case kPhoneOut:
            case kFixedOut:
                call.direction = Direction::kOut;
                call.mobileLine = row.type == kPhoneOut;
                call.result = row.answered.value_or(true) ? Result::kReached : Result::kNotReached;
                break;
            case kFixedMissed: {
                auto open = openRinging.find(row.phone);
                if (open != openRinging.end()) {
                    CountedCall& ringing = calls[open->second];
                    const long long gap = when->Seconds() - ringing.when.Seconds();
                    openRinging.erase(open);
                    if (gap >= 0 && gap <= kQueuePairingSeconds) {
                        ringing.result = Result::kMissed;
                        continue;  // the same call again
                    }
                }
                call.direction = Direction::kIn;
                call.result = Result::kMissed;
                break;
            }
            default:
                continue;
        }
        if (row.answered)
            call.talkSeconds = row.talkSeconds;
        calls.push_back(std::move(call));
        if (row.type == kFixedIn) {
            // A legacy ringing row (no outcome) may be the first half of a missed call too.
            if (row.answered.value_or(false))
                openRinging.erase(row.phone);
            else
                openRinging[row.phone] = calls.size() - 1;
        }
    }
    return calls;
}

}  // namespace tvk::reports
