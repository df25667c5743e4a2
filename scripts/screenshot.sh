#!/usr/bin/env bash
# screenshot.sh [OUT-DIR]: takes the README's pictures (default docs/) with
# the real windows on a private virtual X display: the start notice, the
# main window polling the libmodbus test slave over TCP, and the write
# editor.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/docs}
mkdir -p "$out"
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja >/dev/null
cmake --build "$root/build" --target take_screenshots

# A private virtual display ($display) and a scratch folder.
source "$root/scripts/private-display.sh"

DISPLAY=":$display" QT_QPA_PLATFORM=xcb "$root/build/tests/support/take_screenshots" "$out"
