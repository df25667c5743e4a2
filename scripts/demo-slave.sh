#!/usr/bin/env bash
# Starts a local Modbus TCP demo slave on 127.0.0.1 (default port 1502) so
# Quorvane can be tried without hardware. Ctrl+C stops it.
#   scripts/demo-slave.sh [PORT]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
port=${1:-1502}
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja >/dev/null
cmake --build "$root/build" --target modbus_test_slave
echo "Demo slave: Modbus TCP on 127.0.0.1:$port, slave address 1, 1000 coils, inputs,"
echo "holding registers (1000 + address) and input registers (= address)."
exec "$root/build/tests/support/modbus_test_slave" --tcp "$port" --record -
