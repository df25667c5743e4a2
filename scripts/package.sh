#!/usr/bin/env bash
# package.sh [OUT-DIR]: builds the Debian package quorvane_<version>_amd64.deb
# into OUT-DIR (default: the repository's root), from a build tree of its
# own (build-deb) made with Debian's build flags. Install it with
#   sudo apt install ./quorvane_<version>_amd64.deb
# scripts/check-package.sh checks what comes out.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "${1:-$root}" && cd "${1:-$root}" && pwd)
"$root/scripts/install-deps.sh"

# Debian's build flags with all its hardening (stack protector, fortified
# functions, read-only relocations bound at start): a program that talks to
# the network and to devices gets them all.
cd "$root"
mkdir -p "$root/build-deb"
flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
"$root/scripts/build.sh" build-deb -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
  -DQUORVANE_BENCH=OFF -DQUORVANE_FUZZ=OFF -DQUORVANE_SANITIZE= \
  "-DCMAKE_CXX_FLAGS=$(flags CPPFLAGS) $(flags CXXFLAGS)" "-DCMAKE_C_FLAGS=$(flags CPPFLAGS) $(flags CFLAGS)" \
  "-DCMAKE_EXE_LINKER_FLAGS=$(flags LDFLAGS)" >"$root/build-deb/build.log" 2>&1 ||
  { cat "$root/build-deb/build.log" >&2; exit 1; }

cd "$root/build-deb"
rm -f quorvane_*.deb
cpack -G DEB >cpack.log 2>&1 || { cat cpack.log >&2; exit 1; }
deb=$(ls quorvane_*_amd64.deb)
cp "$deb" "$out/"
echo "$out/$deb"
