#!/usr/bin/env bash
# The call report over 1,000,000 call-log rows and the .xlsx export of 100,000 calls, then
# openpyxl writing the same 100,000 rows (read from the CSV export) in the same run, so the two
# writers' times are read side by side.
#   tests/bench/reports_bench.sh [build-dir]     (default build/release)
set -euo pipefail
build=${1:-build/release}
dir=$(mktemp -d /tmp/tvk-reports-bench-XXXXXX)
trap 'rm -rf "$dir"' EXIT
TVK_TEMPLATE_DB="$build/bin/Data/db_dialer.db" "$build/bench/bench_reports" "$dir/db.db" "$dir/calls.xlsx" "$dir/calls.csv"
/usr/bin/python3 - "$dir/calls.csv" "$dir/openpyxl.xlsx" <<'PY'
import csv, datetime, sys, time
from openpyxl import Workbook
with open(sys.argv[1], encoding="utf-8-sig", newline="") as f:
    rows = list(csv.reader(f))
best = None
for _ in range(3):
    start = time.perf_counter()
    cpu = time.process_time()
    wb = Workbook(write_only=True)
    ws = wb.create_sheet("通话")
    ws.append(rows[0])
    for r in rows[1:]:
        ws.append([datetime.datetime.strptime(r[0], "%Y-%m-%d %H:%M:%S"), r[1], r[2], r[3], r[4], r[5],
                   int(r[6]) if r[6] else None, r[7]])
    wb.save(sys.argv[2])
    took = ((time.perf_counter() - start) * 1000, (time.process_time() - cpu) * 1000)
    best = took if best is None or took < best else best
print(f"openpyxl_write_only_ms\t{best[0]:.1f}\t({len(rows) - 1} rows)")
print(f"openpyxl_write_only_cpu_ms\t{best[1]:.1f}")
PY
