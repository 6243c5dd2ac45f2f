#!/usr/bin/env bash
# Checks the Debian package as people get it (test.sh runs this after building it):
#   lintian finds no error; the package unpacked into a temporary folder runs where it is
#   (--version, --lookup, a headless start with a temporary HOME that creates the user database
#   from the packaged template); every form of the command line that reads the user's data finds
#   the packaged data from a fresh HOME (--cloud against the reference account service on
#   127.0.0.1, --set-api-credentials, --demo); the installed metadata, desktop file, user unit and
#   manual page pass their validators.
# Usage: scripts/check-package.sh [PACKAGE.deb]   (default: the release build's package)
set -euo pipefail
cd "$(dirname "$0")/.."

version=$(sed -n 's/^project(TovrilkaDialer VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
deb=${1:-build/release/packages/tovrilka-dialer_${version}_$(dpkg --print-architecture).deb}
[ -f "$deb" ] || { echo "check-package: no package $deb (cmake --build --preset release --target package)" >&2; exit 1; }

work=$(mktemp -d)
pid=""
service=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  [ -n "$service" ] && kill "$service" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "check-package: $*" >&2; exit 1; }
# A validator passes only when it succeeds and has nothing to say (some warn and still exit 0).
quiet() {
  local out
  if ! out=$("$@" 2>&1) || [ -n "$out" ]; then
    printf '%s\n' "$out" >&2
    fail "not satisfied: $*"
  fi
}

echo "-- lintian $deb"
lintian_status=0
lintian --fail-on error --display-info "$deb" >"$work/lintian" 2>&1 || lintian_status=$?
sed 's/^/   /' "$work/lintian"
[ "$lintian_status" -eq 0 ] || fail "lintian reports errors"

root=$work/root
dpkg-deb -x "$deb" "$root"
program=$root/usr/bin/tovrilka-dialer

echo "-- the unpacked program runs where it is"
[ "$("$program" --version)" = "$version" ] || fail "--version does not print $version"
lookup=$("$program" --lookup 13800138000)
[ "$lookup" = $'移动|北京\n010' ] || fail "--lookup 13800138000 printed: $lookup"

home=$work/home
mkdir -p "$home" "$work/run"
chmod 700 "$work/run"
env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_DOCUMENTS_DIR -u XDG_CONFIG_HOME -u NOTIFY_SOCKET \
  HOME="$home" XDG_RUNTIME_DIR="$work/run" \
  "$program" --headless --http-port 0 --mgmt-port 0 2>"$work/log" &
pid=$!
for _ in $(seq 100); do
  grep -qs "running headless" "$work/log" && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
grep -q "running headless" "$work/log" || { cat "$work/log" >&2; fail "the headless program did not start"; }
userdb=$home/Documents/TovrilkaDialer/Data/db_dialer.db
grep -qF "Created the user database $userdb from the template" "$work/log" ||
  { cat "$work/log" >&2; fail "no user database made from the packaged template"; }
[ "$(sqlite3 "$userdb" 'select count(*) from table_set where id=1')" = 1 ] || fail "$userdb has no settings row"
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=""
[ "$status" -eq 0 ] || { cat "$work/log" >&2; fail "SIGTERM ended the program with status $status"; }

echo "-- every command-line form finds the packaged data from a fresh HOME"
# A HOME of its own for each form, as a user who never ran the program has.
fresh_home() {
  local h
  h=$(mktemp -d "$work/home.XXXXXX")
  mkdir -p "$h/run"
  chmod 700 "$h/run"
  echo "$h"
}
run_in() {
  local h=$1
  shift
  env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_DOCUMENTS_DIR -u XDG_CONFIG_HOME -u NOTIFY_SOCKET \
    -u http_proxy -u HTTP_PROXY -u all_proxy -u ALL_PROXY \
    HOME="$h" XDG_RUNTIME_DIR="$h/run" "$program" "$@"
}
made_from_template() {  # HOME LOG: the user database of HOME was made from the packaged template
  local db=$1/Documents/TovrilkaDialer/Data/db_dialer.db
  grep -qF "Created the user database $db from the template" "$2" && [ -f "$db" ]
}

mkfifo "$work/service-in"
/usr/bin/python3 tools/cloud_service.py --port 0 --version 9.9.9 --download-url http://downloads.example/new.deb \
  <"$work/service-in" >"$work/service-out" 2>"$work/service-log" &
service=$!
exec 3>"$work/service-in"  # the service ends with its stdin
for _ in $(seq 100); do grep -qs LISTENING "$work/service-out" && break; sleep 0.1; done
port=$(awk '/LISTENING/ {print $2}' "$work/service-out")
[ -n "$port" ] || { cat "$work/service-log" >&2; fail "the reference account service did not start"; }

home=$(fresh_home)
mkdir -p "$home/Documents/TovrilkaDialer/Data"
printf '[cloud]\nurl=http://127.0.0.1:%s/\n' "$port" >"$home/Documents/TovrilkaDialer/Data/TovrilkaDialer.ini"
status=0
out=$(run_in "$home" --cloud check-update 2>"$work/cloud.log") || status=$?
[ "$status" -eq 0 ] && [ "$out" = "发现新版本,建议更新后使用，版本号：9.9.9" ] ||
  { cat "$work/cloud.log" >&2; fail "--cloud check-update ended with $status and printed: $out"; }
made_from_template "$home" "$work/cloud.log" || { cat "$work/cloud.log" >&2; fail "--cloud made no user database from the packaged template"; }

home=$(fresh_home)
status=0
printf 'api-secret\n' | run_in "$home" --set-api-credentials api >"$work/api.out" 2>"$work/api.log" || status=$?
grep -qsx 'user=api' "$home/Documents/TovrilkaDialer/Data/TovrilkaDialer.ini" && [ "$status" -eq 0 ] ||
  { cat "$work/api.out" "$work/api.log" >&2; fail "--set-api-credentials ended with $status"; }

home=$(fresh_home)
# Started directly, not through run_in: $! must be the program's own process.
env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_DOCUMENTS_DIR -u XDG_CONFIG_HOME -u NOTIFY_SOCKET \
  HOME="$home" XDG_RUNTIME_DIR="$home/run" "$program" --demo --headless --http-port 0 --mgmt-port 0 \
  2>"$work/demo.log" &
pid=$!
for _ in $(seq 100); do
  grep -qs "running headless" "$work/demo.log" && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
grep -qF "Created the user database $home/run/tovrilka-demo/TovrilkaDialer/Data/db_dialer.db from the template" \
  "$work/demo.log" || { cat "$work/demo.log" >&2; fail "--demo made no user database from the packaged template"; }
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=""
[ "$status" -eq 0 ] || { cat "$work/demo.log" >&2; fail "SIGTERM ended the demo with status $status"; }
exec 3>&-
wait "$service" 2>/dev/null || true
service=""

echo "-- metadata, desktop file, user unit and manual page"
# appstreamcli fails on warnings too, and prints its verdict either way.
appstream_status=0
appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml >"$work/appstream" 2>&1 || appstream_status=$?
sed 's/^/   /' "$work/appstream"
[ "$appstream_status" -eq 0 ] || fail "appstreamcli does not accept the metadata"
if command -v desktop-file-validate >/dev/null; then
  quiet desktop-file-validate "$root/usr/share/applications/tovrilka-dialer.desktop"
fi
unit=$root/usr/lib/systemd/user/tovrilka-dialer.service
grep -qx 'ExecStart=/usr/bin/tovrilka-dialer --headless' "$unit" || fail "$unit does not start /usr/bin/tovrilka-dialer"
if command -v systemd-analyze >/dev/null; then
  # verify wants the program at the path the unit names: a copy of the unit names the unpacked one.
  mkdir -p "$work/unit"
  sed "s|^ExecStart=/usr/bin/|ExecStart=$root/usr/bin/|" "$unit" >"$work/unit/tovrilka-dialer.service"
  quiet env XDG_RUNTIME_DIR="$work/run" MANPATH="$root/usr/share/man" \
    systemd-analyze --user verify "$work/unit/tovrilka-dialer.service"
else
  echo "   (no systemd-analyze here: the unit is not verified)"
fi
# The page as lintian renders it: every groff warning counts.
page=$root/usr/share/man/man1/tovrilka-dialer.1.gz
man_warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null) ||
  fail "man cannot render $page"
[ -z "$man_warnings" ] || { printf '%s\n' "$man_warnings" >&2; fail "man warns about $page"; }
echo "-- package checked"
