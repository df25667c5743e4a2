#!/usr/bin/env bash
# wine-gui-test.sh WINDOWS-BUILD-DIR PEERS-DIR [PICTURES-DIR]: runs the
# whole-run GUI test of a Windows build (end_to_end_test) under Wine with
# the real Windows windows, on a private virtual X display, in a fresh
# scratch prefix whose windows open in a virtual desktop (so that Wine
# draws Windows' frames), with the Linux peers of PEERS-DIR (a Linux
# build's tests/support). With PICTURES-DIR the test saves its pictures of
# the windows there (windows-*.png). Ends with the line "Windows GUI test:
# N passed, M failed" and exits non-zero when the test fails.
#   QT_PREFIX        the Windows Qt (its bin/ holds the DLLs)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd); peers=$(cd "$2" && pwd)
pictures=""
if [ -n "${3:-}" ]; then mkdir -p "$3"; pictures=$(cd "$3" && pwd); fi
test_exe=$build/end_to_end_test.exe
[ -f "$test_exe" ] || { echo "Windows GUI test: no $test_exe" >&2; exit 1; }
began=$SECONDS

# A private virtual display ($display), then the Wine setting on it.
source "$root/scripts/private-display.sh"
export DISPLAY=":$display"
export QUORVANE_WINE_DESKTOP=1400x900
source "$root/scripts/wine-setting.sh"

log=$scratch/end_to_end_test.log
status=0
# Wine sees the pictures' folder on its drive Z:.
QUORVANE_PICTURES=${pictures:+Z:$pictures} timeout 150 \
  /usr/lib/wine/wine64 "$test_exe" -platform windows >"$log" 2>&1 </dev/null || status=$?
if [ "$status" -eq 0 ]; then
  echo "Passed in $((SECONDS - began)) s${pictures:+, pictures in $pictures}"
  echo "Windows GUI test: 1 passed, 0 failed"
else
  cat "$log"
  echo "FAILED (exit status $status) after $((SECONDS - began)) s"
  echo "Windows GUI test: 0 passed, 1 failed"
fi
exit "$status"
