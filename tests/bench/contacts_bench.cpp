// The hub's side of the contacts page with a book of 100,000: reading it, reading its first
// screen on its own, sorting it by name index, making the list's elements, and searching it as
// the search box does. CPU time is the figure to read on a busy machine.
//
// TVK_BENCH_DB=<path> keeps the database there, so tests/bench/contacts_bench.sh can time the
// sqlite3 shell on the same file.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>

#include "app/contact_book.h"
#include "contact_book_sql.h"
#include "data/db_utils.h"

namespace tvk {
namespace {

constexpr int kContacts = 100000;

DBUtils& Db() {
    static DBUtils* db = [] {
        const char* keep = std::getenv("TVK_BENCH_DB");
        const char* templ = std::getenv("TVK_TEMPLATE_DB");
        const std::string path =
            keep ? keep : (std::filesystem::temp_directory_path() / "tvk_contacts_bench.db").string();
        std::filesystem::copy_file(templ ? templ : "build/release/bin/Data/db_dialer.db", path,
                                   std::filesystem::copy_options::overwrite_existing);
        sqlite3* raw = nullptr;
        sqlite3_open(path.c_str(), &raw);
        sqlite3_exec(raw, bench::FillBookSql(kContacts).c_str(), nullptr, nullptr, nullptr);
        sqlite3_close(raw);
        auto* d = new DBUtils;
        d->UserDb().Open(U16(path));
        return d;
    }();
    return *db;
}

void BM_ReadBook(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(Db().Contacts().List());
    state.SetItemsProcessed(state.iterations() * kContacts);
}
BENCHMARK(BM_ReadBook)->Unit(benchmark::kMillisecond);

// The first screen of the page: the first 500 contacts in list order, read on their own while
// the whole book is read after them.
void BM_FirstContacts(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(Db().Contacts().FirstByNameIndex(500));
}
BENCHMARK(BM_FirstContacts)->Unit(benchmark::kMillisecond);

void BM_SortBook(benchmark::State& state) {
    const auto book = Db().Contacts().List();
    std::vector<CTvkDataContact> copy;
    for (auto _ : state) {
        state.PauseTiming();
        copy = book;  // freeing the last copy and making this one are not the sort's
        state.ResumeTiming();
        SortContactBook(copy);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_SortBook)->Unit(benchmark::kMillisecond);

void BM_ListElements(benchmark::State& state) {
    auto book = Db().Contacts().List();
    SortContactBook(book);
    for (auto _ : state)
        benchmark::DoNotOptimize(ContactListElements(book));
}
BENCHMARK(BM_ListElements)->Unit(benchmark::kMillisecond);

// The search box's statement for one key; `found` is how much of the book it matched.
void BM_Search(benchmark::State& state, const std::u16string& key) {
    size_t found = 0;
    for (auto _ : state) {
        auto result = Db().Contacts().Search(key);
        SortContactBook(result);
        found = result.size();
    }
    state.counters["found"] = static_cast<double>(found);
}
BENCHMARK_CAPTURE(BM_Search, most_1, std::u16string(u"1"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Search, some_z, std::u16string(u"z"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Search, few_138, std::u16string(u"138"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Search, none_Tom99999, std::u16string(u"Tom99999"))->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tvk

BENCHMARK_MAIN();
