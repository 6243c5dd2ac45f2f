#!/usr/bin/env bash
# Request rate and latency of the local HTTP API ("/api/status") next to nginx serving the same
# bytes, both closing the connection after each reply, measured with wrk at 10 and 50
# connections (TVK_BENCH_CONNS chooses others). The goal is at least 80 % of nginx's rate, and no
# socket errors: with more clients than the server's 64 connection slots, the others wait in the
# listen backlog instead of being cut off. The CPU time each server spent per request is printed
# too: on a busy machine it varies less than the rate does.
#
#   tests/bench/http_bench.sh            # release build (made if missing), 10 s per run
#   TVK_BENCH_DURATION=30s TVK_BENCH_BUILD=build/debug tests/bench/http_bench.sh
#   TVK_BENCH_CONNS="100" TVK_BENCH_DURATION=8s tests/bench/http_bench.sh   # a burst of 100 clients
set -euo pipefail
cd "$(dirname "$0")/../.."

build=${TVK_BENCH_BUILD:-build/release}
duration=${TVK_BENCH_DURATION:-10s}
threads=${TVK_BENCH_THREADS:-2}
connections=${TVK_BENCH_CONNS:-10 50}
server="$build/bench/bench_localapi_server"
if [ ! -x "$server" ]; then
  cmake --preset release -DTVK_BUILD_GUI=OFF >/dev/null
  cmake --build "$build" --target bench_localapi_server >/dev/null
fi
for tool in wrk nginx curl python3; do
  command -v "$tool" >/dev/null || { echo "missing: $tool (scripts/install-deps.sh installs it)" >&2; exit 1; }
done

work=$(mktemp -d)
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  [ -f "$work/nginx.conf" ] && [ -f "$work/nginx.pid" ] && nginx -p "$work" -c "$work/nginx.conf" -e "$work/error.log" -s stop 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()'
}
# Waits (up to 5 s) until the URL answers; the body goes to $2.
fetch() {
  for _ in $(seq 50); do
    curl -sf -o "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "no answer from $1" >&2
  return 1
}

tvk_port=$(free_port)
"$server" "$tvk_port" >"$work/server.log" 2>&1 &
server_pid=$!
fetch "http://127.0.0.1:$tvk_port/api/status" "$work/tvk.body"
if grep -q "['\\\$]" "$work/tvk.body"; then
  echo "the answer holds characters the nginx config cannot carry literally" >&2
  exit 1
fi

# The exact bytes, trailing newline included (command substitution would drop it).
body=$(cat "$work/tvk.body"; printf x)
body=${body%x}

nginx_port=$(free_port)
mkdir -p "$work/tmp"
cat >"$work/nginx.conf" <<CONF
worker_processes auto;
pid $work/nginx.pid;
error_log $work/error.log;
events { worker_connections 1024; }
http {
    access_log off;
    keepalive_timeout 0;
    client_body_temp_path $work/tmp/body;
    proxy_temp_path $work/tmp/proxy;
    fastcgi_temp_path $work/tmp/fastcgi;
    uwsgi_temp_path $work/tmp/uwsgi;
    scgi_temp_path $work/tmp/scgi;
    server {
        listen 127.0.0.1:$nginx_port;
        location = /api/status {
            default_type "text/html; charset=utf-8";
            return 200 '$body';
        }
    }
}
CONF
nginx -p "$work" -c "$work/nginx.conf" -e "$work/error.log"
fetch "http://127.0.0.1:$nginx_port/api/status" "$work/nginx.body"
cmp -s "$work/tvk.body" "$work/nginx.body" || { echo "nginx does not serve the same bytes" >&2; exit 1; }

# CPU time (clock ticks) used so far by the given processes.
cpu_ticks() {
  local total=0 pid
  for pid in "$@"; do total=$((total + $(awk '{print $14 + $15}' "/proc/$pid/stat"))); done
  echo "$total"
}

# One wrk run against port $1 with $2 connections, the server being the processes $3...:
# prints "rate p50 p99 cpu-us-per-request errors".
measure() {
  local port=$1 conns=$2 out before after
  shift 2
  before=$(cpu_ticks "$@")
  out=$(wrk -t"$threads" -c"$conns" -d"$duration" --latency "http://127.0.0.1:$port/api/status")
  after=$(cpu_ticks "$@")
  local rate p50 p99 requests cpu errors
  rate=$(awk '/^Requests\/sec:/ {print $2}' <<<"$out")
  p50=$(awk '$1 == "50%" {print $2}' <<<"$out")
  p99=$(awk '$1 == "99%" {print $2}' <<<"$out")
  requests=$(awk '/requests in/ {print $1}' <<<"$out")
  cpu=$(awk -v t=$((after - before)) -v n="$requests" -v hz="$(getconf CLK_TCK)" \
    'BEGIN { printf "%.1f", n ? t * 1e6 / hz / n : 0 }')
  errors=$(awk '/Socket errors:|Non-2xx/ {sub(/^ +/, ""); printf "%s; ", $0}' <<<"$out")
  echo "$rate $p50 $p99 $cpu ${errors:-none}"
}

nginx_workers=$(pgrep -P "$(cat "$work/nginx.pid")" | tr '\n' ' ')
echo "wrk, $duration per run, $threads threads, $(nproc) CPUs, load $(cut -d' ' -f1-3 /proc/loadavg);" \
  "body $(wc -c <"$work/tvk.body") bytes"
printf '%-6s %-9s %12s %10s %10s %12s  %s\n' conns server requests/s p50 p99 "CPU us/req" errors
for conns in $connections; do
  read -r tvk_rate tvk_p50 tvk_p99 tvk_cpu tvk_errors < <(measure "$tvk_port" "$conns" "$server_pid")
  # shellcheck disable=SC2086 # one argument per worker process
  read -r ngx_rate ngx_p50 ngx_p99 ngx_cpu ngx_errors < <(measure "$nginx_port" "$conns" $nginx_workers)
  printf '%-6s %-9s %12s %10s %10s %12s  %s\n' "$conns" localapi "$tvk_rate" "$tvk_p50" "$tvk_p99" "$tvk_cpu" "$tvk_errors"
  printf '%-6s %-9s %12s %10s %10s %12s  %s\n' "$conns" nginx "$ngx_rate" "$ngx_p50" "$ngx_p99" "$ngx_cpu" "$ngx_errors"
  awk -v a="$tvk_rate" -v b="$ngx_rate" -v c="$conns" \
    'BEGIN { printf "%-6s localapi/nginx = %.0f %% of the request rate (goal: at least 80 %%)\n", c, 100 * a / b }'
done
