#!/usr/bin/env bash
# Cross-builds Quorvox for Windows (the program, its tests and benchmarks)
# with MinGW-w64 against the tool chain of scripts/windows-toolchain.sh, made
# first if missing, and puts together a folder a Windows user can run:
# quorvox.exe with the DLLs and the Qt plug-ins it loads, and a zip of it.
#
#   scripts/windows-build.sh [BUILD-DIR]     (default: build-windows)
# Prints the folder's path on its last line.
set -euo pipefail
source "$(dirname "$0")/setup.sh"
quorvox_install_packages nsis  # the fonts the folder carries; the installer

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
build=$(realpath -m "${1:-$root/build-windows}")

# QUORVOX_WINDOWS_PREFIXES (a CMAKE_PREFIX_PATH with a qt-, sndfile-,
# gtest- and benchmark- prefix) names a tool chain made otherwise.
prefixes=${QUORVOX_WINDOWS_PREFIXES:-$("$here/windows-toolchain.sh" | tail -1)}
qt=$(tr ';' '\n' <<<"$prefixes" | grep '/qt-')
sndfile=$(tr ';' '\n' <<<"$prefixes" | grep '/sndfile-')

t0=$SECONDS
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$here/mingw-w64.cmake" -DCMAKE_PREFIX_PATH="$prefixes" \
  -DQT_HOST_PATH=/usr -DQt6HostInfo_DIR=/usr/lib/x86_64-linux-gnu/cmake/Qt6HostInfo >/dev/null
cmake --build "$build"
echo "windows-build: cross-build $((SECONDS - t0)) s" >&2

# The test programs find Qt's platform plug-ins beside them, as the program does.
mkdir -p "$build/platforms"
cp "$qt/plugins/platforms/qoffscreen.dll" "$qt/plugins/platforms/qwindows.dll" "$build/platforms/"
# And libsndfile, which a signal's file loads from the program's folder (the
# folder a user gets does not carry it yet: it would take the install past
# its 30 MB).
cp "$sndfile/bin/libsndfile.dll" "$build/"

# The folder: the program, the libraries it loads and Qt's plug-ins.
runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
package=$build/Quorvox
rm -rf "$package" "$build/Quorvox-windows-x64.zip"
mkdir -p "$package/platforms" "$package/styles"
# The window program, its console companion, the code they share and the
# window's module.
cp "$build/quorvox.exe" "$build/quorvox.com" "$build/quorvox-program.dll" "$build/quorvox-window.dll" "$package/"
cp "$qt/bin/Qt6Core.dll" "$qt/bin/Qt6Gui.dll" "$qt/bin/Qt6Widgets.dll" \
  "$runtime/libstdc++-6.dll" "$runtime/libgcc_s_seh-1.dll" /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll "$package/"
# The window's platform, and the one a render runs on with no window.
cp "$qt/plugins/platforms/qwindows.dll" "$qt/plugins/platforms/qoffscreen.dll" "$package/platforms/"
cp "$qt/plugins/styles/"*.dll "$package/styles/" 2>/dev/null || rmdir "$package/styles"
# The window's face, which Windows does not have, with its licence.
mkdir -p "$package/fonts"
cp /usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf /usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf \
  "$package/fonts/"
# Text files as Windows' own tools show them: CRLF line ends.
crlf() { sed 's/\r$//; s/$/\r/' "$@"; }
crlf /usr/share/doc/fonts-dejavu-extra/copyright >"$package/fonts/COPYRIGHT.txt"
# Quorvox's licence, then what the libraries beside it come under, with the
# licence texts the LGPL asks to go along (the installer's licence page
# shows COPYRIGHT.txt).
{ crlf "$root/LICENSE"; printf '\r\n\r\n'; crlf "$root/data/windows/bundled-libraries.txt"; } >"$package/COPYRIGHT.txt"
mkdir -p "$package/licenses"
crlf /usr/share/common-licenses/LGPL-3 >"$package/licenses/LGPL-3.txt"
crlf /usr/share/common-licenses/GPL-3 >"$package/licenses/GPL-3.txt"
crlf /usr/share/doc/mingw-w64-common/copyright >"$package/licenses/mingw-w64.txt"
# Without their debug sections (libstdc++ alone: 23.7 MB, 2 MB without).
find "$package" -name '*.exe' -o -name '*.com' -o -name '*.dll' | xargs x86_64-w64-mingw32-strip
(cd "$build" && cmake -E tar cf Quorvox-windows-x64.zip --format=zip Quorvox)

# The installer, with the folder's files named one by one, so that the
# uninstaller removes exactly those, and finds the ones a running Quorvox
# holds.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
setup=$build/Quorvox-$version-setup.exe
rm -f "$setup"
(
  cd "$package"
  find . -type d | sort | while read -r d; do
    d=${d#.}
    d=${d#/}
    echo "SetOutPath \"\$INSTDIR${d:+\\${d//\//\\}}\""
    find "./$d" -mindepth 1 -maxdepth 1 -type f | sort | while read -r f; do echo "File \"$package/${f#./}\""; done
  done >"$build/installer-files.nsh"
  find . -type f | sort | while read -r f; do f=${f#./}; echo "Delete \"\$INSTDIR\\${f//\//\\}\""; done \
    >"$build/installer-unfiles.nsh"
  find . -mindepth 1 -type d | sort -r | while read -r d; do d=${d#./}; echo "RMDir \"\$INSTDIR\\${d//\//\\}\""; done \
    >"$build/installer-undirs.nsh"
  # A program or library of the folder that a running Quorvox holds.
  find . -type f \( -name '*.exe' -o -name '*.com' -o -name '*.dll' \) | sort | while read -r f; do
    f=${f#./}; echo "!insertmacro QuorvoxInUse \"\$INSTDIR\\${f//\//\\}\""
  done >"$build/installer-inuse.nsh"
)
makensis -V2 -DVERSION="$version" -DOUTFILE="$setup" -DICON="$build/icons/quorvox.ico" \
  -DFILES="$build/installer-files.nsh" -DUNFILES="$build/installer-unfiles.nsh" -DUNDIRS="$build/installer-undirs.nsh" -DINUSE="$build/installer-inuse.nsh" \
  -DLICENSE="$package/COPYRIGHT.txt" "$root/data/windows/installer.nsi" >&2
echo "$package"
