#!/usr/bin/env bash
# CPU used by the program with a connected simulated box and nothing happening, next to a loop
# that polls every 1 ms for the same time.
#   tests/bench/idle_cpu.sh [build-dir] [seconds]     (defaults: build/release, 30)
set -euo pipefail
build=${1:-build/release}
seconds=${2:-30}
tmp=$(mktemp -d)
trap 'kill $dialer $sim 2>/dev/null || true; rm -rf "$tmp"' EXIT
mkfifo "$tmp/sim-in"
"$build/bin/tovrilka-boxsim" --ports 2 --link "$tmp/box" < "$tmp/sim-in" > "$tmp/sim-out" &
sim=$!
exec 3>"$tmp/sim-in"
until grep -q READY "$tmp/sim-out"; do sleep 0.1; done
HOME="$tmp/home" XDG_RUNTIME_DIR="$tmp" "$build/bin/tovrilka-dialer" --headless --http-port 0 --mgmt-port 0 \
  --serial "$tmp/box/portA,$tmp/box/portB" 2> "$tmp/dialer.log" &
dialer=$!
until grep -q "running headless" "$tmp/dialer.log"; do sleep 0.1; done
echo "hello 1" >&3
sleep 2
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)
d0=$(ticks $dialer); s0=$(ticks $sim)
sleep "$seconds"
d1=$(ticks $dialer); s1=$(ticks $sim)
awk -v t=$((d1 - d0)) -v hz="$hz" -v s="$seconds" \
  'BEGIN { printf "tovrilka-dialer idle with a box: %d ticks in %d s = %.2f %% of a core\n", t, s, 100 * t / hz / s }'
awk -v t=$((s1 - s0)) -v hz="$hz" -v s="$seconds" \
  'BEGIN { printf "tovrilka-boxsim idle:            %d ticks in %d s = %.2f %% of a core\n", t, s, 100 * t / hz / s }'
"$build/bench/bench_poll_loop" "$seconds"
