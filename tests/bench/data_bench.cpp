// The user database at the size of a busy office: 100,000 contacts and 100,000 call-log rows
// (one call in ten with a note). Lists and searches as the pages run them.
//
// TVK_BENCH_DB=<path> keeps the database there, so tests/bench/data_bench.sh can time the sqlite3
// shell on the same file.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "common/text.h"
#include "data/db_utils.h"

namespace tvk {
namespace {

// kContacts also bounds the numbers the calls pick from, so every call's phone matches exactly one
// contact: contact 5 gets "13" followed by 100000005, and a call that draws rng() % kContacts == 5
// gets the same string.
constexpr int kContacts = 100000;
constexpr int kCalls = 100000;

// TVK_TEMPLATE_DB overrides the default, which is a relative path and so resolves against the
// working directory the benchmark is started from.
std::string TemplatePath() {
    const char* p = std::getenv("TVK_TEMPLATE_DB");
    return p ? p : "build/release/bin/Data/db_dialer.db";
}

}  // namespace

// Builds the database once for all benchmarks.
DBUtils& Db() {
    // The static lambda runs once, on the first call. The DBUtils it makes is never deleted, so it
    // lives until the process exits.
    static DBUtils* db = [] {
        const char* keep = std::getenv("TVK_BENCH_DB");
        const std::string path =
            keep ? keep : (std::filesystem::temp_directory_path() / "tvk_bench.db").string();
        std::filesystem::copy_file(TemplatePath(), path, std::filesystem::copy_options::overwrite_existing);
        auto* d = new DBUtils;
        d->UserDb().Open(U16(path));
        d->UserDb().SetAccount(u"office");
        // The fixed seed gives every run the same names and the same spread of calls, so figures
        // from different runs compare.
        std::mt19937 rng(7);
        const char16_t surnames[] = u"张王李刘陈杨黄赵吴周徐孙马朱胡郭何林罗高";
        const char16_t given[] = u"伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚";
        std::vector<CTvkDataContact> batch;
        for (int i = 0; i < kContacts; ++i) {
            CTvkDataContact c;
            // Each array holds 20 characters plus the terminating null, so rng() % 20 never
            // reaches the null. Each name is one surname and two given characters.
            c.name = {surnames[rng() % 20], given[rng() % 20], given[rng() % 20]};
            c.phone = u"13" + ToU16(100000000 + i);
            batch.push_back(std::move(c));
        }
        d->Contacts().AddAll(batch);
        // All calls and notes are added inside one InTransaction call.
        d->UserDb().InTransaction([&] {
            for (int i = 0; i < kCalls; ++i) {
                CTvkDataCallLog call;
                call.phone = u"13" + ToU16(100000000 + static_cast<int>(rng() % kContacts));
                call.type = 1 + static_cast<int>(rng() % 5);
                call.logtime = u"2026/11/15 10:00:00";
                d->CallLog().Add(call);
                // i = 0, 10, 20 and so on: 10,000 of the 100,000 calls get a note, each tied to
                // logid i + 1 of the call added in the same pass.
                if (i % 10 == 0) {
                    CTvkDataNote note;
                    note.logid = i + 1;
                    note.content = u"回电";
                    d->Notes().Add(note);
                }
            }
        });
        return d;
    }();
    return *db;
}

namespace {

void BM_ListContacts(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(Db().Contacts().List());
    // Items processed are contacts read, so the report shows contacts per second.
    state.SetItemsProcessed(state.iterations() * kContacts);
}
BENCHMARK(BM_ListContacts)->Unit(benchmark::kMillisecond);

void BM_SearchContactsByNumber(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(Db().Contacts().Search(u"1001234"));
}
BENCHMARK(BM_SearchContactsByNumber)->Unit(benchmark::kMillisecond);

void BM_SearchContactsByInitials(benchmark::State& state) {
    size_t found = 0;
    for (auto _ : state)
        found = Db().Contacts().Search(u"ZW").size();
    // Only the last iteration's result size is kept and shown as a counter beside the time.
    state.counters["found"] = static_cast<double>(found);
}
BENCHMARK(BM_SearchContactsByInitials)->Unit(benchmark::kMillisecond);

void BM_ListCallLogWithNoteFlags(benchmark::State& state) {
    size_t withNote = 0;
    for (auto _ : state) {
        const auto log = Db().CallLog().List();
        // Reset on each pass, so the counter is one listing's count rather than a sum over all
        // iterations.
        withNote = 0;
        for (const auto& c : log)
            withNote += c.hasNote;
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
    state.counters["with_note"] = static_cast<double>(withNote);
}
BENCHMARK(BM_ListCallLogWithNoteFlags)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tvk

int main(int argc, char** argv) {
    tvk::Db();  // build the database before any timing starts
    // benchmark::Initialize takes the library's own flags out of argc and argv before the runs.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
