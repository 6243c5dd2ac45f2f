#!/usr/bin/env bash
# Speed of the call lists, side by side with the Python readers people would otherwise use
# (Debian's python3-openpyxl and python3-xlrd), in one run. Figures to read, never pass/fail.
#   tests/bench/call_list_bench.sh [BUILD_DIR]   (default build/release)
#
#   load   10,000 rows x 4 columns: our reader (the page's reading rule) against openpyxl in
#          read-only mode (.xlsx) and xlrd (.xls), each reading name, number, remark and status
#   mark   status 1 into CV of one row of a 10,000-row list and save: ours (.xlsx and .xls, a
#          fresh copy each run) against openpyxl loading, setting the cell and saving (.xlsx)
#   read   the workbook library alone reading the 10,000-row lists (every cell looked at)
#   page   the temporary contacts page importing 100,000 rows with the import report: load to the
#          first screen (aim under 1 s) and to the last entry shown, and the longest UI-thread
#          stall meanwhile (aim under 50 ms; a 1 ms heartbeat timer's longest gap, offscreen Qt)
#   plan   the dial plan of 100,000 entries: built once the list is read, and choosing the next
#          due entry after each outcome, as "dial next" does (aim under 1 ms)
#   page mark  the page marking one entry of 100,000 rows as a dial does (written on a worker):
#          from the mark to the entry showing it, the longest UI-thread stall meanwhile; next to
#          it the same mark by our library alone and by openpyxl (load, set the cell, save)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/release}
cmake --build "$build" --target bench_workbook bench_ui bench_dial_plan >/dev/null
py=/usr/bin/python3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
$py tests/bench/make_call_lists.py "$work" 10000
$py tests/bench/make_call_lists.py "$work" 100000

echo "== load 10,000 rows (median of 7 runs)"
"$build/bench/bench_workbook" load "$work/list_10000.xlsx"
"$build/bench/bench_workbook" load "$work/list_10000.xls"
$py - "$work" <<'PY'
import statistics, sys, time
import openpyxl, xlrd
work = sys.argv[1]

def timed(fn, runs=7):
    ms = []
    for _ in range(runs):
        t = time.perf_counter()
        n = fn()
        ms.append((time.perf_counter() - t) * 1000)
    return statistics.median(ms), min(ms), n

def openpyxl_load():
    wb = openpyxl.load_workbook(work + "/list_10000.xlsx", read_only=True)
    n = 0
    for row in wb.worksheets[0].iter_rows(values_only=True):
        name, number, remark = row[0], row[1], row[2]
        status = row[99] if len(row) > 99 else None
        n += number is not None
    wb.close()
    return n

def xlrd_load():
    book = xlrd.open_workbook(work + "/list_10000.xls")
    sheet = book.sheet_by_index(0)
    n = 0
    for r in range(sheet.nrows):
        name, number, remark = sheet.cell_value(r, 0), sheet.cell_value(r, 1), sheet.cell_value(r, 2)
        status = sheet.cell_value(r, 99) if sheet.ncols > 99 else None
        n += number != ""
    return n

for what, fn in (("openpyxl read-only list_10000.xlsx", openpyxl_load), ("xlrd list_10000.xls", xlrd_load)):
    median, best, n = timed(fn)
    print("load %s runs=7 median_ms=%.2f best_ms=%.2f entries=%d" % (what, median, best, n))
PY

echo "== read: the workbook library alone (median of 7 runs)"
"$build/bench/bench_workbook" read "$work/list_10000.xlsx"
"$build/bench/bench_workbook" read "$work/list_10000.xls"

echo "== mark one row of 10,000 and save (median of 7 runs)"
"$build/bench/bench_workbook" mark "$work/list_10000.xlsx" 5000
"$build/bench/bench_workbook" mark "$work/list_10000.xls" 5000
$py - "$work" <<'PY'
import shutil, statistics, sys, time
import openpyxl
work = sys.argv[1]
ms = []
for _ in range(7):
    shutil.copyfile(work + "/list_10000.xlsx", work + "/copy.xlsx")
    t = time.perf_counter()
    wb = openpyxl.load_workbook(work + "/copy.xlsx")
    wb.worksheets[0].cell(row=5000, column=100, value=1)
    wb.save(work + "/copy.xlsx")
    ms.append((time.perf_counter() - t) * 1000)
print("mark openpyxl load+set+save list_10000.xlsx runs=7 median_ms=%.2f best_ms=%.2f" % (statistics.median(ms), min(ms)))
PY

echo "== the page loading 100,000 rows (offscreen)"
QT_QPA_PLATFORM=offscreen "$build/bench/bench_ui" calllist "$work/list_100000.xlsx" 2>/dev/null | grep '^calllist'
echo "== the page loading 10,000 rows of .xls (offscreen)"
QT_QPA_PLATFORM=offscreen "$build/bench/bench_ui" calllist "$work/list_10000.xls" 2>/dev/null | grep '^calllist'
echo "== the page marking one entry of 100,000 rows (offscreen), beside the library alone and openpyxl"
QT_QPA_PLATFORM=offscreen "$build/bench/bench_ui" callmark "$work/list_100000.xlsx" 2>/dev/null | grep '^callmark'
"$build/bench/bench_workbook" mark "$work/list_100000.xlsx" 50000 3
$py - "$work" <<'PY'
import shutil, statistics, sys, time
import openpyxl
work = sys.argv[1]
ms = []
for _ in range(3):
    shutil.copyfile(work + "/list_100000.xlsx", work + "/copy.xlsx")
    t = time.perf_counter()
    wb = openpyxl.load_workbook(work + "/copy.xlsx")
    wb.worksheets[0].cell(row=50000, column=100, value=1)
    wb.save(work + "/copy.xlsx")
    ms.append((time.perf_counter() - t) * 1000)
print("mark openpyxl load+set+save list_100000.xlsx runs=3 median_ms=%.2f best_ms=%.2f" % (statistics.median(ms), min(ms)))
PY

echo "== the dial plan of 100,000 entries: built, and the next due entry after each outcome"
"$build/bench/bench_dial_plan" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
