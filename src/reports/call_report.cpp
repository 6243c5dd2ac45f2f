#include "reports/call_report.h"

#include <algorithm>
#include <unordered_map>

#include "data/account_scope.h"
#include "data/contacts_table.h"
#include "data/user_database.h"

namespace tvk::reports {
namespace {

bool OnLine(const CountedCall& c, Line line) {
    return line == Line::kAll || (line == Line::kMobile) == c.mobileLine;
}

bool InRange(const CountedCall& c, const ReportQuery& q) {
    return c.when.day >= q.from && c.when.day <= q.to;
}

// The rows from the day before `from` to the day after `to`: a missed call that rang just before
// the range and was reported by the queue inside it is the earlier call, and the other way round.
std::vector<LogRow> ReadRows(UserDatabase& db, const ReportQuery& query, bool full, std::string* error) {
    static const std::string brief =
        "select id, logtime, type, phone, answered, talk_seconds from table_log " +
        Where(scope::kCallLogList, "logtime>=:from and logtime<=:to") + " order by logtime, id";
    static const std::string whole =
        "select id, logtime, type, phone, answered, talk_seconds, name, guisudi, recordid from table_log " +
        Where(scope::kCallLogList, "logtime>=:from and logtime<=:to") + " order by logtime, id";
    Statement s = db.Prepare(full ? whole : brief);
    s.Bind(":from", LogTimeStart(FromDayNumber(DayNumber(query.from) - 1)));
    s.Bind(":to", LogTimeEnd(FromDayNumber(DayNumber(query.to) + 1)));
    std::vector<LogRow> rows;
    if (!s.ok()) {
        *error = s.error();
        return rows;
    }
    while (s.Step()) {
        LogRow r;
        r.id = s.Int64(0);
        r.logtime = s.Text(1);
        r.type = s.Int(2);
        r.phone = s.Text(3);
        if (!s.IsNull(4))
            r.answered = s.Int(4) != 0;
        r.talkSeconds = s.Int(5);
        if (full) {
            r.name = s.Text(6);
            r.location = s.Text(7);
            r.recording = s.Text(8);
        }
        rows.push_back(std::move(r));
    }
    if (!s.error().empty())
        *error = s.error();
    return rows;
}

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

std::optional<Line> ParseLine(std::string_view text) {
    for (Line l : {Line::kAll, Line::kFixed, Line::kMobile}) {
        if (text == LineKey(l))
            return l;
    }
    return std::nullopt;
}

CallReport Summarise(const std::vector<CountedCall>& calls, const ReportQuery& query) {
    CallReport r;
    r.query = query;
    const long first = DayNumber(query.from);
    const long last = DayNumber(query.to);
    for (long n = first; n <= last; ++n)
        r.days.push_back(DayCounts{FromDayNumber(n)});
    std::unordered_map<std::u16string, NumberFigures> perNumber;
    for (const CountedCall& c : calls) {
        if (!InRange(c, query) || !OnLine(c, query.line))
            continue;
        DayCounts& day = r.days[static_cast<size_t>(DayNumber(c.when.day) - first)];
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
            ++r.incomingByWeekdayHour[static_cast<size_t>(Weekday(c.when.day))]
                                     [static_cast<size_t>(c.when.secondOfDay / 3600)];
        } else {
            ++r.callsOut;
        }
        if (talked && c.talkSeconds) {
            r.talkSeconds += *c.talkSeconds;
            ++r.callsWithTalkTime;
        }
        if (!c.phone.empty()) {
            NumberFigures& n = perNumber[c.phone];
            n.number = c.phone;
            ++n.calls;
            if (talked && c.talkSeconds)
                n.talkSeconds += *c.talkSeconds;
        }
    }
    std::vector<NumberFigures> numbers;
    numbers.reserve(perNumber.size());
    for (auto& [number, figures] : perNumber)
        numbers.push_back(std::move(figures));
    // Ties go to the smaller number, so the same data gives the same list every time.
    auto top = [&](auto better) {
        std::vector<NumberFigures> out = numbers;
        const size_t n = std::min(kTopNumbers, out.size());
        std::partial_sort(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n), out.end(),
                          [&](const NumberFigures& a, const NumberFigures& b) {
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
    std::string error;
    const std::vector<LogRow> rows = ReadRows(db, query, false, &error);
    if (!error.empty())
        return {std::nullopt, "the call log could not be read: " + error};
    CallReport report = Summarise(CountCalls(rows), query);
    std::unordered_map<std::u16string, std::u16string> names;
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
    std::string error;
    const std::vector<LogRow> rows = ReadRows(db, query, true, &error);
    std::unordered_map<int64_t, size_t> rowOfId;
    for (size_t i = 0; i < rows.size(); ++i)
        rowOfId[rows[i].id] = i;
    std::vector<ExportedCall> out;
    for (const CountedCall& c : CountCalls(rows)) {
        if (!InRange(c, query) || !OnLine(c, query.line))
            continue;
        const LogRow& row = rows[rowOfId.at(c.rowId)];
        out.push_back(ExportedCall{c, row.name, row.location, row.recording});
    }
    std::reverse(out.begin(), out.end());
    return out;
}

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
    return {};
}

}  // namespace tvk::reports
