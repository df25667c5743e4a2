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
  qt6-base-dev qt6-base-dev-tools libgl-dev mold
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

# Qt for Windows (and libmodbus for the Windows demo slave) are built from
# Debian's own source packages, which need deb-src entries for Debian's
# archive. Made once, and only from Debian's own deb entries, when those
# have none; what other archives list is left alone either way.
apt_lists=(/etc/apt/sources.list /etc/apt/sources.list.d/*.list)
apt_stanzas=(/etc/apt/sources.list.d/*.sources)
debian_uri='https?://([a-z0-9.-]+\.)?debian\.org/'
# debian_entries TYPE: Debian's own entries of that type (deb or deb-src),
# one-line entries as they stand, deb822 stanzas as stanzas.
debian_entries() {
  local type=$1 f
  for f in "${apt_lists[@]}"; do
    [ -f "$f" ] || continue
    grep -E "^[[:space:]]*$type[[:space:]]+(\[[^]]*\][[:space:]]+)?$debian_uri" "$f" || true
  done
  for f in "${apt_stanzas[@]}"; do
    [ -f "$f" ] || continue
    awk -v type="$type" -v uri="$debian_uri" 'BEGIN { RS = ""; ORS = "\n\n" }
      { types = ""; uris = ""; off = 0
        n = split($0, lines, "\n")
        for (i = 1; i <= n; i++) {
          if (lines[i] ~ /^Types:/) types = lines[i]
          if (lines[i] ~ /^URIs:/) uris = lines[i]
          if (lines[i] ~ /^Enabled:[[:space:]]*no/) off = 1
        }
        if (!off && (" " types " ") ~ (" " type " ") && uris ~ uri) print }' "$f"
  done
}
sources_added=no
if [ "${1:-}" = windows ] && [ -z "$(debian_entries deb-src)" ] && [ -n "$(debian_entries deb)" ]; then
  debian_entries deb | sed -E 's/^([[:space:]]*)deb([[:space:]])/\1deb-src\2/; s/^Types:.*/Types: deb-src/' |
    grep -vE '^#' | $SUDO tee /etc/apt/sources.list.d/quorvane-debian-src.sources.tmp >/dev/null
  # One-line entries go to a .list file, stanzas to a .sources file.
  grep -E '^[[:space:]]*deb-src[[:space:]]' /etc/apt/sources.list.d/quorvane-debian-src.sources.tmp |
    $SUDO tee /etc/apt/sources.list.d/quorvane-debian-src.list >/dev/null
  grep -vE '^[[:space:]]*deb-src[[:space:]]' /etc/apt/sources.list.d/quorvane-debian-src.sources.tmp |
    $SUDO tee /etc/apt/sources.list.d/quorvane-debian-src.sources >/dev/null
  $SUDO rm -f /etc/apt/sources.list.d/quorvane-debian-src.sources.tmp
  for f in /etc/apt/sources.list.d/quorvane-debian-src.list /etc/apt/sources.list.d/quorvane-debian-src.sources; do
    [ -s "$f" ] || $SUDO rm -f "$f"
  done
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
