#!/usr/bin/env bash
# windows.sh [OUT-DIR]: Quorvane for Windows x64, made on this Debian
# machine and tested under Wine. Installs what is missing, then, printing
# each stage's time:
#   1. Qt for Windows, cross-built once per machine into a cache folder
#      (scripts/windows-qt.sh; about 35 minutes the first time), and
#      libmodbus for Windows beside it (scripts/windows-libmodbus.sh;
#      seconds)
#   2. the Linux test peers the Windows tests talk to (build/)
#   3. Quorvane and its tests for Windows (build-win/)
#   4. the tests under Wine, against the Linux peers
#   5. the GUI test under Wine on a private display
#   6. the portable zip and the installer into OUT-DIR (default dist/),
#      and their check under Wine
#   7. tcp_bench under Wine beside the Linux one, each against libmodbus's
#      client of its system (figures only)
# The last line reads "Windows: N passed, M failed", followed by the tests
# that passed only when run again under Wine, if any.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/dist}
mkdir -p "$out"
out=$(cd "$out" && pwd)
export CCACHE_BASEDIR=$root

"$root/scripts/install-deps.sh" windows

passed=0
failed=0
again=""
status=0
stage_start=$(date +%s)
stage() {  # stage NAME: ends the stage that ran and names the next
  local now
  now=$(date +%s)
  [ -n "${stage_name:-}" ] && echo "--- $stage_name: $((now - stage_start)) s"
  stage_name=$1
  stage_start=$now
  [ -n "$stage_name" ] && echo "=== Windows: $stage_name"
  return 0
}
count() {  # count LOG: adds up the result lines a step printed
  # Its own line ("Tests under Wine: N passed, M failed[; passed when run
  # again: ...]"), else ctest's.
  local line total bad
  line=$(grep -E '^[A-Za-z ]+: [0-9]+ passed, [0-9]+ failed(;.*)?$' "$1" | tail -1 || true)
  if [ -n "$line" ]; then
    passed=$((passed + $(sed -E 's/^[^:]+: ([0-9]+) passed.*/\1/' <<<"$line")))
    failed=$((failed + $(sed -E 's/^[^:]+: [0-9]+ passed, ([0-9]+) failed.*/\1/' <<<"$line")))
    if [[ $line == *"passed when run again: "* ]]; then
      again="$again${again:+ }${line##*passed when run again: }"
    fi
    return
  fi
  line=$(grep -E 'tests failed out of [0-9]+' "$1" | tail -1 || true)
  if [ -n "$line" ]; then
    total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
    bad=$(sed -E 's/.* ([0-9]+) tests failed.*/\1/' <<<"$line")
    passed=$((passed + total - bad)); failed=$((failed + bad))
  else
    failed=$((failed + 1)); status=1
  fi
}
step() {  # step COMMAND...: runs a step, shows and counts what it printed
  local log
  log=$(mktemp)
  if ! "$@" 2>&1 | tee "$log"; then status=1; fi
  count "$log"
  rm -f "$log"
}

stage "Qt cross build"
QT_PREFIX=$("$root/scripts/windows-qt.sh" | tail -1)
export QT_PREFIX

stage "libmodbus cross build"
QUORVANE_LIBMODBUS_PREFIX=$("$root/scripts/windows-libmodbus.sh" | tail -1)
export QUORVANE_LIBMODBUS_PREFIX

stage "Linux test peers"
mapfile -t release < <("$root/scripts/release-flags.sh")
launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$root/build" -G Ninja "${launcher[@]}" "${release[@]}" >/dev/null
cmake --build "$root/build" -j "$(nproc)" --target peer_host modbus_test_slave fault_slave timing_relay slave_reader tcp_bench >/dev/null

stage "Windows build"
"$root/scripts/windows-build.sh" "$root/build-win" "$root/build"

stage "tests under Wine"
# Two tests per processor: under Wine a test waits much of its time (on
# Wine's server, its peers and its time-outs), and one per processor left
# them idle two thirds of the run.
step "$root/scripts/wine-tests.sh" "$root/build-win" "$root/build/tests/support" -j "$((2 * $(nproc)))"

if [ -x "$root/scripts/wine-gui-test.sh" ]; then
  stage "GUI test under Wine"
  step "$root/scripts/wine-gui-test.sh" "$root/build-win" "$root/build/tests/support"
fi

if [ -x "$root/scripts/windows-package.sh" ]; then
  stage "zip and installer"
  if "$root/scripts/windows-package.sh" "$root/build-win" "$out"; then
    step "$root/scripts/check-windows-package.sh" "$out"
  else
    status=1; failed=$((failed + 1))
  fi
fi

stage "tcp_bench (figures)"
echo "Linux:"
"$root/build/bench/tcp_bench" 2000 || true
echo "Windows under Wine:"
# Fewer reads than on Linux: under Wine a read takes 0.3 to 4 ms, varying
# from run to run.
WINE_RUN="$root/build-win/tcp_bench.exe 500" \
  "$root/scripts/wine-tests.sh" "$root/build-win" "$root/build/tests/support" || true

stage ""
if [ -n "$again" ]; then
  echo "Windows: $passed passed, $failed failed; passed when run again: $again"
else
  echo "Windows: $passed passed, $failed failed"
fi
exit $status
