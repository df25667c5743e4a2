#!/usr/bin/env bash
# check-windows-package.sh OUT-DIR: checks the zip and the installer that
# scripts/windows-package.sh made in OUT-DIR, under Wine in a scratch
# prefix on a private display:
#  - the zip holds one folder quorvane-<version>/; its exe is a GUI program
#    carrying the version and the icon, the demo slave a console program;
#    every DLL in it is imported by an exe, a plugin or another DLL of the
#    folder; LICENSE.txt and Quorvane's copyright file name every DLL and
#    plugin with its licence;
#  - unpacked, the exe starts with nothing but its own folder (no WINEPATH)
#    and shows the start notice, its DLLs and plugins loaded from there;
#  - setup.exe /S puts exactly the zip's files and the uninstaller into
#    Program Files\Quorvane, Start-menu entries for the exe and the demo
#    slave and the uninstall key with its values; the installed exe shows
#    the notice; the installed demo slave answers a read and prints a write
#    in words;
#  - the uninstaller (/S) removes every file it put there, the entries and
#    the key, and leaves a file of the user's in the folder alone;
#  - setup.exe as a person runs it, its pages read from its window: the
#    licence page shows LICENSE.txt; the finish page has "Start Quorvane",
#    ticked, and Finish starts Quorvane;
#  - nothing changed in the user's home folder where Wine writes outside
#    its prefix: the menu, its icons and file types, the desktop, the
#    default prefix ~/.wine and Wine's download cache (Wine's menu builder
#    is off in the scratch prefix).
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

# The home folder, where Wine writes outside its prefix, as it was before
# Wine started: every file with its size and time, every folder.
home_before=$(mktemp)
home_listing() {
  local d
  for d in .local/share/applications .local/share/icons .local/share/mime .local/share/desktop-directories \
    .config/menus Desktop .wine .cache/wine; do
    [ -e "$HOME/$d" ] || { echo "none: ~/$d"; continue; }
    find "$HOME/$d" \( -type f -printf 'file %p %s %T@\n' \) -o -printf '%y %p\n'
  done | LC_ALL=C sort
}
home_listing >"$home_before"

set -e
. "$root/scripts/wine-session.sh"
set +e
mv "$home_before" "$work/home-before"
home_before=$work/home-before
export WINEPATH=""
unpacked=$work/unpacked
installed="$WINEPREFIX/drive_c/Program Files/Quorvane"
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs"
shortcut="$menu/Quorvane.lnk"
demo_shortcut="$menu/Quorvane demo slave.lnk"
setup_title="Quorvane Setup"

. "$root/scripts/check-lines.sh"
. "$root/scripts/demo-exchange.sh"

# A Windows program that reads the installer's pages from its window.
x86_64-w64-mingw32-gcc-posix -municode -O2 -o "$work/window_texts.exe" "$root/tests/support/window_texts_win.c" ||
  { echo "window_texts did not build" >&2; exit 1; }

zip_layout() {
  unzip -q "$zip" -d "$unpacked" || return 1
  ls "$unpacked"
  [ "$(ls "$unpacked")" = "$name" ] || return 1
  local f
  for f in quorvane.exe quorvane-demo-slave.exe README.txt LICENSE.txt licenses/Quorvane.txt licenses/Qt.txt \
    licenses/libmodbus.txt; do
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
  # The demo slave: a console program (3), so that it has a window to
  # print into when started from the Start menu.
  x86_64-w64-mingw32-objdump -p "$unpacked/$name/quorvane-demo-slave.exe" | grep -E '^Subsystem[[:space:]]+0*3[[:space:]]' ||
    { echo "quorvane-demo-slave.exe is no console program"; return 1; }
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
  needed=$(imports "$dir"/*.exe "$dir"/*.dll "$dir"/*/*.dll)
  for dll in "$dir"/*.dll; do
    dll=$(basename "$dll")
    grep -qxF "${dll,,}" <<<"$needed" || { echo "nothing imports $dll"; return 1; }
  done
}

# Every DLL and plugin of the folder is named in LICENSE.txt, each in a
# line with its licence, and so in Quorvane's copyright file, which no
# longer says that nothing of others is shipped.
licences_named() {
  local dir=$unpacked/$name f shown
  local license quorvane
  license=$(tr -d '\r' <"$dir/LICENSE.txt" | tr '\n' ' ' | tr -s ' ')
  quorvane=$(tr -d '\r' <"$dir/licenses/Quorvane.txt" | tr '\n' ' ' | sed 's/ \. / /g' | tr -s ' ')
  for f in $(cd "$dir" && find . -iname '*.dll' | sed 's|^\./||' | sort); do
    shown=${f//\//\\}
    grep -qiF "$shown" <<<"$license" || { echo "LICENSE.txt does not name $shown"; return 1; }
    grep -qiF "$shown" <<<"$quorvane" || { echo "licenses/Quorvane.txt does not name $shown"; return 1; }
  done
  for phrase in "GNU Lesser General Public License version 3" "GCC Runtime Library Exception" \
    "Expat (MIT)" "GNU Lesser General Public License version 2.1 or later" \
    'The software is provided "as is", without any warranty.'; do
    grep -qF "$phrase" <<<"$license" || { echo "LICENSE.txt lacks: $phrase"; return 1; }
  done
  ! grep -i "no third-party files" "$dir/licenses/Quorvane.txt" "$dir/LICENSE.txt"
}

# demo_answers EXE LOG: the demo slave under Wine on a port the system
# picks answers a read and prints a write.
demo_answers() {
  local port
  /usr/lib/wine/wine64 "$1" 0 </dev/null >"$2" 2>&1 &
  port=$(demo_port "$2") || { wine_stop; return 1; }
  echo "serving on 127.0.0.1:$port"
  demo_exchange "$port" "$2"
  local status=$?
  wine_stop
  return $status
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

# link_names LINK WINDOWS-PATH: the Start-menu entry names that file.
link_names() {
  [ -f "$1" ] || { echo "no $1"; return 1; }
  strings -e l "$1" | grep -iF "$2" || strings "$1" | grep -iF "$2"
}

shortcuts_to_exes() {
  # The entries name the installed exes (Quorvane's also as its icon); the
  # demo slave's has no arguments: it serves on 127.0.0.1:1502.
  link_names "$shortcut" 'C:\Program Files\Quorvane\quorvane.exe' &&
    link_names "$demo_shortcut" 'C:\Program Files\Quorvane\quorvane-demo-slave.exe'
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
  [ ! -e "$demo_shortcut" ] || { echo "the demo slave's Start-menu entry is still there"; return 1; }
  ! /usr/lib/wine/wine64 reg query "$uninstall_key" >/dev/null 2>&1 || { echo "the uninstall key is still there"; return 1; }
}

# The installer as a person runs it, on the private display. page_texts
# prints the controls of its window; press presses a button by its text.
page_texts() { /usr/lib/wine/wine64 "$work/window_texts.exe" "$setup_title" 2>/dev/null | tr -d '\r'; }
press() { /usr/lib/wine/wine64 "$work/window_texts.exe" "$setup_title" "$1" >/dev/null 2>&1; }
# wait_page TEXT: until a control of the window shows TEXT (half a minute).
wait_page() {
  for _ in $(seq 150); do
    page_texts | grep -qF "$1" && return 0
    sleep 0.2
  done
  echo "no page with \"$1\"; the window shows:"
  page_texts
  return 1
}
# Text without line ends and runs of blanks, to compare what a page shows
# with a file.
flat() { tr -d '\r' | sed 's/ | / /g' | tr '\n\t' '  ' | tr -s ' ' | sed -e 's/^ //' -e 's/ $//'; }

installer_started=no
licence_page_shows_license() {
  /usr/lib/wine/wine64 "$setup" </dev/null >"$work/setup-run.log" 2>&1 &
  installer_started=yes
  wait_page "Welcome to Quorvane" || return 1
  press "Next >" || return 1
  wait_page "I Agree" || return 1
  local shown expected
  shown=$(page_texts | awk -F'\t' '$1 ~ /^RichEdit/ { print $3 }' | flat)
  expected=$(flat <"$unpacked/$name/LICENSE.txt")
  page_texts | grep -F "licences of the Qt and MinGW runtime" || { echo "no words above the licence"; return 1; }
  if [ "$shown" != "$expected" ]; then
    echo "the licence page shows:"; echo "$shown"; echo "LICENSE.txt:"; echo "$expected"
    return 1
  fi
  echo "licence page: LICENSE.txt, ${#shown} characters"
}

finish_starts_quorvane() {
  [ "$installer_started" = yes ] || return 1
  press "I Agree" && wait_page "Destination Folder" && press "Install" || return 1
  wait_page "Start Quorvane" || return 1
  page_texts | grep -P '^Button\tchecked\tStart Quorvane$' || { echo "Start Quorvane is not ticked:"; page_texts; return 1; }
  press "Finish" || return 1
  # Quorvane's start notice comes up.
  for _ in $(seq 300); do
    xdotool search --onlyvisible --name "$notice_title" >/dev/null 2>&1 && { echo "the start notice is up"; break; }
    sleep 0.2
  done
  xdotool search --onlyvisible --name "$notice_title" >/dev/null 2>&1 || { echo "no start notice"; return 1; }
  wine_stop
  /usr/lib/wine/wine64 'C:\Program Files\Quorvane\uninstall.exe' /S && /usr/lib/wine/wineserver -w
}

home_unchanged() {
  local changes
  changes=$(diff "$home_before" <(home_listing))
  [ -z "$changes" ] || { echo "changed in $HOME:"; echo "$changes"; return 1; }
}

check "zip: one folder $name with exe, demo slave, plugins, README and licences" zip_layout
check "exe: GUI program with version $version and its icon; demo slave a console program" exe_resources
check "zip: every DLL is imported by an exe, a plugin or a DLL of it" every_dll_needed
check "zip: LICENSE.txt and Quorvane's copyright file name what it ships, with the licences" licences_named
check "zip: exe starts alone, loads its own DLLs and plugins, shows the notice" \
  starts_alone "$unpacked/$name" "$unpacked/$name/quorvane.exe" "$work/zip-run.log"
check "installer: /S installs into Program Files" installs_silently
check "installer: the zip's files and the uninstaller, nothing else" installed_files_match_zip
check "installer: Start-menu entries for the installed exe and demo slave" shortcuts_to_exes
check "installer: uninstall key with its values" uninstall_key_values
check "installer: installed exe starts alone and shows the notice" \
  starts_alone "$installed" 'C:\Program Files\Quorvane\quorvane.exe' "$work/installed-run.log"
check "installer: installed demo slave answers a read and prints a write in words" \
  demo_answers 'C:\Program Files\Quorvane\quorvane-demo-slave.exe' "$work/demo.log"
check "uninstaller: /S removes its files, entries and key, keeps the user's file" uninstalls_exactly
check "installer: the licence page shows LICENSE.txt" licence_page_shows_license
check "installer: finish page has \"Start Quorvane\" ticked; Finish starts it" finish_starts_quorvane
check "home folder unchanged" home_unchanged

echo "Windows package: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
