/*
 * Turns call-log rows into counted calls, one row at a time. Add checks the type and the time
 * text, parses the day only when it changes, and gives each distinct phone number its index. It
 * then maps the type to a direction, a line and a result. A missed-queue row either folds into the
 * open unanswered fixed-line ringing call of the same number or becomes a missed call of its own.
 * openRinging_ grows together with numbers_, so every number index has a slot.
 */
#include "reports/call_counting.h"

namespace tvk::reports {
namespace {

// Row types as stored in the log; Add ignores any other type.
enum : int { kPhoneIn = 1, kPhoneOut = 2, kFixedIn = 3, kFixedOut = 4, kFixedMissed = 5 };

// Reads n decimal digits starting at `at`; "07" gives 7, and any non-digit gives -1, which the
// caller rejects by its range check.
int Digits(std::string_view t, size_t at, size_t n) {
    int v = 0;
    for (size_t i = at; i < at + n; ++i) {
        if (t[i] < '0' || t[i] > '9')
            return -1;
        v = v * 10 + (t[i] - '0');
    }
    return v;
}

}  // namespace

uint32_t CallCounter::NumberIndex(std::string_view phone) {
    // The next index is the current size, so indices stay dense and are given in order of first
    // appearance.
    auto [it, added] = numberIndex_.try_emplace(std::string(phone), static_cast<uint32_t>(numbers_.size()));
    if (added) {
        numbers_.emplace_back(phone);
        openRinging_.push_back(0);
    }
    return it->second;
}

void CallCounter::Add(int64_t id, std::string_view t, int type, std::string_view phone,
                      std::optional<bool> answered, int talkSeconds) {
    if (type < kPhoneIn || type > kFixedMissed)
        return;
    // "2024/01/02 03:04:05": the day is parsed once per day of rows.
    if (t.size() < 19 || t[10] != ' ' || t[13] != ':' || t[16] != ':')
        return;
    // Rows arrive in time order, so the rows of one day share the parsed Day and ParseLogTime runs
    // once per day.
    if (t.substr(0, 10) != lastDayText_) {
        // The first ten bytes are widened one byte to one code unit, which is enough for the ASCII
        // digits and slashes of the date.
        std::u16string day16(t.begin(), t.begin() + 10);
        const std::optional<LogTime> parsed = ParseLogTime(day16 + u" 00:00:00");
        if (!parsed)
            return;
        lastDayText_.assign(t.substr(0, 10));
        lastDay_ = parsed->day;
    }
    const int h = Digits(t, 11, 2), m = Digits(t, 14, 2), s = Digits(t, 17, 2);
    // A second of 60 is accepted, to allow a leap second.
    if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 60)
        return;
    CountedCall call;
    call.rowId = id;
    call.when = LogTime{lastDay_, h * 3600 + m * 60 + s};
    call.number = NumberIndex(phone);
    size_t& open = openRinging_[call.number];
    switch (type) {
        case kPhoneIn:
        case kFixedIn:
            call.direction = Direction::kIn;
            call.mobileLine = type == kPhoneIn;
            // value_or(true) lets a row from before outcomes were recorded count by its type
            // alone, as answered here or as reached below.
            call.result = answered.value_or(true) ? Result::kAnswered : Result::kMissed;
            break;
        case kPhoneOut:
        case kFixedOut:
            call.direction = Direction::kOut;
            call.mobileLine = type == kPhoneOut;
            call.result = answered.value_or(true) ? Result::kReached : Result::kNotReached;
            break;
        default:  // kFixedMissed
            if (open) {
                CountedCall& ringing = calls_[open - 1];
                // For example, ringing at 10:00:00 and a queue row at 10:40:00 give a gap of 2400
                // seconds, within 3600, so the ringing call turns missed and no new call is added.
                const long long gap = call.when.Seconds() - ringing.when.Seconds();
                // The slot is cleared whether or not the pair matches, so a ringing call can only
                // ever pair with the next queue row of its number.
                open = 0;
                if (gap >= 0 && gap <= kQueuePairingSeconds) {
                    ringing.result = Result::kMissed;
                    return;  // the same call again
                }
            }
            call.direction = Direction::kIn;
            call.result = Result::kMissed;
            break;
    }
    if (answered)
        call.talkSeconds = talkSeconds;
    calls_.push_back(call);
    if (type == kFixedIn)
        // A ringing row of before outcomes may be the first half of a missed call too.
        open = answered.value_or(false) ? 0 : calls_.size();
}

}  // namespace tvk::reports
