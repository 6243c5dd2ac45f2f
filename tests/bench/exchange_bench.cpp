// Importing a large contact file: 100,000 people from one vCard file (one in five with a second
// number), read, planned against the book and written in one transaction, as --contacts import
// does it; and the export of the book that results.
//
// Aim: the whole import under 3 s.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "app/contact_exchange.h"
#include "common/text.h"
#include "data/db_utils.h"
#include "exchange/contact_files.h"
#include "exchange/vcard_reader.h"

namespace tvk {
namespace {

// One card per person; the cell number is "13" plus 100000000+i, so each of the 100,000 numbers is
// distinct and has nine digits after "13" (i = 7 gives "+86 13100000007").
constexpr int kPeople = 100000;

// TVK_TEMPLATE_DB overrides the default path, which is relative and so resolves against the
// working directory the benchmark is started from.
std::string TemplatePath() {
    const char* p = std::getenv("TVK_TEMPLATE_DB");
    return p ? p : "build/release/bin/Data/db_dialer.db";
}

std::string LocationPath() {
    const char* p = std::getenv("TVK_LOCATION_DB");
    return p ? p : "build/release/bin/Data/MoblieAreacode.db";
}

// The function-local static runs the lambda once per process, so every benchmark reads the same
// file and only the first caller pays for writing it. Seed 11 makes the bytes identical from run
// to run. Names come from 20×20×20 = 8000 combinations, so names repeat across the 100,000 cards
// while numbers do not.
const std::string& VCardFile() {
    static const std::string path = [] {
        const std::string p = (std::filesystem::temp_directory_path() / "tvk_bench_100k.vcf").string();
        std::mt19937 rng(11);
        const char16_t surnames[] = u"张王李刘陈杨黄赵吴周徐孙马朱胡郭何林罗高";
        const char16_t given[] = u"伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚";
        std::string text;
        for (int i = 0; i < kPeople; ++i) {
            // rng() % 20 yields 0..19, so it never picks index 20, the terminating u'\0' of each
            // 21-element array.
            const std::u16string name = {surnames[rng() % 20], given[rng() % 20], given[rng() % 20]};
            text += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + U8(name) + "\r\nN:" + U8(name) + ";;;;\r\n";
            text += "TEL;TYPE=CELL:+86 13" + std::to_string(100000000 + i) + "\r\n";
            // Every fifth card (i = 0, 5, 10, …), 20,000 in all, gets a second number; i = 5 gives
            // "010-61000005".
            if (i % 5 == 0)
                text += "TEL;TYPE=WORK:010-6" + std::to_string(1000000 + i) + "\r\n";
            text += "END:VCARD\r\n";
        }
        // "wb" writes the CRLF line ends untranslated.
        FILE* f = std::fopen(p.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        return p;
    }();
    return path;
}

void BM_ReadVCardFile(benchmark::State& state) {
    for (auto _ : state) {
        auto file = ReadContactFile(VCardFile());
        benchmark::DoNotOptimize(file->contacts.size());
    }
}
BENCHMARK(BM_ReadVCardFile)->Unit(benchmark::kMillisecond)->Iterations(3);

// Read, plan and write into an empty book: what the user waits for.
void BM_ImportIntoEmptyBook(benchmark::State& state) {
    size_t added = 0;
    for (auto _ : state) {
        // Copying the template and opening it stay outside the timing, so each timed iteration
        // imports into a fresh empty copy of the book.
        state.PauseTiming();
        const std::string db = (std::filesystem::temp_directory_path() / "tvk_bench_import.db").string();
        std::filesystem::copy_file(TemplatePath(), db, std::filesystem::copy_options::overwrite_existing);
        DBUtils dbu;
        dbu.Open(U16(db), U16(LocationPath()));
        dbu.UserDb().SetAccount(u"office");
        ContactExchange exchange({.contacts = dbu.Contacts(),
                                  .location = dbu.Location(),
                                  .headsFolder = std::filesystem::temp_directory_path().string() + "/",
                                  .changed = nullptr});
        state.ResumeTiming();
        // The timed part is read, plan and apply, in that order, because Apply takes the plan that
        // Plan built from the file just read.
        auto file = ReadContactFile(VCardFile());
        const ImportPlan plan = exchange.Plan(*file, {});
        auto outcome = exchange.Apply(plan, SameNumberChoice::kSkip);
        // Only the last iteration's count reaches the counter.
        added = outcome->added;
    }
    state.counters["added"] = static_cast<double>(added);
}
BENCHMARK(BM_ImportIntoEmptyBook)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same file again into the book it made: every contact found already there.
void BM_PlanAgainstFullBook(benchmark::State& state) {
    const std::string db = (std::filesystem::temp_directory_path() / "tvk_bench_import_full.db").string();
    std::filesystem::copy_file(TemplatePath(), db, std::filesystem::copy_options::overwrite_existing);
    DBUtils dbu;
    dbu.Open(U16(db), U16(LocationPath()));
    dbu.UserDb().SetAccount(u"office");
    ContactExchange exchange(
        {.contacts = dbu.Contacts(), .location = dbu.Location(), .headsFolder = "/tmp/", .changed = nullptr});
    auto file = ReadContactFile(VCardFile());
    (void)exchange.Apply(exchange.Plan(*file, {}), SameNumberChoice::kSkip);
    size_t same = 0;
    for (auto _ : state) {
        const ImportPlan plan = exchange.Plan(*file, {});
        same = plan.Count(Verdict::kSameContact);
    }
    state.counters["same_contact"] = static_cast<double>(same);
}
BENCHMARK(BM_PlanAgainstFullBook)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ExportBookToVCard(benchmark::State& state) {
    // No template copy is made here: it opens the database BM_PlanAgainstFullBook filled. It
    // therefore needs that benchmark to have run earlier in the same process, which registration
    // order gives.
    const std::string db = (std::filesystem::temp_directory_path() / "tvk_bench_import_full.db").string();
    DBUtils dbu;
    dbu.Open(U16(db), U16(LocationPath()));
    dbu.UserDb().SetAccount(u"office");
    ContactExchange exchange(
        {.contacts = dbu.Contacts(), .location = dbu.Location(), .headsFolder = "/tmp/", .changed = nullptr});
    const std::string out = (std::filesystem::temp_directory_path() / "tvk_bench_export.vcf").string();
    for (auto _ : state) {
        // Each iteration writes the whole book to the same path, replacing the previous output.
        auto n = exchange.Export(out, exchange.Book());
        benchmark::DoNotOptimize(*n);
    }
}
BENCHMARK(BM_ExportBookToVCard)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace tvk

BENCHMARK_MAIN();
