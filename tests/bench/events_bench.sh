#!/usr/bin/env bash
# The pushed events' speed and cost (see tests/bench/events_bench.cpp).
#   tests/bench/events_bench.sh [build-dir] [frames] [idle-seconds] [events]
#   (defaults: build/release, 1000, 10, 2000)
set -euo pipefail
build=${1:-build/release}
TVK_TEMPLATE_DB="$build/bin/Data/db_dialer.db" TVK_LOCATION_DB="$build/bin/Data/MoblieAreacode.db" \
  "$build/bench/bench_events" "${2:-1000}" "${3:-10}" "${4:-2000}"
