#!/usr/bin/env bash
# Speed of the desktop program under Xvfb: start to window shown (empty log, 10,000 and 100,000
# calls), the call-log page reloading 10,000 and 100,000 entries, the SMS and notes pages filling
# 100,000 each (longest UI-thread stall), and arming 10,000 note reminders. Figures, not pass/fail.
#   tests/bench/ui_bench.sh [BUILD_DIR]   (default build/release)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/release}
cmake --build "$build" --target bench_ui >/dev/null
bench="$build/bench/bench_ui"
run() { QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x900x24" "$bench" "$@" 2>/dev/null | grep -E '^(startup|fill|sms|notes|arm)'; }
echo "== start to window shown, empty log (5 runs)"
for i in 1 2 3 4 5; do run startup; done
echo "== whole process: exec, window shown, teardown, exit (hyperfine, empty log)"
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x900x24" \
  hyperfine -N --warmup 2 --runs 10 "$bench startup" 2>/dev/null | grep -E 'Time|Range'
echo "== start to window shown, first entries and whole log, 10,000 and 100,000 calls (3 runs each)"
for calls in 10000 100000; do for i in 1 2 3; do run startup $calls; done; done
echo "== call-log page reloading 10,000 and 100,000 entries"
run fill 10000
run fill 100000
echo "== SMS page and notes page with 100,000 rows each: first screen, all rows, longest stall"
run sms 100000
run notes 100000
echo "== arming the reminders of 10,000 future notes on the desktop loop"
run arm 10000
