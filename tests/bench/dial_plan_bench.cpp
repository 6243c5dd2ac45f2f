// Working a call list of 100,000 entries: building the plan once the list is read (keys,
// duplicates, do-not-call checks against a list with patterns), and choosing the next due entry
// after each call's outcome, which "dial next" does with the user waiting (aim: well under 1 ms).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/call_outcome.h"
#include "app/dial_plan.h"
#include "common/text.h"
#include "data/do_not_call_table.h"

namespace {

constexpr std::time_t kNow = 1797200000;

// Mostly fresh rows, some tried, some closed, a few duplicates in another written form.
std::vector<tvk::TempContact> List(int n) {
    std::vector<tvk::TempContact> list(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        tvk::TempContact& e = list[static_cast<size_t>(i)];
        e.row = i + 1;
        // Every 97th row repeats the row before it, written with the country code.
        const long long digits = 13800000000LL + (i % 97 == 0 && i > 0 ? i - 1 : i);
        e.number = tvk::U16((i % 97 == 0 ? "+86 " : "") + std::to_string(digits));
        switch (i % 10) {
            case 1:
                e.status = tvk::kNoAnswer;
                e.attempts = 1;
                e.lastAttempt = kNow - 3600;
                break;
            case 2:
                e.status = tvk::kDone;
                e.attempts = 1;
                break;
            default:
                break;
        }
    }
    return list;
}

tvk::DoNotCallSet DoNotCall() {
    std::vector<tvk::DoNotCallEntry> entries;
    for (int i = 0; i < 1000; ++i)
        entries.push_back(
            {i, tvk::U16(std::to_string(13800000000LL + i * 7)), u"", u"", tvk::DoNotCallSource::kImport});
    entries.push_back({0, u"400*", u"", u"", tvk::DoNotCallSource::kByHand});
    entries.push_back({0, u"95*", u"", u"", tvk::DoNotCallSource::kByHand});
    return tvk::DoNotCallSet(entries);
}

void BM_BuildPlan(benchmark::State& state) {
    const auto list = List(static_cast<int>(state.range(0)));
    const tvk::DoNotCallSet dnc = DoNotCall();
    for (auto _ : state) {
        tvk::DialPlan plan(list, {}, [&](const std::u16string& n) { return dnc.Contains(n); });
        benchmark::DoNotOptimize(plan.Size());
    }
}
BENCHMARK(BM_BuildPlan)->Arg(100000)->Unit(benchmark::kMillisecond);

// One step of working the list: the outcome of the call just made, then the next entry.
void BM_OutcomeThenNextDue(benchmark::State& state) {
    const auto list = List(static_cast<int>(state.range(0)));
    tvk::DialPlan plan(list, {}, [](const std::u16string&) { return false; });
    std::time_t now = kNow;
    for (auto _ : state) {
        auto next = plan.NextDue(now);
        if (!next) {
            state.PauseTiming();
            plan = tvk::DialPlan(list, {}, [](const std::u16string&) { return false; });
            state.ResumeTiming();
            continue;
        }
        plan.Update(*next, tvk::kNoAnswer, 1, now);
        now += 1;
        benchmark::DoNotOptimize(next);
    }
}
BENCHMARK(BM_OutcomeThenNextDue)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
