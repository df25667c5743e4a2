#!/usr/bin/env bash
# check-package.sh DEB: checks a package made by scripts/package.sh.
#  - lintian finds no error and no warning (overrides, each with its reason,
#    in packaging/lintian-overrides);
#  - the menu entry and the AppStream metadata validate, and the icon they
#    name is there in every size;
#  - the control fields, the changelog and the metadata agree on the version,
#    and the dependencies name the Qt libraries, libmodbus and the Wine
#    fonts;
#  - the package's files, unpacked with dpkg -x into a scratch folder, start
#    with nothing from the build tree: on the offscreen platform the program
#    comes up and stays up, and on the minimal platform, which saves every
#    window it draws as a picture, the start notice appears; the demo slave
#    (with its manual page) serves on a port the system picks, answers a
#    read and prints a write in words.
# Ends with "Package: N passed, N failed".
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
deb=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
id=example.quorvane.Quorvane
# The start notice's picture on the minimal platform. Its screen is 240 x
# 320, narrower than any window: each is fitted to it and its controls
# scroll. The notice (698 x 286) keeps its height, the main window takes
# the whole screen.
notice_size="240 x 286"

scratch=$(mktemp -d)
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; fi
  rm -rf "$scratch"
}
trap cleanup EXIT

. "$root/scripts/check-lines.sh"
. "$root/scripts/demo-exchange.sh"

lint() {
  # Root gets a note that it is not recommended; the tags are what count.
  lintian --fail-on error,warning --display-info "$deb"
}

files="$scratch/files"
dpkg -x "$deb" "$files"

icons_present() {
  local size
  for size in scalable 16x16 24x24 32x32 48x48 64x64 128x128 256x256; do
    ls "$files/usr/share/icons/hicolor/$size/apps/$id".* >/dev/null || return 1
  done
  grep -qx "Icon=$id" "$files/usr/share/applications/$id.desktop"
}

versions_agree() {
  local control changelog metainfo
  control=$(dpkg-deb -f "$deb" Version)
  changelog=$(zcat "$files/usr/share/doc/quorvane/changelog.gz" | dpkg-parsechangelog -l - -S Version)
  metainfo=$(grep -o '<release version="[^"]*"' "$files/usr/share/metainfo/$id.metainfo.xml" | head -1 | cut -d'"' -f2)
  echo "control $control, changelog $changelog, metainfo $metainfo"
  [ "$control" = "$changelog" ] && [ "$control" = "$metainfo" ]
}

depends_on_qt_modbus_and_fonts() {
  local depends
  depends=$(dpkg-deb -f "$deb" Depends)
  echo "Depends: $depends"
  for p in libqt6core6 libqt6gui6 libqt6widgets6 libmodbus5 fonts-wine; do
    grep -qE "(^|, )$p( |,|$)" <<<"$depends" || return 1
  done
}

no_search_path() {
  ! readelf -dW "$files/usr/bin/quorvane" "$files/usr/bin/quorvane-demo-slave" | grep -E 'RPATH|RUNPATH'
}

# Starts the unpacked program with a bare environment in a folder of its
# own, away from the repository and its build trees.
start() {  # start PLATFORM [VAR=VALUE...]
  local platform=$1; shift
  mkdir -p "$scratch/home" "$scratch/run" "$scratch/cwd-$platform"
  chmod 700 "$scratch/run"
  (cd "$scratch/cwd-$platform" &&
    exec env -i PATH=/usr/bin:/bin HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/run" \
      QT_QPA_PLATFORM="$platform" "$@" "$files/usr/bin/quorvane") \
    >"$scratch/$platform.log" 2>&1 &
  pid=$!
}

stop() {
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  pid=""
}

# Nothing of the repository (sources, build trees) among its mapped files.
maps_clear_of_repository() {
  ! grep -F "$root/" "/proc/$pid/maps"
}

starts_offscreen() {
  start offscreen
  # Up for three seconds, with its windows made and its event loop running.
  sleep 3
  kill -0 "$pid" || { cat "$scratch/offscreen.log"; return 1; }
  maps_clear_of_repository || return 1
  stop
  cat "$scratch/offscreen.log"
}

shows_start_notice() {
  start minimal QT_DEBUG_BACKINGSTORE=1
  local picture
  for _ in $(seq 300); do
    for picture in "$scratch"/cwd-minimal/output*.png; do
      [ -e "$picture" ] || continue
      if file "$picture" | grep -q "$notice_size"; then
        maps_clear_of_repository || return 1
        stop
        echo "start notice: $(basename "$picture"), $notice_size"
        return 0
      fi
    done
    kill -0 "$pid" || break
    sleep 0.1
  done
  stop
  cat "$scratch/minimal.log"
  return 1
}

demo_slave_answers() {
  [ -f "$files/usr/share/man/man1/quorvane-demo-slave.1.gz" ] || { echo "no manual page"; return 1; }
  local port status
  (cd "$scratch" && exec env -i PATH=/usr/bin:/bin HOME="$scratch/home" "$files/usr/bin/quorvane-demo-slave" 0) \
    >"$scratch/demo.log" 2>&1 &
  pid=$!
  port=$(demo_port "$scratch/demo.log") || { stop; return 1; }
  echo "serving on 127.0.0.1:$port"
  demo_exchange "$port" "$scratch/demo.log"
  status=$?
  maps_clear_of_repository || status=1
  stop
  return $status
}

check "lintian: no errors or warnings" lint
check "desktop-file-validate" desktop-file-validate "$files/usr/share/applications/$id.desktop"
check "appstreamcli validate" appstreamcli validate --no-net "$files/usr/share/metainfo/$id.metainfo.xml"
check "icon in every size, named by the menu entry" icons_present
check "one version in control, changelog and metadata" versions_agree
check "depends on the Qt 6 libraries, libmodbus and fonts-wine" depends_on_qt_modbus_and_fonts
check "programs have no library search path" no_search_path
check "starts offscreen from the unpacked files" starts_offscreen
check "start notice appears" shows_start_notice
check "demo slave: answers a read and prints a write in words" demo_slave_answers

echo "Package: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
