#!/usr/bin/env bash
# wine-window-check.sh EXE: starts the Windows program EXE under Wine (in
# the prefix and on the display the caller set, without a virtual
# desktop, so that each of its windows is an X11 window of its own) and
# checks its windows as a Linux desktop's task bar sees them: the main
# window and the start notice carry the program's icon (_NET_WM_ICON, its
# pixels those of packaging/icons, by icon_matches.py),
# and only the main window asks for a task-bar entry (the notice, owned
# by it, asks to be left out: _NET_WM_STATE_SKIP_TASKBAR). Ends the
# program. Exits non-zero when a check fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
exe=$1
notice_title=$(sed -n 's/.*ProjectWebAddress = "\(.*\)";.*/\1/p' "$root/src/mainwindow/ProjectInfo.h")
[ -n "$notice_title" ] || { echo "no web address in src/mainwindow/ProjectInfo.h" >&2; exit 1; }

/usr/lib/wine/wine64 "$exe" </dev/null >/dev/null 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT
# window NAME-PATTERN: the X11 window of that title, once it shows.
window() {
  local id
  for _ in $(seq 150); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    kill -0 "$pid" 2>/dev/null || { echo "the program ended" >&2; return 1; }
    sleep 0.2
  done
  echo "no window named $1 within 30 s" >&2
  return 1
}
notice=$(window "^$notice_title\$")
main=$(window "^Quorvane ")
sleep 0.5  # until Wine has set every property of the new windows

status=0
check() {  # check WHAT ID SHOULD-SKIP
  local state skip
  state=$(xprop -id "$2" -notype _NET_WM_STATE 2>/dev/null || true)
  if ! xprop -id "$2" -notype -f _NET_WM_ICON 32c _NET_WM_ICON 2>/dev/null |
    python3 "$root/scripts/icon_matches.py" "$root/packaging/icons/hicolor" | sed "s/^/$1: /"; then
    echo "FAILED: the $1 does not carry the program's icon"; status=1
  fi
  skip=no
  [[ $state == *_NET_WM_STATE_SKIP_TASKBAR* ]] && skip=yes
  if [ "$skip" != "$3" ]; then
    echo "FAILED: the $1 is left out of the task bar: $skip, should be: $3 ($state)"; status=1
  else
    echo "$1: left out of the task bar: $skip"
  fi
}
check "main window" "$main" no
check "start notice" "$notice" yes
exit "$status"
