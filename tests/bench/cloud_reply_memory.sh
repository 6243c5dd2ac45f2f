#!/usr/bin/env bash
# What a reply of the cloud service costs the program: the peak memory (maximum resident set
# size, /usr/bin/time -v) of `tovrilka-dialer --cloud ...` in a fresh HOME against the reference
# service (tools/cloud_service.py) answering with prepared replies:
#   empty-book       a restore that brings nothing (the program's own footprint)
#   book-100000      a restore of 100,000 contacts as a real book holds them
#   largest-allowed  the costliest restore the program reads: 64 MiB, 200,000 contacts, every
#                    field filled with long texts
#   one-too-many     200,001 contacts (refused unread)
#   zeros-16MiB      a restore of 16 MiB of "[0,0,...]" (refused at its 200,001st value)
#   version-16MiB    a version check of 16 MiB of "[0,0,...]" (refused after 8 KiB)
# Figures, not pass/fail.
#   tests/bench/cloud_reply_memory.sh [BUILD_DIR]   (default build/release)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/release}
program=$build/bin/tovrilka-dialer
work=$(mktemp -d)
service=""
trap '[ -n "$service" ] && kill $service 2>/dev/null; rm -rf "$work"' EXIT
unset http_proxy HTTP_PROXY all_proxy ALL_PROXY

/usr/bin/python3 - "$work" <<'PY'
import json, sys
work = sys.argv[1]
def envelope(data):
    return '{"code":1,"msg":"成功","data":%s}' % data
def write(name, text):
    with open("%s/%s.json" % (work, name), "w", encoding="utf-8") as f:
        f.write(text)
write("empty-book", envelope("[]"))
book = [{"id": i, "name": "客户%d" % i, "phone": "139%08d" % i, "email": "c%d@example.com" % i,
         "company": "公司%d A<*0*>B" % (i % 100), "address": "北京市朝阳区建国路%d号" % i,
         "remark": "备注<*_*>%d" % i} for i in range(1, 100001)]
write("book-100000", envelope(json.dumps(book, ensure_ascii=False, separators=(",", ":"))))
# 200,000 different contacts in just under 64 MiB: six texts of 41 characters each.
largest = ",".join('{"id":%d,"name":"%s","phone":"%s","email":"%s","company":"%s","address":"%s","remark":"%s"}'
                   % ((i,) + ("%06d%s" % (i, "x" * 35),) * 6) for i in range(200000))
write("largest-allowed", envelope("[%s]" % largest))
write("one-too-many", envelope("[%s]" % ",".join(["0"] * 200001)))
write("zeros-16MiB", envelope("[%s]" % ",".join(["0"] * (8 * 1024 * 1024))))
write("version-16MiB", envelope("[%s]" % ",".join(["0"] * (8 * 1024 * 1024))))
PY

mkfifo "$work/in"
/usr/bin/python3 tools/cloud_service.py --port 0 --account 13800138000:bench-pass:bench \
  <"$work/in" >"$work/out" 2>"$work/log" &
service=$!
exec 3>"$work/in"
for _ in $(seq 100); do grep -q LISTENING "$work/out" && break; sleep 0.1; done
port=$(awk '/LISTENING/ {print $2}' "$work/out")

# Tells the service a command and waits for its "OK".
tell() {
  local before
  before=$(grep -c '^OK ' "$work/out" || true)
  echo "$*" >&3
  for _ in $(seq 600); do [ "$(grep -c '^OK ' "$work/out" || true)" -gt "$before" ] && return; sleep 0.1; done
  echo "the service did not take: $*" >&2
  exit 1
}

# measure NAME COMMAND ACTION: ACTION's peak while the service answers COMMAND with NAME.json.
measure() {
  local name=$1 command=$2 action=$3 home
  home=$(mktemp -d "$work/home.XXXXXX")
  mkdir -p "$home/Documents/TovrilkaDialer/Data" "$home/run"
  chmod 700 "$home/run"
  printf '[cloud]\nurl=http://127.0.0.1:%s/\n' "$port" >"$home/Documents/TovrilkaDialer/Data/TovrilkaDialer.ini"
  tell reply "$command" "$work/$name.json"
  local status=0
  echo bench-pass | /usr/bin/time -v -o "$work/time" env -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" \
    XDG_RUNTIME_DIR="$home/run" "$program" --cloud "$action" --account 13800138000 \
    >"$work/run.out" 2>"$work/run.log" || status=$?
  tell reply "$command"
  local size kb contacts
  size=$(stat -c %s "$work/$name.json")
  kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time")
  contacts=$(sqlite3 "$home/Documents/TovrilkaDialer/Data/db_dialer.db" 'select count(*) from table_contact' 2>/dev/null || echo -)
  printf '%-16s reply=%9d bytes  exit=%d  peak_rss=%6.1f MiB  contacts_stored=%s  %s\n' "$name" "$size" "$status" \
    "$(awk -v kb="$kb" 'BEGIN {print kb / 1024}')" "$contacts" "$(grep -o 'refused: [^(]*' "$work/run.log" | head -1)"
}
measure empty-book get_all restore
measure book-100000 get_all restore
measure largest-allowed get_all restore
measure one-too-many get_all restore
measure zeros-16MiB get_all restore
measure version-16MiB get_new_version check-update
exec 3>&-
