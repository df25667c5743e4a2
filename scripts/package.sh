#!/usr/bin/env bash
# package.sh [OUT-DIR [BUILD-DIR]]: builds the Debian package
# quorvane_<version>_amd64.deb into OUT-DIR (default: the repository's
# root). The program is built with Debian's build flags and all its
# hardening (scripts/release-flags.sh), in a build tree of its own
# (build-deb), or in BUILD-DIR, a tree configured with those flags already
# (the test command packages the build its tests ran on). Install it with
#   sudo apt install ./quorvane_<version>_amd64.deb
# scripts/check-package.sh checks what comes out.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "${1:-$root}" && cd "${1:-$root}" && pwd)
"$root/scripts/install-deps.sh"

cd "$root"
if [ $# -ge 2 ]; then
  build=$(cd "$2" && pwd)
  cmake --build "$build" --target quorvane quorvane-demo-slave quorvane_compressed_docs >"$build/package-build.log" 2>&1 ||
    { cat "$build/package-build.log" >&2; exit 1; }
else
  build=$root/build-deb
  mkdir -p "$build"
  mapfile -t release < <("$root/scripts/release-flags.sh")
  "$root/scripts/build.sh" build-deb "${release[@]}" -DBUILD_TESTING=OFF \
    -DQUORVANE_BENCH=OFF -DQUORVANE_FUZZ=OFF -DQUORVANE_SANITIZE= >"$build/build.log" 2>&1 ||
    { cat "$build/build.log" >&2; exit 1; }
fi

cd "$build"
rm -f quorvane_*.deb
cpack -G DEB >cpack.log 2>&1 || { cat cpack.log >&2; exit 1; }
deb=$(ls quorvane_*_amd64.deb)
cp "$deb" "$out/"
echo "$out/$deb"
