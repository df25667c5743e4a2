#!/usr/bin/env bash
# Cross-builds Qt (Core, Gui, Widgets, Test) for Windows x64 from Debian's
# own qt6-base source package, once per machine, into a cache folder
# outside the clone. The build is reused while the Qt version and the
# configure options below are unchanged, and made anew otherwise.
#   scripts/windows-qt.sh          prints the Qt prefix on its last line
# QUORVANE_CACHE overrides the cache folder (default ~/.cache/quorvane).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cache=${QUORVANE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quorvane}
version=$(dpkg-query -W -f='${Version}' qt6-base-dev)   # e.g. 6.4.2+dfsg-10
upstream=${version%%+*}
prefix=$cache/qt-$upstream-mingw64
# The toolchain file Qt is configured with is kept in the cache beside it,
# so that a clone anywhere on the machine finds the same key.
toolchain=$cache/mingw-w64-x86_64.cmake

# Only what the program and its tests load: no OpenGL, D-Bus, ICU, SQL,
# network or printing. Debian's source has no bundled tablet header
# (tabletevent) and turns androiddeployqt on for cross builds; -qt-zlib
# keeps Qt off Wine's MinGW zlib1.dll. Direct2D stays on: without it the
# windows plugin does not link.
options=(
  -release -shared -prefix "$prefix" -qt-host-path /usr
  -nomake examples -nomake tests
  -no-opengl -no-dbus -no-icu -no-zstd -no-openssl -no-glib
  -no-feature-sql -no-feature-network -no-feature-printsupport
  -no-feature-tabletevent -no-feature-androiddeployqt -no-feature-vulkan
  -qt-zlib -qt-libpng -qt-libjpeg -qt-pcre -qt-harfbuzz -qt-freetype
  -qt-doubleconversion
)
cmake_options=(
  -DCMAKE_TOOLCHAIN_FILE="$toolchain"
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
)
key=$( { echo "$version"; printf '%s\n' "${options[@]}" "${cmake_options[@]}"; cat "$root/cmake/mingw-w64-x86_64.cmake"; } | sha256sum | cut -c1-16)

# One build at a time: a second run waits for the first and then finds
# its result.
mkdir -p "$cache"
exec 9>"$cache/.qt-lock"
if ! flock -n 9; then
  echo "Qt for Windows: waiting for the build another run makes" >&2
  flock 9
fi

if [ -f "$prefix/.quorvane-key" ] && [ "$(cat "$prefix/.quorvane-key")" = "$key" ]; then
  echo "Qt for Windows: cached in $prefix" >&2
  echo "$prefix"
  exit 0
fi

echo "Qt for Windows: building $upstream into $prefix (about 45 minutes on two cores)" >&2
start=$(date +%s)
work=$cache/work-qt-$upstream
rm -rf "$work" "$prefix"
mkdir -p "$work"
cp "$root/cmake/mingw-w64-x86_64.cmake" "$toolchain"
(
  cd "$work"
  # The source of the installed version; else the archive's newest of the
  # same Qt release (a Debian revision fixes no more than a few bugs).
  apt-get source --download-only qt6-base="$version" >/dev/null 2>&1 \
    || apt-get source --download-only qt6-base >/dev/null 2>&1 \
    || { echo "apt-get source qt6-base failed: are deb-src lines configured?" >&2; exit 1; }
  ls qt6-base_"$upstream"+*.dsc >/dev/null \
    || { echo "the archive's qt6-base source is not Qt $upstream" >&2; exit 1; }
  dpkg-source -x qt6-base_*.dsc src >/dev/null
  mkdir build
  cd build
  ../src/configure "${options[@]}" -- "${cmake_options[@]}" > configure.log 2>&1 \
    || { tail -40 configure.log >&2; exit 1; }
  cmake --build . --parallel "$(nproc)" > build.log 2>&1 || { grep -m20 -B2 -A8 'error' build.log >&2; exit 1; }
  cmake --install . > install.log 2>&1 || { tail -20 install.log >&2; exit 1; }
)
echo "$key" > "$prefix/.quorvane-key"
rm -rf "$work"
echo "Qt for Windows: built in $(( ($(date +%s) - start) / 60 )) min" >&2
echo "$prefix"
