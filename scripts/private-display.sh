# private-display.sh: sourced by the scripts that show the real windows
# (screenshot.sh, check-accessibility.sh). Makes a scratch folder ($work)
# and starts a virtual X display of its own on a number nobody uses
# ($display); both go when the script ends.
work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb takes a display number no other server holds (its lock files say
# which) and writes it once it takes connections: two scripts started
# together never pick the same one.
: >"$work/display"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
display=""
for _ in $(seq 300); do
  display=$(tr -d '[:space:]' <"$work/display")
  [ -n "$display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { echo "Xvfb ended at its start:" >&2; cat "$work/xvfb.log" >&2; exit 1; }
  sleep 0.1
done
[ -n "$display" ] || { echo "Xvfb took no display within 30 s" >&2; exit 1; }
