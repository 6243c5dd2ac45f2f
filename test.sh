#!/usr/bin/env bash
# Installs what the tests need, builds, and runs every test:
#   0. source checks: clang-format and the layer order of includes
#   1. release build: unit, end-to-end and UI tests; the Debian package, checked as people get it
#   2. AddressSanitizer + UndefinedBehaviorSanitizer build: unit and end-to-end tests
#   3. clang libFuzzer build: each fuzz target for a short run
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh

jobs=$(nproc)
export CTEST_PARALLEL_LEVEL=$jobs
fuzz_seconds=${TVK_FUZZ_SECONDS:-20}

step() { printf '\n==== %s ====\n' "$*"; }

step "source checks"
./scripts/check-format.sh
./scripts/check-layers.sh

step "release build"
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs"
step "release tests"
ctest --preset release
step "Debian package"
cmake --build --preset release --target package
./scripts/check-package.sh

step "sanitizer build"
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
step "sanitizer tests"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --preset asan

step "fuzz build"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
step "fuzz runs (${fuzz_seconds}s each)"
for fuzzer in build/fuzz/fuzz/*; do
  [ -x "$fuzzer" ] || continue
  name=$(basename "$fuzzer")
  corpus="tests/fuzz/corpus/$name"
  work=$(mktemp -d)
  [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/
  echo "-- $name"
  "$fuzzer" -max_total_time="$fuzz_seconds" -print_final_stats=0 "$work" 2>&1 | tail -n 2
  rm -rf "$work"
done
step "all tests passed"
