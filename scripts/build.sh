#!/usr/bin/env bash
# build.sh DIR [cmake options...]: configures (once) and builds into DIR:
# everything, or the targets BUILD_TARGETS names (separated by blanks).
# Uses ccache when it is installed (it is not needed).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1; shift
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$root/$dir" -G Ninja "${launcher[@]}" "$@" >/dev/null
targets=()
for target in ${BUILD_TARGETS:-}; do targets+=(--target "$target"); done
cmake --build "$root/$dir" -j "$(nproc)" "${targets[@]}"
