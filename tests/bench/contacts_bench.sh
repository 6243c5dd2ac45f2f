#!/usr/bin/env bash
# Speed of the contact book with 100,000 contacts: the hub's read, sort and search (Google
# Benchmark, CPU time), the contacts page under Xvfb (tab click to the first screen of rows, the
# whole fill, the longest UI-thread stall, one search keystroke to the result shown), and the
# sqlite3 shell running the same statements on the same file. Figures, not pass/fail.
#   tests/bench/contacts_bench.sh [BUILD_DIR]   (default build/release)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/release}
cmake --build "$build" --target bench_contacts bench_contacts_ui >/dev/null
db=$(mktemp /tmp/tvk-contacts-XXXXXX.db)
trap 'rm -f "$db"' EXIT
echo "== load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"

echo "== the hub: read, sort, list elements, search (100,000 contacts)"
TVK_TEMPLATE_DB="$build/bin/Data/db_dialer.db" "$build/bench/bench_contacts" --benchmark_repetitions=3 \
  --benchmark_report_aggregates_only=true 2>/dev/null | grep -E '^BM_.*_median'

echo "== the contacts page under Xvfb"
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x900x24" "$build/bench/bench_contacts_ui" 100000 "$db" \
  2>/dev/null | grep -E '^(tab|search)'

echo "== sqlite3 shell on the same file (the page's statements, rows written to /dev/null; 3 runs each,"
echo "   real time with user CPU time in brackets)"
shell() {
  local label=$1 sql=$2
  printf '  %-34s' "$label"
  for _ in 1 2 3; do
    printf '.timer on\n.once /dev/null\n%s;\n' "$sql" | sqlite3 "$db" | awk '{ printf " %6.1f ms (%5.1f)", $4 * 1000, $6 * 1000 }'
  done
  echo
}
shell "the whole book" "select * from table_contact where user='' or user=''"
for key in 1 138 z zs 张 T Tom99999; do
  shell "search \"$key\"" "select * from table_contact where name like '%$key%' escape '\\' or phone like '%$key%' escape '\\' or nameindex like '%$key%' escape '\\'"
done
