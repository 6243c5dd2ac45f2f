// The call report over 1,000,000 call-log rows (three years of a busy office: about 900 calls a
// day, both lines, a missed call in eight reported twice by the box's queue, a quarter of the
// rows logged before outcomes were recorded), and the .xlsx export of 100,000 calls.
//
// A plain program: it prints "<what><TAB><ms>" lines (the best of a few runs) for
// tests/bench/reports_bench.sh, which times openpyxl writing the same rows in the same run.
//   bench_reports DB_PATH XLSX_OUT CSV_OUT
// DB_PATH is made from the template ($TVK_TEMPLATE_DB); CSV_OUT gets the 100,000 exported calls,
// for the openpyxl side.
#include <sqlite3.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include "app/report_reader.h"
#include "common/text.h"
#include "data/user_database.h"
#include "reports/csv_export.h"
#include "reports/xlsx_export.h"

namespace tvk {
namespace {

constexpr int kRows = 1000000;
constexpr int kExportedCalls = 100000;
const reports::Day kFirstDay{2024, 1, 1};
constexpr int kDays = 1096;

double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The best wall time of `runs`; the processor time of that run goes to `cpu` (on a machine
// shared with other work the wall time is the larger).
double bestCpu = 0;
double BestMs(int runs, const std::function<void()>& body) {
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const double cpuStart = CpuMs();
        const auto start = std::chrono::steady_clock::now();
        body();
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        if (took.count() < best) {
            best = took.count();
            bestCpu = CpuMs() - cpuStart;
        }
    }
    return best;
}

void Fill(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "pragma journal_mode=wal; begin", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "insert into table_log(user, name, phone, logtime, type, guisudi, recordid, answered, "
                       "talk_seconds) values('office', ?, ?, ?, ?, '广东 深圳', ?, ?, ?)",
                       -1, &insert, nullptr);
    std::mt19937 rng(11);
    const int perDay = kRows / kDays + 1;
    int written = 0;
    for (int d = 0; d < kDays && written < kRows; ++d) {
        const reports::Day day = reports::FromDayNumber(reports::DayNumber(kFirstDay) + d);
        for (int i = 0; i < perDay && written < kRows; ++i) {
            const int second = 8 * 3600 + static_cast<int>(rng() % (11 * 3600));
            char when[32];
            std::snprintf(when, sizeof when, "%04d/%02d/%02d %02d:%02d:%02d", day.year, day.month, day.day,
                          second / 3600, second / 60 % 60, second % 60);
            const std::string phone = "13" + std::to_string(800000000 + rng() % 20000);
            const int type = 1 + static_cast<int>(rng() % 4);
            const bool legacy = d < kDays / 4;
            const bool answered = rng() % 8 != 0;
            const int talk = answered ? static_cast<int>(rng() % 600) : 0;
            auto row = [&](const char* at, int t) {
                sqlite3_bind_text(insert, 1, (rng() % 3 ? "客户" : ""), -1, SQLITE_STATIC);
                sqlite3_bind_text(insert, 2, phone.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(insert, 3, at, -1, SQLITE_TRANSIENT);
                sqlite3_bind_int(insert, 4, t);
                sqlite3_bind_text(insert, 5, answered && rng() % 2 ? "rec" : "", -1, SQLITE_STATIC);
                if (legacy || t == 5) {
                    sqlite3_bind_null(insert, 6);
                    sqlite3_bind_null(insert, 7);
                } else {
                    sqlite3_bind_int(insert, 6, answered);
                    sqlite3_bind_int(insert, 7, talk);
                }
                sqlite3_step(insert);
                sqlite3_reset(insert);
                ++written;
            };
            row(when, type);
            if (type == 3 && !answered && written < kRows) {
                when[18] = '9';  // the queue's report, seconds later
                row(when, 5);
            }
        }
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

}  // namespace
}  // namespace tvk

int main(int argc, char** argv) {
    using namespace tvk;
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench_reports DB_PATH XLSX_OUT CSV_OUT\n");
        return 2;
    }
    const char* templ = std::getenv("TVK_TEMPLATE_DB");
    std::filesystem::copy_file(templ ? templ : "build/release/bin/Data/db_dialer.db", argv[1],
                               std::filesystem::copy_options::overwrite_existing);
    Fill(argv[1]);
    UserDatabase db;
    if (!db.Open(U16(argv[1])))
        return 1;
    db.RunUpgrades();
    db.SetAccount(u"office");
    const auto whole = WholeLogQuery(db);
    if (!whole)
        return 1;
    std::printf("rows\t%d\n", kRows);
    int calls = 0;
    auto report = [&](reports::ReportQuery q) {
        return BestMs(5, [&] { calls = RunReportJob(db, q).report->Calls(); });
    };
    const reports::ReportQuery month{{2026, 6, 1}, {2026, 6, 30}, reports::Line::kAll};
    std::printf("report_month_ms\t%.1f\n", report(month));
    std::printf("report_month_cpu_ms\t%.1f\n", bestCpu);
    std::printf("report_month_calls\t%d\n", calls);
    std::printf("report_month_fixed_ms\t%.1f\n", report({month.from, month.to, reports::Line::kFixed}));
    std::printf("report_month_fixed_cpu_ms\t%.1f\n", bestCpu);
    std::printf("report_all_time_ms\t%.1f\n", report(*whole));
    std::printf("report_all_time_cpu_ms\t%.1f\n", bestCpu);
    std::printf("report_all_time_calls\t%d\n", calls);

    // The export: the newest 100,000 calls (about the last four months).
    reports::ReportQuery recent = *whole;
    recent.from = reports::FromDayNumber(reports::DayNumber(whole->to) - 110);
    std::vector<reports::ExportedCall> exported = reports::CallsOfReport(db, recent);
    if (exported.size() > static_cast<size_t>(kExportedCalls))
        exported.resize(kExportedCalls);
    std::printf("export_calls\t%zu\n", exported.size());
    std::printf("export_read_ms\t%.1f\n", BestMs(3, [&] { reports::CallsOfReport(db, recent); }));
    std::printf("export_read_cpu_ms\t%.1f\n", bestCpu);
    const reports::CallReport figures = *RunReportJob(db, recent).report;
    std::string error;
    std::printf("export_xlsx_calls_ms\t%.1f\n",
                BestMs(3, [&] { error = reports::WriteXlsx(argv[2], nullptr, exported); }));
    std::printf("export_xlsx_calls_cpu_ms\t%.1f\n", bestCpu);
    std::printf("export_xlsx_with_report_ms\t%.1f\n",
                BestMs(3, [&] { error += reports::WriteXlsx(argv[2], &figures, exported); }));
    std::printf("export_xlsx_with_report_cpu_ms\t%.1f\n", bestCpu);
    std::printf("export_csv_ms\t%.1f\n", BestMs(3, [&] {
                    error += reports::WriteFileAtomically(argv[3], reports::CallsCsv(exported));
                }));
    std::printf("export_csv_cpu_ms\t%.1f\n", bestCpu);
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // Without the report's index, as a database not upgraded yet would run it.
    db.Prepare("drop index idx_log_report").Run();
    std::printf("report_month_without_index_ms\t%.1f\n", report(month));
    std::printf("report_month_without_index_cpu_ms\t%.1f\n", bestCpu);
    std::printf("report_all_time_without_index_ms\t%.1f\n", report(*whole));
    std::printf("report_all_time_without_index_cpu_ms\t%.1f\n", bestCpu);
    return 0;
}
