#!/usr/bin/env bash
# Makes Tovrilka Dialer the handler of tel: and callto: links for the current user, so that a
# click on such a link in a browser or mail program opens the quick-call window with its number.
# Run it once after installing (the desktop file must be installed, e.g. by `cmake --install`).
set -euo pipefail
desktop=tovrilka-dialer.desktop

found=""
IFS=: read -r -a dirs <<<"${XDG_DATA_HOME:-$HOME/.local/share}:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
for dir in "${dirs[@]}"; do
  if [ -f "$dir/applications/$desktop" ]; then
    found="$dir/applications"
    break
  fi
done
if [ -z "$found" ]; then
  echo "register-desktop-handler: $desktop is not installed in any applications folder" >&2
  exit 1
fi

command -v update-desktop-database >/dev/null && update-desktop-database -q "$found" 2>/dev/null || true
for scheme in tel callto; do
  xdg-mime default "$desktop" "x-scheme-handler/$scheme"
  echo "x-scheme-handler/$scheme -> $(xdg-mime query default "x-scheme-handler/$scheme")"
done
