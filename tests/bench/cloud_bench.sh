#!/usr/bin/env bash
# Contact backup and restore of the desktop program against the reference account service on
# 127.0.0.1 (tools/cloud_service.py), for books of 10,000 and 100,000 contacts: the whole flow,
# the longest UI-thread stall and the memory. Figures, not pass/fail.
#   tests/bench/cloud_bench.sh [BUILD_DIR]   (default build/release)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/release}
cmake --build "$build" --target bench_cloud >/dev/null
bench="$build/bench/bench_cloud"
work=$(mktemp -d)
trap 'kill $service 2>/dev/null || true; rm -rf "$work"' EXIT
unset http_proxy HTTP_PROXY all_proxy ALL_PROXY

mkfifo "$work/in"
/usr/bin/python3 tools/cloud_service.py --port 0 --data "$work/service.db" \
  --account 13800138000:bench-pass:bench <"$work/in" >"$work/out" 2>"$work/log" &
service=$!
exec 3>"$work/in"  # the service stops when its stdin ends
for _ in $(seq 100); do grep -q LISTENING "$work/out" && break; sleep 0.1; done
url="http://127.0.0.1:$(awk '/LISTENING/ {print $2}' "$work/out")/"

run() { QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x900x24" "$bench" "$@" "$url" 13800138000 bench-pass; }
for n in 10000 100000; do
  echo "== $n contacts"
  run backup "$n"
  run restore "$n"
done
exec 3>&-
