#!/usr/bin/env bash
# Installs what is missing, then builds and runs the whole test suite:
# the plain build (gcc, Debian's release flags), the Debian package made
# from it and its checks, the ASan+UBSan build (clang), the TSan build of
# the poller and hand-over tests (label "tsan"), every fuzz target for
# half a minute (FUZZ_SECONDS), and the Windows build with its tests under
# Wine and its packages (scripts/windows.sh). Qt for Windows is built once
# per machine; a whole run builds it (when it is not in its cache) and
# then the Windows build beside the Linux stages, at a lower priority,
# from the start.
#   scripts/test.sh                         everything
#   scripts/test.sh plain                   only the plain build
#   scripts/test.sh package|asan|tsan|fuzz|windows  only that part
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
what=${1:-all}
export QT_QPA_PLATFORM=offscreen
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$root/tests/support/lsan.supp:print_suppressions=0
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
jobs=$(nproc)

status=0
passed=0
failed=0
began=$SECONDS
mark=$SECONDS
took() {  # took STAGE: prints the time since the last stage ended
  echo "--- $1: $((SECONDS - mark)) s"
  mark=$SECONDS
}

# Everything the run needs, in one call of apt.
if [ "$what" = all ] || [ "$what" = windows ]; then
  "$root/scripts/install-deps.sh" windows
else
  "$root/scripts/install-deps.sh"
fi
took "packages"

run() {  # run NAME BUILD-DIR CTEST-ARGS...
  local name=$1 dir=$2 log; shift 2
  log=$(mktemp)
  echo "=== $name"
  if ! (cd "$root/$dir" && ctest --output-on-failure -j "$jobs" "$@") 2>&1 | tee "$log"; then status=1; fi
  # "100% tests passed, 0 tests failed out of 26"
  local line total bad
  line=$(grep -E 'tests failed out of [0-9]+' "$log" | tail -1 || true)
  if [ -n "$line" ]; then
    total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
    bad=$(sed -E 's/.* ([0-9]+) tests failed.*/\1/' <<<"$line")
    passed=$((passed + total - bad))
    failed=$((failed + bad))
  else
    status=1
  fi
  rm -f "$log"
}

again=""
tally() {  # tally NAME LOG: adds "NAME: N passed, M failed[; passed when run again: ...]" from LOG
  local line
  line=$(grep -E "^$1: [0-9]+ passed, [0-9]+ failed(;.*)?\$" "$2" | tail -1 || true)
  if [ -n "$line" ]; then
    passed=$((passed + $(sed -E 's/^[^:]+: ([0-9]+) passed.*/\1/' <<<"$line")))
    failed=$((failed + $(sed -E 's/^[^:]+: [0-9]+ passed, ([0-9]+) failed.*/\1/' <<<"$line")))
    if [[ $line == *"passed when run again: "* ]]; then
      again="$again${again:+ }${line##*passed when run again: }"
    fi
  else
    status=1
  fi
}

# Qt for Windows takes longest of all (when it is not in its cache), and
# the Windows build comes after it: both run beside the Linux stages,
# which go first, at a lower priority, so that they take the processor
# time the Linux stages leave (their tests wait on peers and time-outs
# much of the time). The Windows stage finds its build made, or waits for
# it.
win_pid=""
if [ "$what" = all ]; then
  win_log=$(mktemp)
  mkdir -p "$root/build"
  ( export CCACHE_BASEDIR=$root
    nice -n 10 "$root/scripts/windows-qt.sh" &&
      nice -n 10 "$root/scripts/windows-build.sh" "$root/build-win" "$root/build" ) >"$win_log" 2>&1 &
  win_pid=$!
fi

# The plain build is the release build: Debian's flags with all hardening,
# the tests run on it, and the package is made from it.
mapfile -t release < <("$root/scripts/release-flags.sh")
if [ "$what" = all ] || [ "$what" = plain ]; then
  "$root/scripts/build.sh" build "${release[@]}"
  run "tests (plain build)" build
  took "plain build and tests"
fi
if [ "$what" = all ] || [ "$what" = package ]; then
  echo "=== Debian package"
  debs=$(mktemp -d)
  log=$(mktemp)
  "$root/scripts/build.sh" build "${release[@]}" >/dev/null
  if ! { "$root/scripts/package.sh" "$debs" "$root/build" && "$root/scripts/check-package.sh" "$debs"/quorvane_*.deb; } 2>&1 | tee "$log"; then
    status=1
  fi
  # "Package: 9 passed, 0 failed"; none when the package was not built.
  tally Package "$log"
  rm -rf "$debs" "$log"
  took "Debian package"
fi
if [ "$what" = all ] || [ "$what" = asan ]; then
  # Built with clang, so that every target also stays warning-free there
  # (the plain and TSan builds use gcc).
  CC=clang CXX=clang++ "$root/scripts/build.sh" build-asan -DQUORVANE_SANITIZE=address -DQUORVANE_BENCH=ON -DCMAKE_BUILD_TYPE=Debug
  run "tests (ASan+UBSan)" build-asan
  took "ASan+UBSan build and tests"
fi
if [ "$what" = all ] || [ "$what" = tsan ]; then
  # Only the tests it runs, and the peers they start.
  BUILD_TARGETS=tsan_tests "$root/scripts/build.sh" build-tsan -DQUORVANE_SANITIZE=thread -DQUORVANE_GUI=OFF \
    -DQUORVANE_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
  run "poller and hand-over tests (TSan)" build-tsan -L tsan
  took "TSan build and tests"
fi
if [ "$what" = all ] || [ "$what" = fuzz ]; then
  echo "=== fuzz targets"
  if ! "$root/scripts/fuzz.sh" "${FUZZ_SECONDS:-30}"; then status=1; fi
  took "fuzz targets"
fi
if [ "$what" = all ] || [ "$what" = windows ]; then
  if [ -n "$win_pid" ]; then
    # A build that failed here fails again, with its errors, in the
    # Windows stage.
    echo "=== Qt for Windows and the Windows build (beside the Linux stages)"
    wait "$win_pid" || true
    cat "$win_log"
    rm -f "$win_log"
    took "waiting for Qt for Windows and the Windows build"
  fi
  log=$(mktemp)
  if ! "$root/scripts/windows.sh" 2>&1 | tee "$log"; then status=1; fi
  # "Windows: 52 passed, 0 failed"
  tally Windows "$log"
  rm -f "$log"
  took "Windows"
fi
if [ "$what" != fuzz ]; then
  echo "Whole run: $(( (SECONDS - began) / 60 )) min"
  echo "Tests: $passed passed, $failed failed${again:+; passed under Wine when run again: $again}"
fi
exit $status
