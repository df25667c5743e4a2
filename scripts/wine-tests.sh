#!/usr/bin/env bash
# wine-tests.sh WINDOWS-BUILD-DIR PEERS-DIR [CTEST-ARGS...]: runs the tests
# of a Windows build under Wine, in a fresh scratch prefix, with the Linux
# peers of PEERS-DIR (a Linux build's tests/support) started for them by
# peer_host.
#   QT_PREFIX        the Windows Qt (its bin/ holds the DLLs)
#   WINE_RUN         a program of the build and its arguments to run in
#                    that setting instead of the tests (e.g. a benchmark)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd); peers=$(cd "$2" && pwd); shift 2

source "$root/scripts/wine-setting.sh"

cd "$build"
if [ -n "${WINE_RUN:-}" ]; then
  # shellcheck disable=SC2086  # the program and its arguments, split
  /usr/lib/wine/wine64 $WINE_RUN
else
  # Wine's timing is not Windows': a test that fails is run once more (its
  # first failure stays in the output), so that a slow moment of Wine's
  # server does not fail the run; but it is named on the last line, so
  # that a flake stays in sight.
  status=0
  rm -f Testing/Temporary/LastTestsFailed.log
  ctest --output-on-failure "$@" || status=$?
  total=$(ctest -N "$@" | sed -n 's/^Total Tests: //p')
  first=$(cut -d: -f2 Testing/Temporary/LastTestsFailed.log 2>/dev/null | sort || true)
  again=""
  if [ -n "$first" ]; then
    echo "=== run once more: $(echo $first)"
    status=0
    ctest --output-on-failure --rerun-failed || status=$?
    still=$(cut -d: -f2 Testing/Temporary/LastTestsFailed.log 2>/dev/null | sort || true)
    [ "$status" -eq 0 ] && still=""
    again=$(comm -23 <(echo "$first") <(echo "$still") | tr '\n' ' ' | sed 's/ $//')
  else
    still=""
  fi
  failed=$(echo "$still" | grep -c . || true)
  line="Tests under Wine: $((total - failed)) passed, $failed failed"
  [ -n "$again" ] && line="$line; passed when run again: $again"
  echo "$line"
  exit "$status"
fi
