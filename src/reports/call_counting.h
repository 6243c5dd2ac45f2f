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
#include <vector>

#include "reports/report_dates.h"

namespace tvk::reports {

// A row as the report reads it.
struct LogRow {
    int64_t id = 0;
    std::u16string logtime;
    int type = 0;
    std::u16string phone;
    std::optional<bool> answered;  // NULL: logged before outcomes were recorded
    int talkSeconds = 0;
    std::u16string name, location, recording;  // read only for the sheet of calls
};

enum class Direction { kIn, kOut };
enum class Result { kAnswered, kMissed, kReached, kNotReached };

struct CountedCall {
    int64_t rowId = 0;  // the row that stands for the call (the ringing row of a pair)
    LogTime when;
    Direction direction = Direction::kIn;
    Result result = Result::kAnswered;
    bool mobileLine = false;
    std::u16string phone;
    std::optional<int> talkSeconds;  // known for calls with a recorded outcome
};

// The queue row of a missed call pairs with a ringing row that began at most this long before.
inline constexpr long long kQueuePairingSeconds = 3600;

// The calls the rows stand for, in the rows' order (time order, then id). Rows whose time is not
// in the log's form are skipped.
std::vector<CountedCall> CountCalls(const std::vector<LogRow>& rowsInTimeOrder);

}  // namespace tvk::reports
