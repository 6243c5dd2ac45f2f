#!/usr/bin/env bash
# Speed of the desktop program under Xvfb: start to window shown (empty log and 10,000 calls) and
# the call-log page filling 10,000 entries (longest UI-thread stall). Figures, not pass/fail.
#   tests/bench/ui_bench.sh [BUILD_DIR]   (default build/release)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/release}
cmake --build "$build" --target bench_ui >/dev/null
bench="$build/bench/bench_ui"
run() { QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x900x24" "$bench" "$@" 2>/dev/null | grep -E '^(startup|fill)'; }
echo "== start to window shown, empty log (5 runs)"
for i in 1 2 3 4 5; do run startup; done
echo "== whole process: exec, window shown, teardown, exit (hyperfine, empty log)"
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x900x24" \
  hyperfine -N --warmup 2 --runs 10 "$bench startup" 2>/dev/null | grep -E 'Time|Range'
echo "== start to window shown, 10,000 calls in the log (3 runs)"
for i in 1 2 3; do run startup 10000; done
echo "== call-log page filling 10,000 entries"
run fill 10000
