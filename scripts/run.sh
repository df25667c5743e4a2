#!/usr/bin/env bash
# Installs what is missing, builds Quorvane and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" build -DBUILD_TESTING=OFF -DQUORVANE_BENCH=OFF
exec "$root/build/src/shell/quorvane" "$@"
