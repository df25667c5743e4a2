#!/usr/bin/env bash
# wine-prefix.sh DIR: makes a fresh 64-bit Wine prefix in DIR for the
# Windows tests (never the user's own ~/.wine), with the fonts the windows
# use, and leaves its wineserver running. Wine's menu builder stays off
# (winemenubuilder.exe=d, here and in every script that runs programs in
# such a prefix): it would copy the prefix's Start-menu entries, an
# installer's among them, into the user's own menu under
# ~/.local/share/applications.
set -euo pipefail
dir=$1
rm -rf "$dir"
mkdir -p "$dir"
export WINEPREFIX=$dir WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
/usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1
# Wine draws with its own fonts but does not offer them to programs: put
# Tahoma (the windows' font) and Marlett (title-bar buttons) where Windows
# keeps its fonts.
cp /usr/share/wine/fonts/tahoma.ttf /usr/share/wine/fonts/tahomabd.ttf \
   /usr/share/wine/fonts/marlett.ttf "$dir/drive_c/windows/Fonts/"
/usr/lib/wine/wineserver -w
