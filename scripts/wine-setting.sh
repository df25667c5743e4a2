# wine-setting.sh: sourced by the scripts that run Windows programs of a
# build under Wine (wine-tests.sh, wine-gui-test.sh), with $root (the
# clone) and $peers (a Linux build's tests/support) set. Makes a scratch
# folder ($scratch) with a fresh Wine prefix, the COM ports the tests map
# their serial lines to, and the peers' host (peer_host), which starts the
# Linux peers for the Windows tests and maps their lines to the COM ports,
# for a client that shows the secret QUORVANE_PEER_TOKEN; all of it goes
# when the script ends, before a cleanup the script had set up already
# (e.g. private-display.sh).
#   QT_PREFIX             the Windows Qt (its bin/ holds the DLLs)
#   QUORVANE_LIBMODBUS_PREFIX  the Windows libmodbus (its bin/ holds the DLL)
#   QUORVANE_WINE_DESKTOP a size (e.g. 1400x900): every window of the prefix
#                         opens in a virtual desktop of that size, drawn
#                         with Windows' frames even without a window manager
scratch=$(mktemp -d /tmp/quorvane-wine-XXXXXX)
peer_log=$scratch/peer_host.log
earlier_cleanup=$(declare -F cleanup >/dev/null && echo cleanup || true)
wine_cleanup() {
  [ -n "${peer_pid:-}" ] && kill -- -"$peer_pid" 2>/dev/null || true
  WINEPREFIX=$scratch/prefix /usr/lib/wine/wineserver -k 2>/dev/null || true
  rm -rf "$scratch"
  $earlier_cleanup
}
trap wine_cleanup EXIT

"$root/scripts/wine-prefix.sh" "$scratch/prefix"
export WINEPREFIX=$scratch/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
if [ -n "${QUORVANE_WINE_DESKTOP:-}" ]; then
  /usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Quorvane /f >/dev/null 2>&1
  /usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Quorvane \
    /d "$QUORVANE_WINE_DESKTOP" /f >/dev/null 2>&1
  # The desktop opens with the next program, in its new size.
  /usr/lib/wine/wineserver -w
fi
# COM10 to COM60 lead to links in a folder of their own, which tests point
# at their serial lines while they run: Wine takes note of its COM ports
# only when it starts, so the ports must be there first.
export QUORVANE_COM_POOL=$scratch/com
mkdir -p "$QUORVANE_COM_POOL"
for n in $(seq 10 60); do ln -sfn "$QUORVANE_COM_POOL/com$n" "$WINEPREFIX/dosdevices/com$n"; done
# The DLLs of the MinGW runtime and of Qt, found by path as Windows would
# find them next to the program: the runtime's in the folders the
# compiler links from (libstdc++, libgcc, winpthreads), as it names them.
winpath=""
while IFS= read -r d; do
  [ -d "$d" ] && winpath="$winpath${winpath:+;}Z:$(realpath -s "$d")"
done < <(x86_64-w64-mingw32-g++-posix -print-search-dirs | sed -n 's/^libraries: =//p' | tr ':' '\n')
[ -n "${QT_PREFIX:-}" ] && winpath="$winpath;Z:${QT_PREFIX}/bin"
[ -n "${QUORVANE_LIBMODBUS_PREFIX:-}" ] && winpath="$winpath;Z:${QUORVANE_LIBMODBUS_PREFIX}/bin"
export WINEPATH=$winpath
# The tests that run on Qt's offscreen platform find their fonts in a
# folder of files (as on Linux), not in Windows' font list: the DejaVu
# faces the Linux tests use, beside the program's own Tahoma.
export QUORVANE_QT_QPA_FONTDIR=Z:/usr/share/fonts/truetype/dejavu
# One wineserver for every program of the run, and Wine's own background
# programs started now, with nothing for output: started by the first
# test, they would hold its output open and ctest would wait for them.
/usr/lib/wine/wineserver -p >/dev/null 2>&1
/usr/lib/wine/wine64 cmd /c exit </dev/null >/dev/null 2>&1
# The desktop's program (explorer.exe /desktop) too, which the first
# program that asks for the desktop window starts otherwise: it held that
# test's output open for as long as it ran, minutes or past the test's
# time-out, so that ctest waited for a test that had ended.
/usr/lib/wine/wine64 rundll32.exe user32.dll,GetDesktopWindow </dev/null >/dev/null 2>&1

# The peers' host, in a process group of its own so that everything it
# started goes with it. Any local user can reach its port: it serves only
# a client that shows this secret, which the Windows tests find in their
# environment (Wine hands them ours), as the host does.
QUORVANE_PEER_TOKEN=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
export QUORVANE_PEER_TOKEN
setsid "$peers/peer_host" > "$peer_log" 2>&1 &
peer_pid=$!
for _ in $(seq 200); do grep -q '^PEER_HOST ' "$peer_log" && break; sleep 0.05; done
QUORVANE_PEER_HOST=$(sed -n 's/^PEER_HOST //p' "$peer_log")
[ -n "$QUORVANE_PEER_HOST" ] || { echo "peer_host did not start" >&2; exit 1; }
export QUORVANE_PEER_HOST
