#!/usr/bin/env bash
# Builds (when needed) and runs Tovrilka Dialer: the desktop program where a display is, headless
# otherwise. Arguments go to the program, e.g. ./run.sh --demo, ./run.sh --headless.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target tovrilka-dialer tovrilka-boxsim tvk_data_files >/dev/null
exec build/release/bin/tovrilka-dialer "$@"
