#!/usr/bin/env bash
# Starts a local Modbus demo slave so Quorvane can be tried without hardware.
# It prints each write it receives in words. Ctrl+C stops it. The first
# start builds it (about a minute).
#   scripts/demo-slave.sh [PORT]   Modbus TCP on 127.0.0.1 (default port 1502)
#   scripts/demo-slave.sh --rtu    Modbus RTU at 19200 baud on one end of a
#                                  pseudo-terminal pair; prints the other
#                                  end, a link in the user's runtime folder,
#                                  to type into Quorvane's port box
# DEMO_SLAVE=PROGRAM serves with that slave program instead of building the
# project's own (tests use this).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mode=tcp
port=1502
case "${1:-}" in
  --rtu) mode=rtu ;;
  "") ;;
  *) port=$1 ;;
esac

slave=${DEMO_SLAVE:-}
if [ -z "$slave" ]; then
  slave="$root/build/tests/support/modbus_test_slave"
  if [ ! -x "$slave" ]; then
    echo "The first start builds the demo slave (about a minute)..."
  fi
  "$root/scripts/install-deps.sh"
  cmake -S "$root" -B "$root/build" -G Ninja >/dev/null
  cmake --build "$root/build" --target modbus_test_slave
fi
map="slave address 1, 1000 coils, inputs, holding registers (1000 + address) and
input registers (= address). Each write it receives is printed here."

if [ "$mode" = tcp ]; then
  echo "Demo slave: Modbus TCP on 127.0.0.1:$port, $map"
  exec "$slave" --tcp "$port" --say-writes -
fi

# RTU: socat joins two pseudo-terminals; the slave serves one, Quorvane
# opens the other through a link whose name stays the same from run to run.
runtime=${XDG_RUNTIME_DIR:-/tmp/runtime-$(id -un)}
mkdir -p "$runtime"
chmod 700 "$runtime"
line="$runtime/quorvane-rtu"
slave_end="$runtime/quorvane-rtu-slave"
# One demo line at a time: the lock goes with the script and its children.
exec 9>"$runtime/quorvane-rtu.lock"
if ! flock -n 9; then
  echo "A demo RTU line is already running on $line" >&2
  exit 1
fi
# Links left behind by a run that was killed outright.
rm -f "$line" "$slave_end"

work=$(mktemp -d)
socat_pid=""
slave_pid=""
stop() {
  trap - EXIT INT TERM
  for pid in $slave_pid $socat_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -f "$line" "$slave_end"
  rm -rf "$work"
}
trap 'stop' EXIT
trap 'stop; exit 0' INT TERM

socat -d -d "pty,raw,echo=0,link=$line" "pty,raw,echo=0,link=$slave_end" 2>"$work/socat.log" &
socat_pid=$!
# Wait for the data transfer loop, not for a fixed time.
for _ in $(seq 200); do
  grep -q "starting data transfer loop" "$work/socat.log" && break
  kill -0 "$socat_pid" 2>/dev/null || { cat "$work/socat.log" >&2; exit 1; }
  sleep 0.05
done

"$slave" --rtu "$slave_end" --baud 19200 --say-writes - >"$work/slave.out" &
slave_pid=$!
for _ in $(seq 200); do
  grep -q READY "$work/slave.out" && break
  kill -0 "$slave_pid" 2>/dev/null || exit 1
  sleep 0.05
done

echo "Demo slave: Modbus RTU at 19200 baud, 8 data bits, no parity, 1 stop bit,"
echo "$map"
echo "In Quorvane tick ModbusRTU, choose 19200 baud and type this port:"
echo "  $line"
# Until Ctrl+C (which ends the script well), or until either of them ends.
wait -n "$socat_pid" "$slave_pid" || true
echo "The demo line ended." >&2
exit 1
