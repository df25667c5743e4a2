#!/usr/bin/env bash
# check-accessibility.sh: starts Quorvane on a private virtual X display
# with its accessibility bridge on, as a screen reader would find it, and
# reads every window's controls over AT-SPI (scripts/accessibility_tree.py):
# it prints each control's role, name and states, presses "I understand
# and agree" through AT-SPI, and says which edit boxes or lists have no
# name of their own. Exits 0 when every one has.
#
#   scripts/check-accessibility.sh [BUILD-DIR]    (default build/)
#
# Installs what it needs with apt-get when it is missing: Xvfb, D-Bus, the
# AT-SPI bus (at-spi2-core) and its Python binding (python3-pyatspi).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}

missing=()
command -v Xvfb >/dev/null || missing+=(xvfb)
command -v dbus-run-session >/dev/null || missing+=(dbus)
[ -x /usr/libexec/at-spi-bus-launcher ] || missing+=(at-spi2-core)
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || missing+=(python3-pyatspi)
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get install -y "${missing[@]}"
fi

if [ ! -x "$build/src/shell/quorvane" ]; then
  cmake -S "$root" -B "$build" -G Ninja >/dev/null
fi
cmake --build "$build" --target quorvane >/dev/null

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A display number nobody uses.
display=99
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do
  display=$((display + 1))
done
Xvfb ":$display" -screen 0 1600x1000x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -e "/tmp/.X11-unix/X$display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; exit 1; }
  sleep 0.1
done

# A session bus of its own, with the accessibility bus on it; the program
# and the reader meet there.
export DISPLAY=":$display" QUORVANE="$build/src/shell/quorvane" READER="$root/scripts/accessibility_tree.py"
export XDG_RUNTIME_DIR="$work"
dbus-run-session -- bash -c '
  /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
  launcher=$!
  sleep 1
  QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$QUORVANE" >/dev/null 2>&1 &
  program=$!
  status=0
  /usr/bin/python3 "$READER" || status=$?
  kill "$program" "$launcher" 2>/dev/null || true
  wait "$program" 2>/dev/null || true
  exit $status
'
