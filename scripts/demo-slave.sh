#!/usr/bin/env bash
# Starts the demo slave from the source tree, so Quorvane can be tried
# without hardware: the program quorvane-demo-slave (demo/), which the
# Debian package and the Windows packages install as well. It prints each
# write it receives in words. Ctrl+C stops it.
#   scripts/demo-slave.sh [PORT]   Modbus TCP on 127.0.0.1 (default port 1502)
#   scripts/demo-slave.sh --rtu    Modbus RTU at 19200 baud on a serial line
#                                  of its own (two pseudo-terminals joined);
#                                  prints the end to type into Quorvane's
#                                  port box, a link in the user's runtime
#                                  folder
# Only when the program is not built yet does it install what building
# needs and build it (about a minute).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
slave=$root/build/demo/quorvane-demo-slave
if [ ! -x "$slave" ]; then
  echo "The first start builds the demo slave (about a minute)..."
  "$root/scripts/install-deps.sh"
  cmake -S "$root" -B "$root/build" -G Ninja >/dev/null
  cmake --build "$root/build" --target quorvane-demo-slave >/dev/null
fi
exec "$slave" "$@"
