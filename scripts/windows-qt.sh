#!/usr/bin/env bash
# Cross-builds Qt (Core, Gui, Widgets, Test) for Windows x64 from Debian's
# own qt6-base source package, once per machine, into a cache folder
# outside the clone. The build is reused while the Qt version and the
# configure options below are unchanged, and made anew otherwise.
#   scripts/windows-qt.sh          prints the Qt prefix on its last line
# QUORVANE_CACHE overrides the cache folder (default ~/.cache/quorvane).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/cache-folder.sh"
version=$(dpkg-query -W -f='${Version}' qt6-base-dev)   # e.g. 6.4.2+dfsg-10
upstream=${version%%+*}
prefix=$cache/qt-$upstream-mingw64
# The toolchain file Qt is configured with is kept in the cache beside it,
# so that a clone anywhere on the machine finds the same key.
toolchain=$cache/mingw-w64-x86_64.cmake

# Only what the program and its tests load: no OpenGL, D-Bus, ICU, SQL,
# network or printing, and of Core, Gui and Widgets none of the classes
# neither the program nor its tests reach (found from the symbols the exe
# and the test programs import from Qt's DLLs): no graphics view, MDI
# area, dock widgets, tool box, splitter, status bar, progress bar,
# calendar, date/time, dial, LCD number, spin box-based dialogs, file,
# font and colour dialogs, wizard, undo framework, tree and list widgets,
# text browser, syntax highlighter, kinetic scrolling, no image formats
# but PNG, BMP and XPM (the styles' own pictures) and ICO, no movie, PDF,
# Markdown or ODF writers, no process, shared memory, system semaphore,
# command line parser or file system watcher. What stays is also what the
# styles, the style sheets, accessibility and the clipboard need; some
# classes the styles name without asking (tab bar and tab widget, tree
# view, input dialog, slider, tool and menu bars) stay too. Debian's
# source has no bundled tablet header (tabletevent) and turns
# androiddeployqt on for cross builds; -qt-zlib keeps Qt off Wine's MinGW
# zlib1.dll. Direct2D stays on: without it the windows plugin does not
# link; Direct2D 1.1 only makes the direct2d platform plugin, which the
# program never loads.
not_used=(
  concurrent xml sharedmemory systemsemaphore process jalalicalendar hijricalendar
  islamiccivilcalendar commandlineparser filesystemwatcher
  movie pdf textmarkdownreader textmarkdownwriter textodfwriter imageformat_ppm imageformat_xbm
  jpeg gif systemtrayicon sessionmanager undocommand undostack undogroup picture
  imageio-text-loading
  graphicsview graphicseffect mdiarea calendarwidget datetimeedit dial lcdnumber fontdialog
  colordialog filedialog wizard undoview dockwidget toolbox splashscreen commandlinkbutton
  fontcombobox keysequenceedit columnview datawidgetmapper treewidget listwidget textbrowser
  statusbar progressbar scroller splitter fscompleter filesystemmodel
)
options=(
  -release -shared -prefix "$prefix" -qt-host-path /usr
  -nomake examples -nomake tests
  -no-opengl -no-dbus -no-icu -no-zstd -no-openssl -no-glib
  -no-feature-sql -no-feature-network -no-feature-printsupport
  -no-feature-tabletevent -no-feature-androiddeployqt -no-feature-vulkan
  -no-feature-direct2d1_1
  -qt-zlib -qt-libpng -no-libjpeg -qt-pcre -qt-harfbuzz -qt-freetype
  -qt-doubleconversion
)
for feature in "${not_used[@]}"; do options+=("-no-feature-$feature"); done
cmake_options=(
  -DCMAKE_TOOLCHAIN_FILE="$toolchain"
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
)
# The key: Qt's version, the options, the toolchain file and the compiler
# that builds it (a new MinGW makes a new Qt).
compiler=$(x86_64-w64-mingw32-g++-posix --version | head -1)
key=$( { echo "$version"; echo "$compiler"; printf '%s\n' "${options[@]}" "${cmake_options[@]}"; cat "$root/cmake/mingw-w64-x86_64.cmake"; } | sha256sum | cut -c1-16)

# One build at a time: a second run waits for the first and then finds
# its result.
cache_lock qt "Qt for Windows: waiting for the build another run makes"

if [ -f "$prefix/.quorvane-key" ] && [ "$(cat "$prefix/.quorvane-key")" = "$key" ]; then
  echo "Qt for Windows: cached in $prefix" >&2
  echo "$prefix"
  exit 0
fi

echo "Qt for Windows: building $upstream into $prefix (about 35 minutes on two cores)" >&2
start=$(date +%s)
work=$cache/work-qt-$upstream
rm -rf "$work" "$prefix"
mkdir -p "$work"
cp "$root/cmake/mingw-w64-x86_64.cmake" "$toolchain"
(
  cd "$work"
  # The source of the installed version; else the archive's newest of the
  # same Qt release (a Debian revision fixes no more than a few bugs).
  apt-get source --download-only qt6-base="$version" >/dev/null 2>&1 \
    || apt-get source --download-only qt6-base >/dev/null 2>&1 \
    || { echo "apt-get source qt6-base failed: are deb-src lines configured?" >&2; exit 1; }
  ls qt6-base_"$upstream"+*.dsc >/dev/null \
    || { echo "the archive's qt6-base source is not Qt $upstream" >&2; exit 1; }
  dpkg-source -x qt6-base_*.dsc src >/dev/null
  mkdir build
  cd build
  ../src/configure "${options[@]}" -- "${cmake_options[@]}" > configure.log 2>&1 \
    || { tail -40 configure.log >&2; exit 1; }
  cmake --build . --parallel "$(nproc)" > build.log 2>&1 || { grep -m20 -B2 -A8 'error' build.log >&2; exit 1; }
  cmake --install . > install.log 2>&1 || { tail -20 install.log >&2; exit 1; }
)
echo "$key" > "$prefix/.quorvane-key"
rm -rf "$work"
echo "Qt for Windows: built in $(( ($(date +%s) - start) / 60 )) min" >&2
echo "$prefix"
