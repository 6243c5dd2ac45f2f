#!/usr/bin/env bash
# Fails when a file under src/ includes a header from a folder it may not depend on.
# The layers run common <- platform <- data/device/call/... <- app <- ui: a folder includes only
# the folders listed for it below (and itself), whether it names them in quotes or in angle
# brackets; a relative include ("../app/x.h") fails too, since it would hide the folder. Qt is
# included only in src/ui, and nothing in src/ reaches into tools/. The workbook library shows
# one header, workbook/workbook.h: nothing outside src/workbook but the library's own unit tests
# and fuzz targets includes another of its headers.
#
# Pages and dialogs are given the small interfaces of what they may ask (src/app/*_host.h), not
# the hub: in src/ui only the places that build the windows include the hub's header
# (app/hub.h; app/main_window.h, its former name, is refused too). In src/app the hub's parts are
# handed what they use (their tables, the shell, the loop, the account session, small
# interfaces): only the hub's own files (hub.cpp, hub_*) and the two runners include it.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A allowed=(
  [common]=""
  [platform]="common"
  [name_index]="common"
  [fixedline]="common"
  [data]="common name_index"
  [device]="common platform"
  [call]="common platform"
  [boxsim]="common platform device"
  [localapi]="common"
  [mgmt]="common localapi"
  [workbook]=""
  [exchange]="common workbook"
  [cloud]="common"
  [messages]="common name_index data"
  [events]="common name_index data"
  [reports]="common data"
  [app]="common platform name_index fixedline exchange data device call boxsim localapi mgmt workbook cloud messages events reports"
  [ui]="common platform name_index fixedline exchange data device call boxsim localapi mgmt workbook cloud messages events reports app"
)

# The hub's header, under either name, and the src/ui files that may include it.
hub_headers=" app/main_window.h app/hub.h "
hub_includers=" src/ui/qt_shell.cpp src/ui/gui_runner.cpp "
hub_app_includers=" src/app/application.cpp src/app/cloud_command.cpp src/app/contacts_command.cpp "

status=0
src_folders=" $(git ls-files -- src | sed -n 's|^src/\([^/]*\)/.*|\1|p' | sort -u | tr '\n' ' ') "
fail() { echo "layer check: $*" >&2; status=1; }

for dir in src/*/; do
  folder=$(basename "$dir")
  if [ -z "${allowed[$folder]+set}" ]; then
    fail "src/$folder has no entry in scripts/check-layers.sh: add one with the folders it may include"
    continue
  fi
  ok=" $folder ${allowed[$folder]} "
  while IFS=: read -r file line include; do
    path=${include#*[\"<]}
    path=${path%%[\">]*}
    case "$path" in
      .*) fail "$file:$line includes \"$path\": name headers of src/ by their path under src/, not a relative one"
          continue ;;
      */*) ;;
      *) continue ;;  # a header beside the file, a generated one or a system one
    esac
    target=${path%%/*}
    # <json/reader.h> is a system header; <app/main_window.h> is ours all the same.
    opener=${include#*include}
    opener=${opener#"${opener%%[!$' \t']*}"}
    case "${opener:0:1}" in "<") case "$src_folders" in *" $target "*) ;; *) continue ;; esac ;; esac
    case "$ok" in
      *" $target "*) ;;
      *) fail "$file:$line includes \"$path\" but src/$folder may include only: ${allowed[$folder]:-(nothing else)}" ;;
    esac
    if [ "$folder" = ui ]; then
      case "$hub_headers" in
        *" $path "*)
          case "$hub_includers" in
            *" $file "*) ;;
            *) fail "$file:$line includes the hub's header \"$path\": a page or dialog takes the interface of what it may ask (src/app/*_host.h); only${hub_includers% }, which build the windows, include the hub" ;;
          esac ;;
      esac
    fi
    if [ "$folder" = app ]; then
      case "$hub_headers" in
        *" $path "*)
          case "$file" in
            src/app/hub.cpp | src/app/hub_*) ;;
            *) case "$hub_app_includers" in
                 *" $file "*) ;;
                 *) fail "$file:$line includes the hub's header \"$path\": a part of the hub is handed what it uses (its tables, UiShell, MessageLoop, AccountSession, a small interface the hub implements); only the hub's own files (hub.cpp, hub_*) and${hub_app_includers% } include it" ;;
               esac ;;
          esac ;;
      esac
    fi
  done < <(git ls-files -- "$dir" | grep -E '\.(cpp|h)$' | xargs -r grep -nHE '^\s*#\s*include\s*[<"]' || true)
  if [ "$folder" != ui ]; then
    while IFS= read -r hit; do
      fail "$hit: Qt is included only in src/ui"
    done < <(git ls-files -- "$dir" | xargs -r grep -nHE '^\s*#\s*include\s+<Q[A-Za-z]' || true)
  fi
done

while IFS= read -r hit; do
  fail "$hit: nothing in src/ depends on tools/"
done < <(git ls-files -- src | xargs -r grep -nHE '(#\s*include\s+"[./]*tools/|\$\{CMAKE_SOURCE_DIR\}/tools|tvk_boxsim_tool)' || true)

# The rest of src/, the tests and tools; the library's own unit tests and fuzz targets may test
# its parts one by one.
while IFS=: read -r file line include; do
  path=${include#*[\"<]}
  path=${path%%[\">]*}
  [ "$path" = workbook/workbook.h ] && continue
  fail "$file:$line includes \"$path\": outside src/workbook only \"workbook/workbook.h\" is included; the rest is the library's own"
done < <(git ls-files -- src tests tools | grep -E '\.(cpp|h)$' |
           grep -vE '^(src/workbook/|tests/unit/workbook/|tests/fuzz/(fuzz_)?workbook_)' |
           xargs -r grep -nHE '^\s*#\s*include\s*[<"]([./]*src/)?workbook/' || true)

exit $status
