/*
 * Builds call reports from the call log. CountRows streams the rows of the requested range,
 * widened by one day on each side, through a CallCounter. Summarise then keeps the calls whose day
 * lies in the range and whose line matches. From those it fills per-day counts, totals, a
 * weekday-by-hour grid of incoming calls and two top-number lists. ComputeReport adds names to
 * those lists, and CallsOfReport returns the calls of the range newest first, each with its row's
 * name, location and recording.
 */
#include "reports/call_report.h"

#include <algorithm>
#include <unordered_map>

#include "common/text.h"
#include "data/account_scope.h"
#include "data/contacts_table.h"
#include "data/user_database.h"

namespace tvk::reports {
namespace {

// kAll matches every call. Otherwise the call's mobile flag must agree with whether kMobile was
// asked for.
bool OnLine(const CountedCall& c, Line line) {
    return line == Line::kAll || (line == Line::kMobile) == c.mobileLine;
}

bool InRange(const CountedCall& c, const ReportQuery& q) {
    return c.when.day >= q.from && c.when.day <= q.to;
}

// The rows from the day before `from` to the day after `to`: a missed call that rang just before
// the range and was reported by the queue inside it is the earlier call, and the other way round.
// With `extras` the name, location and recording of each row of the range are kept too.
struct RowExtras {
    std::u16string name, location, recording;
};
// Returns the statement's error text, which is empty on success. The bounds run from the start of
// the day before `from` to the end of the day after `to`, so a range of days 5 to 7 reads days 4
// to 8.
std::string CountRows(UserDatabase& db, const ReportQuery& query, CallCounter& counter,
                      std::unordered_map<int64_t, RowExtras>* extras) {
    static const std::string brief =
        "select id, logtime, type, phone, answered, talk_seconds from table_log " +
        Where(scope::kCallLogList, "logtime>=:from and logtime<=:to") + " order by logtime, id";
    static const std::string whole =
        "select id, logtime, type, phone, answered, talk_seconds, name, guisudi, recordid from table_log " +
        Where(scope::kCallLogList, "logtime>=:from and logtime<=:to") + " order by logtime, id";
    // Each query text is built once. `whole` only adds the name, guisudi and recordid columns that
    // the extras need.
    Statement s = db.Prepare(extras ? whole : brief);
    s.Bind(":from", LogTimeStart(FromDayNumber(DayNumber(query.from) - 1)));
    s.Bind(":to", LogTimeEnd(FromDayNumber(DayNumber(query.to) + 1)));
    if (!s.ok())
        return s.error();
    while (s.Step()) {
        const int64_t id = s.Int64(0);
        std::optional<bool> answered;
        if (!s.IsNull(4))
            answered = s.Int(4) != 0;
        counter.Add(id, s.Utf8(1), s.Int(2), s.Utf8(3), answered, s.Int(5));
        if (extras)
            (*extras)[id] = RowExtras{s.Text(6), s.Text(7), s.Text(8)};
    }
    return s.error();
}

// The contact's name wins. Without one, the name of the newest named call-log row for that number
// is used; failing both, the result is empty text.
std::u16string NameOf(UserDatabase& db, const std::u16string& number) {
    ContactsTable contacts(db);
    std::u16string name = contacts.ByNumber(number).name;
    if (!name.empty())
        return name;
    static const std::string sql = "select name from table_log " +
                                   Where(scope::kCallLogList, "phone=:phone and name<>''") +
                                   " order by id desc limit 1";
    Statement s = db.Prepare(sql);
    s.Bind(":phone", number);
    return s.Step() ? s.Text(0) : std::u16string();
}

}  // namespace

// Any other value falls through to "all", so LineKey never returns null.
const char* LineKey(Line line) {
    switch (line) {
        case Line::kFixed:
            return "fixed";
        case Line::kMobile:
            return "mobile";
        case Line::kAll:
            break;
    }
    return "all";
}

// Accepts exactly the three keys that LineKey gives; any other text, including the same keys in
// upper case, gives nullopt.
std::optional<Line> ParseLine(std::string_view text) {
    for (Line l : {Line::kAll, Line::kFixed, Line::kMobile}) {
        if (text == LineKey(l))
            return l;
    }
    return std::nullopt;
}

CallReport Summarise(const CallCounter& counted, const ReportQuery& query) {
    CallReport r;
    r.query = query;
    const long first = DayNumber(query.from);
    const long last = DayNumber(query.to);
    // There is one DayCounts per day of the range, so a call's day offset from `first` indexes
    // r.days directly.
    for (long n = first; n <= last; ++n)
        r.days.push_back(DayCounts{FromDayNumber(n)});
    struct PerNumber {
        int calls = 0;
        long long talkSeconds = 0;
    };
    // Indexed like Numbers(). Numbers met only on the edge days, or only on the other line, stay
    // at zero calls and are left out below.
    std::vector<PerNumber> perNumber(counted.Numbers().size());
    for (const CountedCall& c : counted.Calls()) {
        if (!InRange(c, query) || !OnLine(c, query.line))
            continue;
        DayCounts& day = r.days[static_cast<size_t>(DayNumber(c.when.day) - first)];
        // Talk time counts only for answered or reached calls whose talk seconds are known.
        const bool talked = c.result == Result::kAnswered || c.result == Result::kReached;
        switch (c.result) {
            case Result::kAnswered:
                ++r.answered;
                ++day.inAnswered;
                break;
            case Result::kMissed:
                ++r.missed;
                ++day.inMissed;
                break;
            case Result::kReached:
                ++r.reached;
                ++day.outReached;
                break;
            case Result::kNotReached:
                ++r.notReached;
                ++day.outNotReached;
                break;
        }
        if (c.direction == Direction::kIn) {
            ++r.callsIn;
            // The grid is indexed by weekday and then hour; a call at second 37800 of its day
            // falls in hour 10.
            ++r.incomingByWeekdayHour[static_cast<size_t>(Weekday(c.when.day))]
                                     [static_cast<size_t>(c.when.secondOfDay / 3600)];
        } else {
            ++r.callsOut;
        }
        PerNumber& n = perNumber[c.number];
        ++n.calls;
        if (talked && c.talkSeconds >= 0) {
            r.talkSeconds += c.talkSeconds;
            ++r.callsWithTalkTime;
            n.talkSeconds += c.talkSeconds;
        }
    }
    std::vector<NumberFigures> numbers;
    for (size_t i = 0; i < perNumber.size(); ++i) {
        // Calls with an empty number count in the totals but are never listed.
        if (perNumber[i].calls > 0 && !counted.Numbers()[i].empty())
            numbers.push_back(
                NumberFigures{U16(counted.Numbers()[i]), {}, perNumber[i].calls, perNumber[i].talkSeconds});
    }
    // Ties go to the smaller number, so the same data gives the same list every time.
    auto top = [&](auto better) {
        std::vector<NumberFigures> out = numbers;
        // Only the first kTopNumbers entries, at most, are sorted into place; the rest are left
        // unordered and cut off.
        const size_t n = std::min(kTopNumbers, out.size());
        std::partial_sort(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n), out.end(),
                          [&](const NumberFigures& a, const NumberFigures& b) {
                              // When one entry is strictly better, it goes first. When the two
                              // rank equal both ways, the smaller number text goes first.
                              if (better(a, b) != better(b, a))
                                  return better(a, b);
                              return a.number < b.number;
                          });
        out.resize(n);
        return out;
    };
    r.topByTalk = top([](const NumberFigures& a, const NumberFigures& b) {
        return a.talkSeconds != b.talkSeconds ? a.talkSeconds > b.talkSeconds : a.calls > b.calls;
    });
    r.topByCount = top([](const NumberFigures& a, const NumberFigures& b) {
        return a.calls != b.calls ? a.calls > b.calls : a.talkSeconds > b.talkSeconds;
    });
    // A number with no talk time is not among the top by talk time.
    std::erase_if(r.topByTalk, [](const NumberFigures& n) { return n.talkSeconds == 0; });
    return r;
}

ReportOrError ComputeReport(UserDatabase& db, const ReportQuery& query) {
    if (query.to < query.from)
        return {std::nullopt, "the first day of the range is after its last day"};
    CallCounter counter;
    const std::string error = CountRows(db, query, counter, nullptr);
    if (!error.empty())
        return {std::nullopt, "the call log could not be read: " + error};
    CallReport report = Summarise(counter, query);
    std::unordered_map<std::u16string, std::u16string> names;
    // Each distinct number is looked up once, even when it appears on both lists.
    for (auto* list : {&report.topByTalk, &report.topByCount}) {
        for (NumberFigures& n : *list) {
            auto [it, added] = names.try_emplace(n.number);
            if (added)
                it->second = NameOf(db, n.number);
            n.name = it->second;
        }
    }
    return {std::move(report), {}};
}

std::vector<ExportedCall> CallsOfReport(UserDatabase& db, const ReportQuery& query) {
    CallCounter counter;
    std::unordered_map<int64_t, RowExtras> extras;
    CountRows(db, query, counter, &extras);
    std::vector<ExportedCall> out;
    const std::vector<CountedCall>& calls = counter.Calls();
    // Walks the calls backwards, so the newest call comes first.
    for (auto c = calls.rbegin(); c != calls.rend(); ++c) {
        if (!InRange(*c, query) || !OnLine(*c, query.line))
            continue;
        // Looked up by the id of the row that stands for the call, which CountRows stored for
        // every row. Each call has its own row, so the extras can be moved out.
        RowExtras& row = extras[c->rowId];
        out.push_back(ExportedCall{*c, U16(counter.Numbers()[c->number]), std::move(row.name),
                                   std::move(row.location), std::move(row.recording)});
    }
    return out;
}

// Fixed display text for each direction; any value other than kIn gets the outgoing text.
std::u16string DirectionText(Direction d) {
    return d == Direction::kIn ? u"呼入" : u"呼出";
}

std::u16string ResultText(Result r) {
    switch (r) {
        case Result::kAnswered:
            return u"已接";
        case Result::kMissed:
            return u"未接";
        case Result::kReached:
            return u"已接通";
        case Result::kNotReached:
            return u"未接通";
    }
    // Reached only for a value outside the four results, and then gives empty text.
    return {};
}

}  // namespace tvk::reports
