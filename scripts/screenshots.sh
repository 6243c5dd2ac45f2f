#!/usr/bin/env bash
# Takes the screenshots of the README under Xvfb: the program with a prepared documents folder (a
# few calls in its log, contacts in its book, messages and notes), an incoming call, the contacts
# page, a contact's window, the lock screen, the SMS and notes pages and a new message, each window
# grabbed as it draws itself (tests/ui/ui_screenshots.cpp). Chinese text needs a CJK font:
# install-deps.sh installs fonts-wqy-microhei.
#   scripts/screenshots.sh [BUILD_DIR]   (default: the release preset's build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
build=${1:-build/release}
if [ "$build" = build/release ]; then
  cmake --preset release >/dev/null
fi
cmake --build "$build" --target tvk_ui_screenshots >/dev/null
mkdir -p docs/screenshots
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x900x24" "$build/bin/tvk_ui_screenshots" docs/screenshots
