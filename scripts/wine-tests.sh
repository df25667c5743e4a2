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

scratch=$(mktemp -d /tmp/quorvane-wine-XXXXXX)
peer_log=$scratch/peer_host.log
cleanup() {
  [ -n "${peer_pid:-}" ] && kill -- -"$peer_pid" 2>/dev/null || true
  WINEPREFIX=$scratch/prefix /usr/lib/wine/wineserver -k 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

"$root/scripts/wine-prefix.sh" "$scratch/prefix"
export WINEPREFIX=$scratch/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# COM10 to COM60 lead to links in a folder of their own, which tests point
# at their serial lines while they run: Wine takes note of its COM ports
# only when it starts, so the ports must be there first.
export QUORVANE_COM_POOL=$scratch/com
mkdir -p "$QUORVANE_COM_POOL"
for n in $(seq 10 60); do ln -sfn "$QUORVANE_COM_POOL/com$n" "$WINEPREFIX/dosdevices/com$n"; done
# The DLLs of the MinGW runtime and of Qt, found by path as Windows would
# find them next to the program.
winpath="Z:/usr/lib/gcc/x86_64-w64-mingw32/12-posix;Z:/usr/x86_64-w64-mingw32/lib"
[ -n "${QT_PREFIX:-}" ] && winpath="$winpath;Z:${QT_PREFIX}/bin"
export WINEPATH=$winpath
# One wineserver for every test of the run, and Wine's own background
# programs started now, with nothing for output: started by the first
# test, they would hold its output open and ctest would wait for them.
/usr/lib/wine/wineserver -p >/dev/null 2>&1
/usr/lib/wine/wine64 cmd /c exit </dev/null >/dev/null 2>&1

# The peers' host, in a process group of its own so that everything it
# started goes with it.
setsid "$peers/peer_host" > "$peer_log" 2>&1 &
peer_pid=$!
for _ in $(seq 200); do grep -q '^PEER_HOST ' "$peer_log" && break; sleep 0.05; done
QUORVANE_PEER_HOST=$(sed -n 's/^PEER_HOST //p' "$peer_log")
[ -n "$QUORVANE_PEER_HOST" ] || { echo "peer_host did not start" >&2; exit 1; }
export QUORVANE_PEER_HOST

cd "$build"
if [ -n "${WINE_RUN:-}" ]; then
  # shellcheck disable=SC2086  # the program and its arguments, split
  /usr/lib/wine/wine64 $WINE_RUN
else
  ctest --output-on-failure "$@"
fi
