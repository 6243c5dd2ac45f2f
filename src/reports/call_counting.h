#pragma once
// Which call-log rows are calls, and what each call was: the counting rules every figure of a
// report rests on.
//
// One call is one call. A call writes one row when it starts (ringing or dialling) and records its
// outcome (answered, talk seconds) in that same row when it ends; its recordings, however many
// (a recording split in parts), are linked to that row and write none. The one call that writes
// two rows is an incoming fixed-line call nobody answered: it rang (a row of type 3, not
// answered) and the box then reported it again from its missed-call queue (a row of type 5). The
// call-log rows keep no call id, so the two are told apart by number and time: a queue row is
// the same call as the newest earlier fixed-line ringing row of the same number that was not
// answered, has no queue row of its own yet, and began at most an hour before. The pair counts
// once, as a missed incoming call at the time it rang. A queue row with no such ringing row (the
// box kept the call while the program was not running) is a missed call of its own.
//
// Rows logged before outcomes were recorded (answered is NULL) count by their type alone: types
// 1 and 3 an answered incoming call (unless a queue row pairs with it: then missed), types 2 and
// 4 a reached outgoing call, type 5 a missed call; their talk time is not known and is left out
// of the talk-time figures. Rows of any other type are not calls.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "reports/report_dates.h"

namespace tvk::reports {

enum class Direction { kIn, kOut };
enum class Result { kAnswered, kMissed, kReached, kNotReached };

struct CountedCall {
    int64_t rowId = 0;  // the row that stands for the call (the ringing row of a pair)
    LogTime when;
    Direction direction = Direction::kIn;
    Result result = Result::kAnswered;
    bool mobileLine = false;
    uint32_t number = 0;   // the index of its number in CallCounter::Numbers()
    int talkSeconds = -1;  // -1: not known (a row logged before outcomes were recorded)
};

// The queue row of a missed call pairs with a ringing row that began at most this long before.
inline constexpr long long kQueuePairingSeconds = 3600;

// Takes the rows in time order (then id), one at a time, as they are read: a million rows are
// counted without keeping them. Rows whose time is not in the log's form are skipped.
class CallCounter {
  public:
    // `logtime` and `phone` as stored (UTF-8); `answered` empty for a row of before outcomes.
    void Add(int64_t id, std::string_view logtime, int type, std::string_view phone,
             std::optional<bool> answered, int talkSeconds);
    // The calls, in the rows' order.
    const std::vector<CountedCall>& Calls() const { return calls_; }
    // Every number met, UTF-8, by the index the calls hold.
    const std::vector<std::string>& Numbers() const { return numbers_; }

  private:
    uint32_t NumberIndex(std::string_view phone);
    std::vector<CountedCall> calls_;
    std::vector<std::string> numbers_;
    std::unordered_map<std::string, uint32_t> numberIndex_;
    // Per number index: 1 + the index in calls_ of its newest unanswered fixed-line ringing call
    // that no queue row has taken yet; 0 for none.
    std::vector<size_t> openRinging_;
    // The day of the last time parsed: the rows of one day share it.
    std::string lastDayText_;
    Day lastDay_;
};

}  // namespace tvk::reports
