# wine-session.sh: sourced (with $root set) by the scripts that start the
# Windows program under Wine to see what it does (windows-package.sh,
# check-windows-package.sh). Makes a scratch folder ($work) with a fresh
# Wine prefix in it ($WINEPREFIX, never the user's own) and a private X
# display ($display); Wine and the display end with the script.
. "$root/scripts/private-display.sh"
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" DISPLAY=:$display
# Under set -e a failing command would end the trap before cleanup.
trap '/usr/lib/wine/wineserver -k >/dev/null 2>&1 || true; cleanup' EXIT
"$root/scripts/wine-prefix.sh" "$WINEPREFIX"

# The start notice's title: the program's web address.
notice_title=$(sed -n 's/.*ProjectWebAddress = "\(.*\)";.*/\1/p' "$root/src/mainwindow/ProjectInfo.h")
[ -n "$notice_title" ] || { echo "no web address in src/mainwindow/ProjectInfo.h" >&2; exit 1; }

# wine_notice EXE LOG: starts EXE with Wine noting every module it loads
# in LOG, and waits (at most a minute) until the start notice is on the
# screen; the program is left running. Fails when it ends or the notice
# does not come.
wine_notice() {
  local exe=$1 log=$2 pid
  WINEDEBUG=+loaddll /usr/lib/wine/wine64 "$exe" </dev/null >"$log" 2>&1 &
  pid=$!
  for _ in $(seq 300); do
    if xdotool search --onlyvisible --name "$notice_title" >/dev/null 2>&1; then
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || { echo "the program ended"; return 1; }
    sleep 0.2
  done
  echo "no window named $notice_title within a minute"
  return 1
}

# wine_stop: ends every program of the prefix and waits until Wine is gone.
wine_stop() {
  /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true
  /usr/lib/wine/wineserver -w >/dev/null 2>&1 || true
}

# wine_loaded LOG: the modules a wine_notice run loaded, as Linux paths.
wine_loaded() {
  sed -n 's/.*Loaded L"\([^"]*\)".*/\1/p' "$1" | sed -e 's/\\\\/\//g' -e 's/\\/\//g' |
    sed -e 's|^/*??/||' -e 's|^[Zz]:/|/|' -e "s|^[Cc]:/|$WINEPREFIX/drive_c/|" | sort -u
}
