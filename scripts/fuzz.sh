#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz and runs each one
# for a given number of seconds (default 60), starting from its seed corpus
# in fuzz/corpus/<target>. New inputs go to a scratch corpus, never into the
# repository. Exits non-zero when any target crashed, hung or leaked; the
# input that did it is kept in build-fuzz/findings/.
#   scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
all=(tcp_answer_fuzz rtu_answer_fuzz rtu_pty_fuzz display_fuzz text_checks_fuzz write_values_fuzz)
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all[@]}")

"$root/scripts/install-deps.sh"
build="$root/build-fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DQUORVANE_FUZZ=ON \
  -DQUORVANE_GUI=OFF -DQUORVANE_BENCH=OFF -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p "$build/findings"
# One target per core at a time.
jobs=${FUZZ_JOBS:-$(nproc)}
run_target() {
  local target=$1 work="$build/corpus/$1" seeds="$root/fuzz/corpus/$1"
  local log="$build/findings/$target.log"
  mkdir -p "$work"
  [ -d "$seeds" ] || seeds=""
  # -timeout: an input that takes more than 10 s is a hang.
  if "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$build/findings/$target-" \
      "$work" $seeds >"$log" 2>&1; then
    echo "=== $target for ${seconds}s: $(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -1)"
  else
    echo "=== $target FAILED; see $log"
    grep -E 'ERROR|check failed|runtime error' "$log" | head -5 || true
    return 1
  fi
}
status=0
pids=()
for target in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 1; done
  run_target "$target" &
  pids+=($!)
done
for pid in "${pids[@]}"; do
  wait "$pid" || status=1
done
exit $status
