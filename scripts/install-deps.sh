#!/usr/bin/env bash
# Installs what building, running and testing Quorvane needs on Debian 12.
# Idempotent: packages already present are left alone and apt-get runs
# only when something is missing.
#   scripts/install-deps.sh           what the Linux build and tests need
#   scripts/install-deps.sh windows   also the Windows cross build, Wine,
#                                     the installer tools and Qt's source
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libmodbus-dev socat
  clang libclang-rt-14-dev
  fonts-wine fonts-dejavu-core xvfb xauth
  dpkg-dev file lintian desktop-file-utils appstream
)
if [ "${1:-}" = windows ]; then
  packages+=(
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools
    binutils-mingw-w64-x86-64 wine64 nsis icoutils librsvg2-bin zip unzip
    python3 xdotool
  )
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

# Qt for Windows is built from Debian's own source package, which needs
# deb-src lines beside the deb lines: made once from the deb lines.
sources_added=no
if [ "${1:-}" = windows ] && ! grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    sed -E 's/^Types:.*/Types: deb-src/' "$f" | $SUDO tee "/etc/apt/sources.list.d/quorvane-src-$(basename "$f")" >/dev/null
  done
  if [ -f /etc/apt/sources.list ]; then
    sed -nE 's/^deb (.*)/deb-src \1/p' /etc/apt/sources.list | $SUDO tee /etc/apt/sources.list.d/quorvane-src.list >/dev/null
  fi
  sources_added=yes
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  if [ $sources_added = yes ]; then $SUDO apt-get update -qq; fi
  exit 0
fi

echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
