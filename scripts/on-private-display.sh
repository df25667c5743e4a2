#!/usr/bin/env bash
# on-private-display.sh COMMAND [ARGS...]: runs a command on a private
# virtual X display (Xvfb) with Qt's X11 platform, where windows are
# activated and focused by the X server as on a desktop, not at once as on
# the offscreen platform. Exits 77 (a skipped test for CTest) when Xvfb is
# not installed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
command -v Xvfb >/dev/null || { echo "Xvfb is not installed"; exit 77; }
source "$root/scripts/private-display.sh"
status=0
DISPLAY=":$display" QT_QPA_PLATFORM=xcb "$@" || status=$?
exit $status
