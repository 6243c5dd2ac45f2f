#!/usr/bin/env bash
# The data benchmarks, then the sqlite3 shell running the nearest equivalent queries on the same
# file, so the program's figures can be read next to the database engine's own.
#   tests/bench/data_bench.sh [build-dir]     (default build/release)
set -euo pipefail
build=${1:-build/release}
db=$(mktemp /tmp/tvk-bench-XXXXXX.db)
trap 'rm -f "$db"' EXIT
TVK_TEMPLATE_DB="$build/bin/Data/db_dialer.db" TVK_BENCH_DB="$db" "$build/bench/bench_data" --benchmark_repetitions=3 \
  --benchmark_report_aggregates_only=true

echo
echo "sqlite3 shell on the same file (real time of each query, output discarded):"
run() {
  local label=$1 sql=$2
  local t
  t=$( { /usr/bin/time -f %e sqlite3 "$db" "$sql" >/dev/null; } 2>&1 )
  awk -v l="$label" -v t="$t" 'BEGIN { printf "  %-40s %6.0f ms\n", l, t * 1000 }'
}
run "list contacts" "select * from table_contact where user='office' or user=''"
run "search contacts by number" "select * from table_contact where name like '%1001234%' or phone like '%1001234%' or nameindex like '%1001234%'"
run "search contacts by initials" "select * from table_contact where name like '%ZW%' or phone like '%ZW%' or nameindex like '%ZW%'"
run "call log with note flags" "select *, (select id from table_note where logid=table_log.id and user='office') from table_log where user='office' or user='' order by id desc"
