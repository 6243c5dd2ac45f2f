// Speed of the call lists without a screen (tests/bench/call_list_bench.sh runs it beside
// openpyxl and xlrd): figures to read, never pass/fail.
//
//   bench_workbook load FILE [RUNS]       read the list as the page does (name A, number B,
//                                         remark C, status CV): median and best milliseconds
//   bench_workbook read FILE [RUNS]       the workbook library alone: open the file and look
//                                         at every cell of those four columns
//   bench_workbook mark FILE ROW [RUNS]   write status 1 into CV of the row and save, as after a
//                                         dial (each run on a fresh copy of FILE)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/call_list.h"
#include "common/log.h"
#include "workbook/workbook.h"

namespace {

using Clock = std::chrono::steady_clock;

void Report(const char* what, const std::string& file, std::vector<double> ms, size_t items) {
    std::sort(ms.begin(), ms.end());
    std::printf("%s %s runs=%zu median_ms=%.2f best_ms=%.2f entries=%zu\n", what,
                std::filesystem::path(file).filename().c_str(), ms.size(), ms[ms.size() / 2], ms.front(),
                items);
}

int Load(const std::string& file, int runs) {
    std::vector<double> ms;
    size_t entries = 0;
    for (int i = 0; i < runs; ++i) {
        const auto begin = Clock::now();
        auto list = tvk::ReadCallList(file, {0, 1, 2});
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
        if (!list) {
            std::fprintf(stderr, "bench_workbook: %s\n", list.error().c_str());
            return 1;
        }
        entries = list->size();
    }
    Report("load", file, ms, entries);
    return 0;
}

int Read(const std::string& file, int runs) {
    std::vector<double> ms;
    size_t cells = 0;
    for (int i = 0; i < runs; ++i) {
        const auto begin = Clock::now();
        auto book = tvk::Workbook::Open(file);
        if (!book) {
            std::fprintf(stderr, "bench_workbook: %s\n", book.error().message.c_str());
            return 1;
        }
        cells = 0;
        for (int r = 0; r < book->LastRow(); ++r) {
            for (int c : {0, 1, 2, 99})
                cells += book->Type(r, c) != tvk::CellType::kEmpty;
        }
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
    }
    Report("read", file, ms, cells);
    return 0;
}

int Mark(const std::string& file, int row, int runs) {
    const std::string copy =
        (std::filesystem::temp_directory_path() /
         ("bench_mark_" + std::to_string(::getpid()) + std::filesystem::path(file).extension().string()))
            .string();
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing);
        const auto begin = Clock::now();
        const bool ok = tvk::WriteBackStatus({.path = copy,
                                              .row = row - 1,
                                              .numberColumn = -1,
                                              .number = {},
                                              .code = 1,
                                              .text = {},
                                              .attempts = {},
                                              .lastAttempt = {},
                                              .beforeSave = {}})
                            .result == tvk::MarkOutcome::kDone;
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
        if (!ok) {
            std::fprintf(stderr, "bench_workbook: the write-back failed\n");
            return 1;
        }
    }
    std::filesystem::remove(copy);
    Report("mark", file, ms, 1);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    tvk::InitLogging("warn");
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "load" && argc >= 3)
        return Load(argv[2], argc > 3 ? std::atoi(argv[3]) : 7);
    if (mode == "read" && argc >= 3)
        return Read(argv[2], argc > 3 ? std::atoi(argv[3]) : 7);
    if (mode == "mark" && argc >= 4)
        return Mark(argv[2], std::atoi(argv[3]), argc > 4 ? std::atoi(argv[4]) : 7);
    std::fprintf(stderr,
                 "usage: bench_workbook load FILE [RUNS] | read FILE [RUNS] | mark FILE ROW [RUNS]\n");
    return 2;
}
