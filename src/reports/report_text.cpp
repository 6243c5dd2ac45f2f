/*
 * Flattens a CallReport into an ordered list of key/value figures, and renders them as
 * tab-separated lines. ReportFigures emits the totals first, then four counts per day, then one
 * entry for each of the 168 weekday-hour cells, then the two top lists and the funnel. ReportText
 * and the exports read this one list, so a key added here appears in each of them.
 */
#include "reports/report_text.h"

#include <cstdio>

#include "common/text.h"

namespace tvk::reports {
namespace {

std::string Percent(double share) {
    char buf[32];
    // The share is a 0..1 fraction; 0.756 prints as "75.6".
    std::snprintf(buf, sizeof buf, "%.1f", share * 100.0);
    return buf;
}

void AddTop(std::vector<Figure>& out, const char* prefix, const std::vector<NumberFigures>& top) {
    for (size_t i = 0; i < top.size(); ++i) {
        // Ranks are counted from 1: the first entry's keys are "top_talk.1.number",
        // "top_talk.1.name" and so on.
        const std::string k = std::string(prefix) + "." + std::to_string(i + 1) + ".";
        out.push_back({k + "number", U8(top[i].number)});
        out.push_back({k + "name", U8(top[i].name)});
        out.push_back({k + "calls", std::to_string(top[i].calls)});
        out.push_back({k + "talk_seconds", std::to_string(top[i].talkSeconds)});
    }
}

}  // namespace

const char* WeekdayKey(int weekday) {
    static constexpr const char* kKeys[] = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
    return weekday >= 0 && weekday < 7 ? kKeys[weekday] : "";
}

std::vector<Figure> ReportFigures(const CallReport& r) {
    std::vector<Figure> out = {
        {"from", IsoDay(r.query.from)},
        {"to", IsoDay(r.query.to)},
        {"line", LineKey(r.query.line)},
        {"calls", std::to_string(r.Calls())},
        {"calls_in", std::to_string(r.callsIn)},
        {"calls_out", std::to_string(r.callsOut)},
        {"answered", std::to_string(r.answered)},
        {"missed", std::to_string(r.missed)},
        {"reached", std::to_string(r.reached)},
        {"not_reached", std::to_string(r.notReached)},
        {"answer_rate_percent", Percent(r.AnswerRate())},
        {"talk_seconds", std::to_string(r.talkSeconds)},
        {"average_talk_seconds", std::to_string(r.AverageTalkSeconds())},
    };
    for (const DayCounts& d : r.days) {
        const std::string k = "day." + IsoDay(d.day) + ".";
        out.push_back({k + "in_answered", std::to_string(d.inAnswered)});
        out.push_back({k + "in_missed", std::to_string(d.inMissed)});
        out.push_back({k + "out_reached", std::to_string(d.outReached)});
        out.push_back({k + "out_not_reached", std::to_string(d.outNotReached)});
    }
    for (int w = 0; w < 7; ++w) {
        for (int h = 0; h < 24; ++h) {
            char k[32];
            // Weekday 0 and hour 9 give the key "incoming.mon.09".
            std::snprintf(k, sizeof k, "incoming.%s.%02d", WeekdayKey(w), h);
            out.push_back(
                {k, std::to_string(r.incomingByWeekdayHour[static_cast<size_t>(w)][static_cast<size_t>(h)])});
        }
    }
    AddTop(out, "top_talk", r.topByTalk);
    AddTop(out, "top_count", r.topByCount);
    for (const FunnelStage& s : r.funnel)
        out.push_back({"funnel." + s.key, std::to_string(s.count)});
    return out;
}

std::string ReportText(const CallReport& report) {
    std::string text;
    for (const Figure& f : ReportFigures(report)) {
        std::string value = f.value;
        for (char& c : value) {
            // Only the value is cleaned: a tab or line break in it would otherwise split the
            // figure into another column or line.
            if (c == '\t' || c == '\n' || c == '\r')
                c = ' ';
        }
        text += f.key + "\t" + value + "\n";
    }
    return text;
}

}  // namespace tvk::reports
