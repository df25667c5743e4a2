#!/usr/bin/env bash
# windows-package.sh WINDOWS-BUILD-DIR OUT-DIR: makes the portable zip
# quorvane-<version>-windows-x64.zip and the installer
# quorvane-<version>-windows-x64-setup.exe in OUT-DIR from a Windows build
# (scripts/windows-build.sh). Both carry the same files, from one list:
#  - quorvane.exe, the demo slave quorvane-demo-slave.exe, and exactly the
#    DLLs they load: the Qt plugins quorvane.exe loads
#    when it starts, seen in a run under Wine (a scratch prefix on a
#    private display, until the start notice shows), and what the exe and
#    those plugins import, followed from DLL to DLL (objdump -p) into Qt's
#    bin/, libmodbus's (scripts/windows-libmodbus.sh) and the compiler's
#    runtime folders. Windows' own DLLs (those Wine brings as system DLLs)
#    stay out;
#  - the copyright files of Quorvane, of the Qt built from Debian's
#    qt6-base, of the libmodbus built from Debian's libmodbus and of the
#    Debian packages of the MinGW runtime DLLs, with every licence text
#    they refer to; LICENSE.txt, which says what the folder ships under
#    which licences (the installer's licence page shows it); a README.txt.
# The plugins sit in platforms/ and styles/ beside the exe, where Qt looks
# without a qt.conf. scripts/check-windows-package.sh checks the result.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
out=$(mkdir -p "$2" && cd "$2" && pwd)

cmake --build "$build" --target quorvane quorvane-demo-slave quorvane_installer_pictures \
  >"$build/windows-package-build.log" 2>&1 ||
  { cat "$build/windows-package-build.log" >&2; exit 1; }
# version, exe, demo_exe, publisher, copyright, summary, web_address,
# contact, icon, installer_side, installer_header, compiler, qt_cmake_dir,
# libmodbus_prefix
. "$build/windows-package.env"
qt=$(cd "$qt_cmake_dir/../../.." && pwd)
demo=$demo_exe
# Where DLLs are looked for, in this order: Qt's, libmodbus's, then the
# compiler's library folders (libstdc++, libgcc, winpthreads).
dll_dirs=("$qt/bin" "$libmodbus_prefix/bin")
while IFS= read -r d; do
  if [ -d "$d" ]; then dll_dirs+=("$(realpath -s "$d")"); fi
done < <("$compiler" -print-search-dirs | sed -n 's/^libraries: =//p' | tr ':' '\n')
# Windows' own DLLs: those Wine implements.
wine_dlls=$(ls -d /usr/lib/*/wine/x86_64-windows | head -1)
name=quorvane-$version
base=$name-windows-x64

. "$root/scripts/wine-session.sh"

# The plugins: what the program loads from Qt's plugins/ on its way to
# the start notice.
winpath=""
for d in "${dll_dirs[@]}"; do winpath="$winpath${winpath:+;}Z:$d"; done
if ! WINEPATH=$winpath wine_notice "$exe" "$work/run.log"; then
  echo "quorvane.exe did not show its start notice under Wine:" >&2
  grep -v ':loaddll:' "$work/run.log" | tail -20 >&2
  exit 1
fi
wine_stop
mapfile -t loaded < <(wine_loaded "$work/run.log")
plugins=()
for f in "${loaded[@]}"; do
  case $f in "$qt/plugins/"*) plugins+=("${f#"$qt/plugins/"}") ;; esac
done
if ! printf '%s\n' "${plugins[@]}" | grep -q '^platforms/'; then
  echo "no platform plugin among what the program loaded" >&2
  exit 1
fi

# The DLLs: the imports of the exe and the plugins, and theirs in turn.
find_dll() {  # find_dll NAME: its path in the first folder that has it
  local d f
  for d in "${dll_dirs[@]}"; do
    f=$(find "$d" -maxdepth 1 -iname "$1" -print -quit)
    [ -n "$f" ] && { echo "$f"; return 0; }
  done
  return 1
}
is_system_dll() {
  case ${1,,} in api-ms-win-* | ext-ms-*) return 0 ;; esac
  [ -n "$(find "$wine_dlls" -maxdepth 1 -iname "$1" -print -quit)" ]
}
declare -A seen=()
dlls=()
queue=("$exe" "$demo")
for p in "${plugins[@]}"; do queue+=("$qt/plugins/$p"); done
while [ ${#queue[@]} -gt 0 ]; do
  file=${queue[0]}
  queue=("${queue[@]:1}")
  while IFS= read -r import; do
    key=${import,,}
    [ -n "${seen[$key]:-}" ] && continue
    seen[$key]=1
    if path=$(find_dll "$import"); then
      dlls+=("$path")
      queue+=("$path")
    elif ! is_system_dll "$import"; then
      echo "$(basename "$file") imports $import, found nowhere" >&2
      exit 1
    fi
  done < <(x86_64-w64-mingw32-objdump -p "$file" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr -d '\r')
done
# Whatever the run loaded from those folders besides must be among them:
# a DLL loaded by name at run time would be missing from the folder.
for f in "${loaded[@]}"; do
  for d in "${dll_dirs[@]}"; do
    [ "$(dirname "$f")" = "$d" ] || continue
    printf '%s\n' "${dlls[@]}" | grep -qixF "$f" ||
      { echo "the program loaded $f, which nothing imports" >&2; exit 1; }
  done
done

# The folder.
stage=$work/stage/$name
mkdir -p "$stage/licenses"
cp "$exe" "$demo" "$stage/"
for f in "${dlls[@]}"; do cp "$f" "$stage/"; done
for p in "${plugins[@]}"; do
  mkdir -p "$stage/$(dirname "$p")"
  cp "$qt/plugins/$p" "$stage/$p"
done
find "$stage" -iname '*.dll' -o -iname '*.exe' | xargs x86_64-w64-mingw32-strip --strip-debug

# Copyright files, and which shipped files each covers.
declare -A covers=([Quorvane.txt]="quorvane.exe, quorvane-demo-slave.exe")
cover() {  # cover FILE SHOWN-AS: copies FILE's copyright file, notes it covers it
  local text src package
  case $1 in
    "$qt"/*) text=Qt.txt; src=/usr/share/doc/libqt6core6/copyright ;;
    "$libmodbus_prefix"/*) text=libmodbus.txt; src=$libmodbus_prefix/share/doc/libmodbus/copyright ;;
    *)
      package=$(dpkg -S "$1" | head -1 | cut -d: -f1)
      text=$package.txt; src=/usr/share/doc/$package/copyright ;;
  esac
  [ -e "$stage/licenses/$text" ] || cp "$src" "$stage/licenses/$text"
  covers[$text]="${covers[$text]:-}${covers[$text]:+, }$2"
}
for f in "${dlls[@]}"; do cover "$f" "$(basename "$f")"; done
for p in "${plugins[@]}"; do cover "$qt/plugins/$p" "$p"; done
# What each copyright file's files are and their licence, in a few words,
# for LICENSE.txt and Quorvane's own copyright file. A DLL from elsewhere
# has no entry: the package is not made until it has one.
declare -A licence=(
  [Qt.txt]="Qt $(dpkg-query -W -f='${Version}' libqt6core6 | sed 's/[+~].*//'), built from Debian's qt6-base source package: the GNU Lesser General Public License version 3 (LGPL-3.txt) or the GNU General Public License version 2 (GPL-2.txt); the parts Qt brings along (zlib, libpng, PCRE2, HarfBuzz, FreeType, double-conversion) under the permissive licences Qt.txt names"
  [libmodbus.txt]="libmodbus $(basename "$libmodbus_prefix" | sed 's/^libmodbus-//; s/-mingw64$//'), built from Debian's libmodbus source package, for the demo slave: the GNU Lesser General Public License version 2.1 or later (LGPL-2.1.txt)"
  [gcc-mingw-w64-x86-64-posix-runtime.txt]="the C++ and GCC runtime of MinGW-w64 (libstdc++, libgcc): the GNU General Public License version 3 or later with the GCC Runtime Library Exception 3.1 (both in that file), which lets programs compiled with GCC use them under licences of their own"
  [mingw-w64-x86-64-dev.txt]="the POSIX threads of MinGW-w64 (winpthreads): the Expat (MIT) licence"
)
third_party=""
for text in $(printf '%s\n' "${!covers[@]}" | grep -vx Quorvane.txt | sort); do
  [ -n "${licence[$text]:-}" ] || { echo "no licence summary for licenses/$text (${covers[$text]})" >&2; exit 1; }
  third_party="$third_party- ${covers[$text]//\//\\}: ${licence[$text]}. Copyright file: licenses\\$text.
"
done
# Quorvane's own copyright file, with what this folder ships in place of
# what the Debian package does not.
wrap() { fold -s -w 72 | sed -e 's/ *$//'; }
{
  sed '/^ The Debian package installs no third-party files/,$d' "$root/packaging/copyright"
  {
    echo "Besides Quorvane's own files this folder ships third-party files, each"
    echo "under its own licence; their copyright files are beside this one:"
  } | sed 's/^/ /'
  echo " ."
  printf '%s' "$third_party" | while IFS= read -r item; do
    echo "$item" | wrap | sed -e '1s/^/ /' -e '2,$s/^/   /'
  done
} >"$stage/licenses/Quorvane.txt"
# LICENSE.txt: Quorvane's licence as its copyright file words it, and the
# same list.
{
  echo "Quorvane $version for Windows: licences"
  echo
  sed -n '/^License: Quorvane$/,$p' "$root/packaging/copyright" | sed '1d' |
    sed '/^ The Debian package installs no third-party files/,$d' | sed -e 's/^ \.$//' -e 's/^ //'
  echo "This folder also holds third-party files, each under its own licence:"
  echo
  printf '%s' "$third_party" | while IFS= read -r item; do
    echo "$item" | wrap | sed -e '2,$s/^/  /'
  done
  echo
  echo "The copyright files are in the licenses folder, with the licence texts"
  echo "they name (/usr/share/common-licenses/NAME is there as NAME.txt)."
} >"$stage/LICENSE.txt"
# The licence texts the copyright files point to in Debian's
# /usr/share/common-licenses.
for l in $(grep -oh '/usr/share/common-licenses/[A-Za-z0-9.+-]*[A-Za-z0-9+]' "$stage"/licenses/*.txt | sort -u); do
  if [ -f "$l" ]; then cp -L "$l" "$stage/licenses/$(basename "$l").txt"; fi
done

{
  cat <<EOF
Quorvane $version for Windows (64-bit)

Quorvane is a Modbus master for the bench: it polls one slave device over
Modbus RTU (a COM port) or Modbus TCP, shows its coils, discrete inputs,
holding and input registers in the format needed, logs every frame sent
and received in hex, and writes values back. It runs on Windows 10 and 11.

Starting
  This folder is complete: start quorvane.exe from where it is (a USB
  stick will do). Nothing else is installed; delete the folder to remove
  it. The installer (quorvane-$version-windows-x64-setup.exe) puts the same
  files under Program Files with an entry in the Start menu; remove it
  again in Settings > Apps.

  At every start a notice comes up over the main window: Quorvane sends
  what you tell it to a device, and a write to a device in service may make
  it do something unexpected. Press "I understand and agree" to use the
  program, "Exit application" to end it.

Trying it without a device
  quorvane-demo-slave.exe is a Modbus slave on this computer: it serves
  Modbus TCP on 127.0.0.1, port 1502 (or the port given as its argument),
  and prints every write it receives in words. Start it (the installer
  puts "Quorvane demo slave" in the Start menu), then in Quorvane tick
  ModbusTCP, type 127.0.0.1 as the IP address and 1502 as the port, and
  press Connect. Ctrl+C or closing its window stops it. Slave address 1,
  1000 coils, discrete inputs, holding registers (register n holds
  1000 + n) and input registers (register n holds n), n counted from 0 on
  the wire. On Windows it serves TCP only: its RTU line on Linux is made
  of pseudo-terminals, which Windows does not have.

COM ports
  Serial ports have Windows' names: COM1, COM2 and so on. The port list
  offers COM1 to COM255 and then the ports present on this computer, with
  their names (for example a USB adapter). Device Manager, under "Ports (COM
  & LPT)", shows which number an adapter got. Windows lets only one program
  at a time open a COM port: close the other program first.

Problems
  Write to $contact (or see $web_address).
  Say which Quorvane version it is (quorvane.exe, Properties, Details), the
  Windows version, the adapter or network, the slave device, and what you
  saw.

Licences
  LICENSE.txt says what this folder ships under which licences. The
  copyright files are in the licenses folder. The licence texts they refer
  to as /usr/share/common-licenses/NAME are there as NAME.txt.
EOF
  for text in $(printf '%s\n' "${!covers[@]}" | sort); do
    echo "  licenses\\$text: ${covers[$text]//\//\\}" | fold -s -w 76 | sed -e 's/ *$//' -e '2,$s/^/    /'
  done
} >"$stage/README.txt"
# Windows line ends for every text.
find "$stage" -name '*.txt' -exec sed -i 's/\r*$/\r/' {} +

# One list of files for the zip and the installer.
(cd "$work/stage" && find "$name" -type f | LC_ALL=C sort) >"$work/files"
# Every file dated by the last commit, so that the zip only changes with
# the sources.
stamp=$(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s)
find "$stage" -exec touch -h -d "@$stamp" {} +

rm -f "$out/$base.zip" "$out/$base-setup.exe"
(cd "$work/stage" && zip -X -D -9 -q "$out/$base.zip" -@ <"$work/files")

# The installer's lists: files to put in place, and the same to remove
# (then their folders, deepest first, each only if empty).
win() { sed 's|/|\\|g' <<<"$1"; }
{
  prev=""
  while IFS= read -r f; do
    rel=${f#"$name/"}
    dir=$(dirname "$rel")
    if [ "$dir" != "$prev" ]; then
      if [ "$dir" = . ]; then echo 'SetOutPath "$INSTDIR"'; else echo "SetOutPath \"\$INSTDIR\\$(win "$dir")\""; fi
      prev=$dir
    fi
    echo "File \"$work/stage/$f\""
  done <"$work/files"
} >"$work/install.nsh"
{
  while IFS= read -r f; do
    echo "Delete \"\$INSTDIR\\$(win "${f#"$name/"}")\""
  done <"$work/files"
  sed "s|^$name/||" "$work/files" | grep / | xargs -n1 dirname | sort -u | sort -r |
    while IFS= read -r dir; do echo "RMDir \"\$INSTDIR\\$(win "$dir")\""; done
} >"$work/uninstall.nsh"
size_kb=$(du -sk --apparent-size "$stage" | cut -f1)
IFS=. read -r v1 v2 v3 v4 <<<"$version"
makensis -V2 -NOCD \
  -DVERSION="$version" -DVERSION4="${v1:-0}.${v2:-0}.${v3:-0}.${v4:-0}" \
  -DPUBLISHER="$publisher" -DCOPYRIGHT="$copyright" -DSUMMARY="$summary" -DWEB_ADDRESS="$web_address" \
  -DICON="$icon" -DSIDE_PICTURE="$installer_side" -DHEADER_PICTURE="$installer_header" \
  -DLICENSE_FILE="$stage/LICENSE.txt" -DSIZE_KB="$size_kb" \
  -DINSTALL_FILES="$work/install.nsh" -DUNINSTALL_FILES="$work/uninstall.nsh" \
  -DOUTFILE="$out/$base-setup.exe" \
  "$root/packaging/windows/quorvane.nsi" >"$work/makensis.log" 2>&1 ||
  { cat "$work/makensis.log" >&2; exit 1; }

echo "$out/$base.zip"
echo "$out/$base-setup.exe"
