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

t0=$SECONDS
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$here/mingw-w64.cmake" -DCMAKE_PREFIX_PATH="$prefixes" \
  -DQT_HOST_PATH=/usr -DQt6HostInfo_DIR=/usr/lib/x86_64-linux-gnu/cmake/Qt6HostInfo >/dev/null
cmake --build "$build"
echo "windows-build: cross-build $((SECONDS - t0)) s" >&2

# The test programs find Qt's platform plug-ins beside them, as the program does.
mkdir -p "$build/platforms"
cp "$qt/plugins/platforms/qoffscreen.dll" "$qt/plugins/platforms/qwindows.dll" "$build/platforms/"

# The folder: the program, the libraries it loads and Qt's plug-ins.
runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
package=$build/Quorvox
rm -rf "$package" "$build/Quorvox-windows-x64.zip"
mkdir -p "$package/platforms" "$package/styles"
cp "$build/quorvox.exe" "$build/quorvox-window.dll" "$package/"
x86_64-w64-mingw32-strip "$package/quorvox.exe" "$package/quorvox-window.dll"
cp "$qt/bin/Qt6Core.dll" "$qt/bin/Qt6Gui.dll" "$qt/bin/Qt6Widgets.dll" \
  "$runtime/libstdc++-6.dll" "$runtime/libgcc_s_seh-1.dll" /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll "$package/"
# The window's platform, and the one a render runs on with no window.
cp "$qt/plugins/platforms/qwindows.dll" "$qt/plugins/platforms/qoffscreen.dll" "$package/platforms/"
cp "$qt/plugins/styles/"*.dll "$package/styles/" 2>/dev/null || rmdir "$package/styles"
# The window's face, which Windows does not have, with its licence.
mkdir -p "$package/fonts"
cp /usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf /usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf \
  "$package/fonts/"
cp /usr/share/doc/fonts-dejavu-extra/copyright "$package/fonts/COPYRIGHT.txt"
cp "$root/data/copyright" "$package/COPYRIGHT.txt"
(cd "$build" && cmake -E tar cf Quorvox-windows-x64.zip --format=zip Quorvox)

# The installer, with the folder's files named one by one, so that the
# uninstaller removes exactly those.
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
  {
    find . -type f | sort | while read -r f; do f=${f#./}; echo "Delete \"\$INSTDIR\\${f//\//\\}\""; done
    find . -mindepth 1 -type d | sort -r | while read -r d; do d=${d#./}; echo "RMDir \"\$INSTDIR\\${d//\//\\}\""; done
  } >"$build/installer-unfiles.nsh"
)
makensis -V2 -DVERSION="$version" -DOUTFILE="$setup" -DICON="$build/icons/quorvox.ico" \
  -DFILES="$build/installer-files.nsh" -DUNFILES="$build/installer-unfiles.nsh" "$root/data/windows/installer.nsi" >&2
echo "$package"
