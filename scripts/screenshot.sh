#!/usr/bin/env bash
# screenshot.sh [OUT.png] [BUILD-DIR]: starts Quorvane on a private virtual
# X display and saves what the screen shows once the windows are up (the
# start notice over the disabled main window).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/quorvane-start.png}
build=${2:-$root/build}
program=$build/src/shell/quorvane
[ -x "$program" ] || { echo "no $program: build it first (scripts/build.sh ${build##*/})" >&2; exit 1; }

work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A display number nobody uses; Xvfb writes its screen to a file in $work.
display=99
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do
  display=$((display + 1))
done
Xvfb ":$display" -screen 0 1600x1000x24 -fbdir "$work" -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -e "/tmp/.X11-unix/X$display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; exit 1; }
  sleep 0.1
done

DISPLAY=":$display" QT_QPA_PLATFORM=xcb "$program" >"$work/app.log" 2>&1 &
app_pid=$!

# The screen is ready when it has stopped changing for a while after
# something was drawn on it.
python3 - "$work/Xvfb_screen0" "$out" "$app_pid" <<'PY'
import os, struct, sys, time, zlib

frame_file, out, app_pid = sys.argv[1], sys.argv[2], int(sys.argv[3])

def read_frame():
    with open(frame_file, "rb") as f:
        data = f.read()
    fields = struct.unpack(">25I", data[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    byte_order, bpp, stride, ncolors = fields[7], fields[11], fields[12], fields[19]
    start = header_size + 12 * ncolors
    if bpp != 32:
        sys.exit("unexpected %d bits per pixel" % bpp)
    return width, height, stride, byte_order, data[start:start + stride * height]

def alive():
    try:
        os.kill(app_pid, 0)
        return True
    except OSError:
        return False

deadline = time.time() + 30
previous, steady = None, 0
while time.time() < deadline and alive():
    frame = read_frame()
    pixels = frame[4]
    drawn = len(set(pixels[i:i + 4] for i in range(0, len(pixels), 4096))) > 8
    steady = steady + 1 if drawn and pixels == previous else 0
    previous = pixels
    if steady >= 5:
        break
    time.sleep(0.2)
else:
    sys.exit("the program did not come up (see its output)")

width, height, stride, byte_order, pixels = frame
rows = bytearray()
for y in range(height):
    line = pixels[y * stride:y * stride + width * 4]
    rows.append(0)
    if byte_order == 0:        # LSBFirst: B G R x
        rgb = bytearray(width * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = line[2::4], line[1::4], line[0::4]
    else:                      # MSBFirst: x R G B
        rgb = bytearray(width * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = line[1::4], line[2::4], line[3::4]
    rows += rgb

def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

with open(out, "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n")
    f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
    f.write(chunk(b"IDAT", zlib.compress(bytes(rows), 6)))
    f.write(chunk(b"IEND", b""))
print(out)
PY
