#!/usr/bin/env bash
# check-accessibility.sh: starts Quorvane on a private virtual X display
# with its accessibility bridge on, as a screen reader would find it, and
# reads every window's controls over AT-SPI (scripts/accessibility_tree.py):
# it prints each control's role, name and states, checks the windows' roles
# and names, presses "I understand and agree" through AT-SPI, polls a test
# slave and reads the data grid as a table, opens and closes the write
# editor, and says which edit boxes or lists have no name of their own.
# Exits 0 when every check passed.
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

[ -f "$build/build.ninja" ] || cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target quorvane modbus_test_slave >/dev/null

# A private virtual display ($display) and a scratch folder ($work).
source "$root/scripts/private-display.sh"

# A Modbus TCP slave on a port the system picks; it says "READY <port>".
"$build/tests/support/modbus_test_slave" --tcp 0 >"$work/slave.out" 2>&1 &
slave=$!
trap 'kill "$slave" 2>/dev/null || true; cleanup' EXIT
for _ in $(seq 100); do
  grep -q '^READY' "$work/slave.out" && break
  kill -0 "$slave" 2>/dev/null || { cat "$work/slave.out" >&2; exit 1; }
  sleep 0.1
done
export SLAVE_PORT=$(awk '/^READY/ {print $2}' "$work/slave.out")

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
