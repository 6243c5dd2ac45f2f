#!/usr/bin/env bash
# Installs every Debian 12 package that building, running and testing Tovrilka Dialer needs.
# Idempotent: packages already present are not touched, and apt-get update runs only when
# something is missing.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config clang clang-format libclang-rt-14-dev libfuzzer-14-dev
  # core libraries
  libsqlite3-dev sqlite3 libspdlog-dev libfmt-dev libjsoncpp-dev libcurl4-openssl-dev libssl-dev
  libsodium-dev libhidapi-dev libudev-dev libasound2-dev libmp3lame-dev libmpg123-dev
  libzip-dev libpugixml-dev libgsf-1-dev zlib1g-dev
  # where a fixed-line number is: libphonenumber's offline geocoder and its Chinese names
  libphonenumber-dev libicu-dev
  # desktop
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-translations-l10n libgl-dev xdg-utils
  fonts-wqy-microhei xvfb xauth
  # tests, benchmarks and reference-data generators
  libgtest-dev libgmock-dev googletest libbenchmark-dev python3 python3-phonenumbers python3-vobject unicode-data
  lame mpg123 wrk nginx-light hyperfine procps
  # the Debian package and its checks (sd_notify, dpkg-shlibdeps, lintian, metadata, unit, manual page)
  libsystemd-dev dpkg-dev lintian appstream desktop-file-utils systemd man-db
  # events for other programs: MQTT (a real broker in the tests) and a real browser's EventSource
  libmosquitto-dev mosquitto mosquitto-clients chromium chromium-driver python3-jsonschema python3-websocket
  # reports: charts on the page and native charts in exported workbooks
  # (Qt Charts' CMake package needs the OpenGL one of libqt6opengl6-dev)
  qt6-charts-dev libqt6opengl6-dev libxlsxwriter-dev
  # call-list workbooks: the independent readers the tests check against (xlrd, openpyxl,
  # LibreOffice) and the producers that made the fixtures (tests/fixtures/workbook/producers.py)
  python3-openpyxl python3-xlwt python3-xlrd libreoffice-calc-nogui python3-uno
  python3-xlsxwriter libspreadsheet-writeexcel-perl gnumeric
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing: ${missing[*]}" >&2
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
