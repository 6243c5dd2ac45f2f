#!/usr/bin/env bash
# Takes the screenshots of the README under Xvfb: the program with a prepared documents folder (a
# few calls in its log, contacts in its book, messages and notes), an incoming call, the contacts
# page, a contact's window, the lock screen, the SMS and notes pages and a new message, each window
# grabbed as it draws itself (tests/ui/ui_screenshots.cpp). Chinese text needs a CJK font:
# install-deps.sh installs fonts-wqy-microhei.
# It also takes every page at the smallest window and at 1366 x 768, at scale 1 and at scale 1.5
# (QT_SCALE_FACTOR), into BUILD_DIR/screenshots/pages-1x and pages-1.5x, to check by eye that the
# texts fit.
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
for scale in 1 1.5; do
  QT_SCALE_FACTOR=$scale QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 2100x1300x24" \
    "$build/bin/tvk_ui_screenshots" --pages "$build/screenshots/pages-${scale}x"
done
