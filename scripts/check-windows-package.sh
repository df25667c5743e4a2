#!/usr/bin/env bash
# check-windows-package.sh OUT-DIR: checks the zip and the installer that
# scripts/windows-package.sh made in OUT-DIR, under Wine in a scratch
# prefix on a private display:
#  - the zip holds one folder quorvane-<version>/; its exe is a GUI program
#    carrying the version and the icon; every DLL in it is imported by the
#    exe, a plugin or another DLL of the folder;
#  - unpacked, the exe starts with nothing but its own folder (no WINEPATH)
#    and shows the start notice, its DLLs and plugins loaded from there;
#  - setup.exe /S puts exactly the zip's files and the uninstaller into
#    Program Files\Quorvane, a Start-menu entry for the exe and the
#    uninstall key with its values; the installed exe shows the notice;
#  - the uninstaller (/S) removes every file it put there, the entry and
#    the key, and leaves a file of the user's in the folder alone.
# Ends with "Windows package: N passed, M failed".
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(cd "$1" && pwd)
zip=$(ls "$out"/quorvane-*-windows-x64.zip | head -1)
version=$(basename "$zip" -windows-x64.zip)
version=${version#quorvane-}
setup=$out/quorvane-$version-windows-x64-setup.exe
name=quorvane-$version
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvane'

set -e
. "$root/scripts/wine-session.sh"
set +e
export WINEPATH=""
unpacked=$work/unpacked
installed="$WINEPREFIX/drive_c/Program Files/Quorvane"
shortcut="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Quorvane.lnk"

. "$root/scripts/check-lines.sh"

zip_layout() {
  unzip -q "$zip" -d "$unpacked" || return 1
  ls "$unpacked"
  [ "$(ls "$unpacked")" = "$name" ] || return 1
  local f
  for f in quorvane.exe README.txt licenses/Quorvane.txt licenses/Qt.txt; do
    [ -f "$unpacked/$name/$f" ] || { echo "missing: $f"; return 1; }
  done
  ls "$unpacked/$name"/platforms/*.dll "$unpacked/$name"/styles/*.dll || return 1
  # The licence texts the copyright files refer to, beside them.
  for f in $(grep -oh '/usr/share/common-licenses/[A-Za-z0-9.+-]*[A-Za-z0-9+]' "$unpacked/$name"/licenses/*.txt | sort -u); do
    [ -f "$unpacked/$name/licenses/$(basename "$f").txt" ] || { echo "missing: the text of $f"; return 1; }
  done
}

exe_resources() {
  local exe=$unpacked/$name/quorvane.exe strings
  # Subsystem 2: a Windows GUI program, no console window.
  x86_64-w64-mingw32-objdump -p "$exe" | grep -E '^Subsystem[[:space:]]+0*2[[:space:]]' || return 1
  strings=$(wrestool -x --raw -t 16 "$exe" | iconv -f UTF-16LE -t UTF-8 -c | tr '\0' '\n' | grep .)
  value() {  # the string after the key's name
    awk -v key="$1" 'found { print; exit } substr($0, length($0) - length(key) + 1) == key { found = 1 }' <<<"$strings"
  }
  for pair in "ProductName=Quorvane" "ProductVersion=$version" "FileVersion=$version" \
    "OriginalFilename=quorvane.exe"; do
    [ "$(value "${pair%%=*}")" = "${pair#*=}" ] || { echo "version resource: ${pair%%=*} is \"$(value "${pair%%=*}")\""; return 1; }
  done
  value LegalCopyright | grep '^Copyright (C) [0-9]' || return 1
  wrestool -x -t 14 "$exe" >"$work/icon.ico" || return 1
  icotool -l "$work/icon.ico"
  for size in 16 24 32 48 64 256; do
    icotool -l "$work/icon.ico" | grep -q -- "--width=$size --height=$size" || { echo "no $size px icon"; return 1; }
  done
}

imports() {  # imports FILE...: the DLL names they import, lower case
  local f
  for f in "$@"; do
    x86_64-w64-mingw32-objdump -p "$f" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr -d '\r'
  done | tr '[:upper:]' '[:lower:]' | sort -u
}

every_dll_needed() {
  local dir=$unpacked/$name dll needed
  needed=$(imports "$dir"/quorvane.exe "$dir"/*.dll "$dir"/*/*.dll)
  for dll in "$dir"/*.dll; do
    dll=$(basename "$dll")
    grep -qxF "${dll,,}" <<<"$needed" || { echo "nothing imports $dll"; return 1; }
  done
}

# starts_alone FOLDER WINDOWS-EXE LOG: the exe shows the notice, and every
# module it loaded that is not Windows' own came from FOLDER, plugins too.
starts_alone() {
  local folder=$1 exe=$2 log=$3 strays
  wine_notice "$exe" "$log" || { wine_stop; return 1; }
  wine_stop
  wine_loaded "$log" >"$log.loaded"
  strays=$(grep -v -e "^$WINEPREFIX/drive_c/windows/" -e "^$folder/" "$log.loaded")
  [ -z "$strays" ] || { echo "loaded from elsewhere:"; echo "$strays"; return 1; }
  grep -E "^$folder/platforms/[^/]+\.dll$" "$log.loaded" &&
    grep -E "^$folder/styles/[^/]+\.dll$" "$log.loaded"
}

installs_silently() {
  /usr/lib/wine/wine64 "$setup" /S || return 1
  /usr/lib/wine/wineserver -w
  [ -d "$installed" ]
}

installed_files_match_zip() {
  diff <(cd "$unpacked/$name" && find . -type f | sort) \
    <(cd "$installed" && find . -type f ! -path ./uninstall.exe | sort) || return 1
  [ -f "$installed/uninstall.exe" ] || { echo "no uninstall.exe"; return 1; }
  local f
  while IFS= read -r f; do
    cmp "$unpacked/$name/$f" "$installed/$f" || return 1
  done < <(cd "$unpacked/$name" && find . -type f)
}

shortcut_to_exe() {
  [ -f "$shortcut" ] || { echo "no $shortcut"; return 1; }
  # The link names the installed exe (also as its icon).
  strings -e l "$shortcut" | grep -iF 'C:\Program Files\Quorvane\quorvane.exe' ||
    strings "$shortcut" | grep -iF 'C:\Program Files\Quorvane\quorvane.exe'
}

uninstall_key_values() {
  local values v
  values=$(/usr/lib/wine/wine64 reg query "$uninstall_key" | tr -d '\r') || return 1
  echo "$values"
  for v in "DisplayName    REG_SZ    Quorvane" \
    "DisplayVersion    REG_SZ    $version" \
    'DisplayIcon    REG_SZ    "C:\Program Files\Quorvane\quorvane.exe",0' \
    'InstallLocation    REG_SZ    C:\Program Files\Quorvane' \
    'UninstallString    REG_SZ    "C:\Program Files\Quorvane\uninstall.exe"' \
    'QuietUninstallString    REG_SZ    "C:\Program Files\Quorvane\uninstall.exe" /S' \
    "NoModify    REG_DWORD    0x1" "NoRepair    REG_DWORD    0x1"; do
    grep -qF "    $v" <<<"$values" || { echo "missing: $v"; return 1; }
  done
  grep -qE '^    Publisher    REG_SZ    .+' <<<"$values" &&
    grep -qE '^    EstimatedSize    REG_DWORD    0x[0-9a-f]*[1-9a-f]' <<<"$values"
}

uninstalls_exactly() {
  # A file of the user's in the program's folder.
  echo "my notes" >"$installed/notes.txt"
  /usr/lib/wine/wine64 'C:\Program Files\Quorvane\uninstall.exe' /S || return 1
  # The uninstaller runs on as a copy of itself: wait for Wine to end.
  /usr/lib/wine/wineserver -w
  local left
  [ -d "$installed" ] || { echo "the folder is gone, and the user's notes.txt with it"; return 1; }
  left=$(cd "$installed" && find . -mindepth 1)
  [ "$left" = "./notes.txt" ] || { echo "left in the folder:"; echo "$left"; return 1; }
  [ ! -e "$shortcut" ] || { echo "the Start-menu entry is still there"; return 1; }
  ! /usr/lib/wine/wine64 reg query "$uninstall_key" >/dev/null 2>&1 || { echo "the uninstall key is still there"; return 1; }
}

check "zip: one folder $name with exe, plugins, README and licences" zip_layout
check "exe: GUI program with version $version and its icon" exe_resources
check "zip: every DLL is imported by the exe, a plugin or a DLL of it" every_dll_needed
check "zip: exe starts alone, loads its own DLLs and plugins, shows the notice" \
  starts_alone "$unpacked/$name" "$unpacked/$name/quorvane.exe" "$work/zip-run.log"
check "installer: /S installs into Program Files" installs_silently
check "installer: the zip's files and the uninstaller, nothing else" installed_files_match_zip
check "installer: Start-menu entry for the installed exe" shortcut_to_exe
check "installer: uninstall key with its values" uninstall_key_values
check "installer: installed exe starts alone and shows the notice" \
  starts_alone "$installed" 'C:\Program Files\Quorvane\quorvane.exe' "$work/installed-run.log"
check "uninstaller: /S removes its files, entry and key, keeps the user's file" uninstalls_exactly

echo "Windows package: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
