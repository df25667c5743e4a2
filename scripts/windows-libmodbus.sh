#!/usr/bin/env bash
# Cross-builds libmodbus for Windows x64 from Debian's own libmodbus
# source package (with Debian's patches), once per machine, into a cache
# folder beside Qt's (scripts/windows-qt.sh). The build is reused while
# the libmodbus version, the compiler and the options below are
# unchanged, and made anew otherwise; it takes seconds.
#   scripts/windows-libmodbus.sh    prints the prefix on its last line
# The prefix holds bin/libmodbus-5.dll, lib/libmodbus.dll.a,
# include/modbus/ and share/doc/libmodbus/copyright (Debian's).
#
# libmodbus is four C files. Its Windows configuration is the one upstream
# ships for Windows builds (src/win32/config.h.win32); the files are
# compiled with MinGW straight into the DLL, as libtool would name it,
# instead of through autotools, which would need autoreconf and a
# configure run for the same four files.
# QUORVANE_CACHE overrides the cache folder (default ~/.cache/quorvane).
set -euo pipefail
source "$(dirname "$0")/cache-folder.sh"
version=$(dpkg-query -W -f='${Version}' libmodbus-dev)   # e.g. 3.1.6-2.1+deb12u1
upstream=${version%%-*}
prefix=$cache/libmodbus-$upstream-mingw64
cc=x86_64-w64-mingw32-gcc-posix
cflags=(-O2 -Wall -DHAVE_CONFIG_H -DDLLBUILD)
ldflags=(-shared -Wl,--out-implib,libmodbus.dll.a -lws2_32)
sources=(modbus.c modbus-data.c modbus-rtu.c modbus-tcp.c)
# The key: the source's version, the compiler, the options and this
# recipe.
compiler=$($cc --version | head -1)
key=$( { echo "$version"; echo "$compiler"; printf '%s\n' "${cflags[@]}" "${ldflags[@]}" "${sources[@]}"; } | sha256sum | cut -c1-16)

cache_lock libmodbus

if [ -f "$prefix/.quorvane-key" ] && [ "$(cat "$prefix/.quorvane-key")" = "$key" ]; then
  echo "libmodbus for Windows: cached in $prefix" >&2
  echo "$prefix"
  exit 0
fi

echo "libmodbus for Windows: building $upstream into $prefix" >&2
work=$cache/work-libmodbus-$upstream
rm -rf "$work" "$prefix"
mkdir -p "$work"
(
  cd "$work"
  # The source of the installed version; else the archive's newest.
  apt-get source --download-only libmodbus="$version" >/dev/null 2>&1 \
    || apt-get source --download-only libmodbus >/dev/null 2>&1 \
    || { echo "apt-get source libmodbus failed: are deb-src lines configured?" >&2; exit 1; }
  ls libmodbus_"$upstream"-*.dsc >/dev/null \
    || { echo "the archive's libmodbus source is not libmodbus $upstream" >&2; exit 1; }
  dpkg-source -x libmodbus_*.dsc src >/dev/null 2>&1
  cd src/src
  cp win32/config.h.win32 config.h
  IFS=. read -r major minor micro <<<"$upstream"
  sed -e "s/@LIBMODBUS_VERSION_MAJOR@/$major/" -e "s/@LIBMODBUS_VERSION_MINOR@/$minor/" \
    -e "s/@LIBMODBUS_VERSION_MICRO@/$micro/" -e "s/@LIBMODBUS_VERSION@/$upstream/g" \
    modbus-version.h.in >modbus-version.h
  $cc "${cflags[@]}" -I. -o libmodbus-5.dll "${sources[@]}" "${ldflags[@]}" >"$work/build.log" 2>&1 \
    || { cat "$work/build.log" >&2; exit 1; }
  mkdir -p "$prefix/bin" "$prefix/lib" "$prefix/include/modbus" "$prefix/share/doc/libmodbus"
  cp libmodbus-5.dll "$prefix/bin/"
  cp libmodbus.dll.a "$prefix/lib/"
  cp modbus.h modbus-rtu.h modbus-tcp.h modbus-version.h "$prefix/include/modbus/"
  cp ../debian/copyright "$prefix/share/doc/libmodbus/copyright"
)
echo "$key" >"$prefix/.quorvane-key"
rm -rf "$work"
echo "$prefix"
