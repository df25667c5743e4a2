#!/usr/bin/env bash
# wine-prefix.sh DIR: makes a fresh 64-bit Wine prefix in DIR for the
# Windows tests (never the user's own ~/.wine), with the fonts the windows
# use. Wine's menu builder stays off (winemenubuilder.exe=d, here and in
# every script that runs programs in such a prefix): it would copy the
# prefix's Start-menu entries, an installer's among them, into the user's
# own menu under ~/.local/share/applications.
# A new prefix takes Wine a dozen seconds to set up, and a whole test run
# makes five: the first is made once per Wine version in the cache folder
# (QUORVANE_CACHE, default ~/.cache/quorvane), untouched from then on, and
# each prefix is a copy of it.
set -euo pipefail
dir=$1
source "$(dirname "$0")/cache-folder.sh"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
version=$(/usr/lib/wine/wine64 --version | tr -c 'A-Za-z0-9.\n' '-')
template=$cache/wine-prefix-$version

cache_lock wine-prefix
if [ ! -f "$template/.quorvane-made" ]; then
  rm -rf "$template"
  mkdir -p "$template"
  # Made without a display, so that every copy starts from the same
  # prefix, whoever asked for it first.
  WINEPREFIX=$template env -u DISPLAY /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1
  # Wine draws with its own fonts but does not offer them to programs: put
  # Tahoma (the windows' font) and Marlett (title-bar buttons) where
  # Windows keeps its fonts.
  cp /usr/share/wine/fonts/tahoma.ttf /usr/share/wine/fonts/tahomabd.ttf \
     /usr/share/wine/fonts/marlett.ttf "$template/drive_c/windows/Fonts/"
  WINEPREFIX=$template /usr/lib/wine/wineserver -w
  touch "$template/.quorvane-made"
fi
flock -u 9
rm -rf "$dir"
mkdir -p "$(dirname "$dir")"
cp -a "$template" "$dir"
# Without the note of the folder the template's own server used, each
# prefix's server makes its own.
rm -f "$dir/.quorvane-made" "$dir/wineserver"
