#!/usr/bin/env bash
# wine-gui-test.sh WINDOWS-BUILD-DIR PEERS-DIR [PICTURES-DIR]: runs the
# whole-run GUI test of a Windows build (end_to_end_test) under Wine with
# the real Windows windows, on a private virtual X display, in a fresh
# scratch prefix whose windows open in a virtual desktop (so that Wine
# draws Windows' frames), with the Linux peers of PEERS-DIR (a Linux
# build's tests/support). With PICTURES-DIR the test saves its pictures of
# the windows there (windows-*.png). Then, with the real windows too: the
# windows' texts drawn whole (text_ink_test), the log scrolled while
# entries come (log_view_test), the windows at 125, 150 and 200 % on
# desktops too small for them (screen_fit_test), and the program's icon
# and task-bar entries without the virtual desktop (wine-window-check.sh).
# Ends with the line "Windows GUI test: N passed, M failed" and exits
# non-zero when a step fails.
#   QT_PREFIX        the Windows Qt (its bin/ holds the DLLs)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd); peers=$(cd "$2" && pwd)
pictures=""
if [ -n "${3:-}" ]; then mkdir -p "$3"; pictures=$(cd "$3" && pwd); fi
test_exe=$build/end_to_end_test.exe
[ -f "$test_exe" ] || { echo "Windows GUI test: no $test_exe" >&2; exit 1; }
began=$SECONDS

# A private virtual display ($display), then the Wine setting on it.
source "$root/scripts/private-display.sh"
export DISPLAY=":$display"
export QUORVANE_WINE_DESKTOP=1400x900
source "$root/scripts/wine-setting.sh"

passed=0
failed=0
status=0
# result NAME STATUS LOG: counts a step, shows its output when it failed.
result() {
  if [ "$2" -eq 0 ]; then
    passed=$((passed + 1))
  else
    cat "$3"
    echo "FAILED: $1 (exit status $2)"
    failed=$((failed + 1)); status=1
  fi
}
# wine_restart: ends the prefix's programs; the next one starts Wine anew,
# with the desktop and the DPI the registry holds then.
wine_restart() {
  /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true
  /usr/lib/wine/wineserver -w >/dev/null 2>&1 || true
}
reg_add() { /usr/lib/wine/wine64 reg add "$@" /f >/dev/null 2>&1; }

# The whole run. Wine sees the pictures' folder on its drive Z:.
log=$scratch/end_to_end_test.log
step_status=0
QUORVANE_QT_QPA_PLATFORM=windows QUORVANE_PICTURES=${pictures:+Z:$pictures} timeout 150 \
  /usr/lib/wine/wine64 "$test_exe" >"$log" 2>&1 </dev/null || step_status=$?
result "end_to_end_test" "$step_status" "$log"
[ "$step_status" -eq 0 ] && echo "end_to_end_test passed after $((SECONDS - began)) s${pictures:+, pictures in $pictures}"

# Every character of the windows' texts drawn whole by the program's font
# engine, and every text in its control's room, as on Linux.
log=$scratch/text_ink_test.log
step_status=0
QUORVANE_QT_QPA_PLATFORM=windows timeout 60 /usr/lib/wine/wine64 "$build/text_ink_test.exe" \
  >"$log" 2>&1 </dev/null || step_status=$?
result "text_ink_test" "$step_status" "$log"

# The log scrolled by wheel, scroll bar and keys while entries come, with
# the real windows: the screen shows what a drawing of the whole view
# shows (no line left half drawn).
log=$scratch/log_view_test.log
step_status=0
QUORVANE_QT_QPA_PLATFORM=windows timeout 60 /usr/lib/wine/wine64 "$build/log_view_test.exe" \
  scrolledLooksAsDrawnWhole >"$log" 2>&1 </dev/null || step_status=$?
result "log_view_test scrolledLooksAsDrawnWhole" "$step_status" "$log"

# The windows on desktops too small for them at 120, 144 and 192 DPI (125,
# 150 and 200 %), and with room: frames in the work area, every button
# under the pointer once scrolled to.
for dpi in 120 144 192; do
  for desktop in 1920x1080 1366x768; do
    reg_add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi"
    reg_add 'HKCU\Software\Wine\Explorer\Desktops' /v Quorvane /d "$desktop"
    wine_restart
    log=$scratch/screen_fit_${dpi}_$desktop.log
    step_status=0
    QUORVANE_QT_QPA_PLATFORM=windows timeout 60 /usr/lib/wine/wine64 "$build/screen_fit_test.exe" >"$log" 2>&1 </dev/null || step_status=$?
    result "screen_fit_test at $dpi DPI on $desktop" "$step_status" "$log"
    grep -m1 'QINFO.*screen ' "$log" | sed "s/^.*screen /screen_fit_test at $dpi DPI: screen /" || true
  done
done
reg_add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96

# The program's own windows without the virtual desktop, each an X11
# window of its own, as a Linux desktop's task bar sees them: each carries
# the program's icon, and only the main window has a task-bar entry (the
# start notice belongs to it).
/usr/lib/wine/wine64 reg delete 'HKCU\Software\Wine\Explorer' /v Desktop /f >/dev/null 2>&1
wine_restart
log=$scratch/task_bar.log
step_status=0
"$root/scripts/wine-window-check.sh" "$build/quorvane.exe" >"$log" 2>&1 || step_status=$?
result "icon and task bar" "$step_status" "$log"
[ "$step_status" -eq 0 ] && cat "$log"
wine_restart

echo "Finished in $((SECONDS - began)) s"
echo "Windows GUI test: $passed passed, $failed failed"
exit "$status"
