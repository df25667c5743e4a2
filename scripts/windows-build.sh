#!/usr/bin/env bash
# windows-build.sh DIR LINUX-BUILD [cmake options...]: configures (once) and
# builds Quorvane and its tests for Windows x64 into DIR, with the Qt that
# scripts/windows-qt.sh made and the libmodbus scripts/windows-libmodbus.sh
# makes (in seconds, when it is not in its cache). Tests run under Wine
# against the Linux peers of LINUX-BUILD (its tests/support). Prints
# nothing but errors.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1; linux=$(cd "$2" && pwd); shift 2
QUORVANE_QT_PREFIX=$("$root/scripts/windows-qt.sh" | tail -1)
QUORVANE_LIBMODBUS_PREFIX=$("$root/scripts/windows-libmodbus.sh" | tail -1)
export QUORVANE_QT_PREFIX QUORVANE_LIBMODBUS_PREFIX
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$dir" -G Ninja "${launcher[@]}" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/windows.cmake" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DCMAKE_CROSSCOMPILING_EMULATOR=/usr/lib/wine/wine64 \
  -DQUORVANE_LINUX_PEERS="$linux/tests/support" "$@" >/dev/null
log=$dir/windows-build.log
if ! cmake --build "$dir" -j "$(nproc)" > "$log" 2>&1; then
  grep -vE '^\[[0-9]+/[0-9]+\] ' "$log" | head -60 >&2
  exit 1
fi
