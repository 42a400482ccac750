#!/usr/bin/env bash
# Shows the Windows installer's and uninstaller's pages under Wine on a
# private X server and saves each one, as a person clicking through sees
# it: welcome, licence, folder, finish (with "Run Quorvox", which opens the
# window); then the uninstaller with Quorvox running (its question), and,
# once it is closed, its confirmation and its last page.
# Builds first (scripts/windows-build.sh); uses a Wine prefix of its own.
#
#   scripts/windows-screenshots.sh [DIR] [WINDOWS-BUILD-DIR]
#                        (default: docs/, build-windows)
# Stops every process it started, by PID.
set -euo pipefail
source "$(dirname "$0")/setup.sh"
root=$QUORVOX_ROOT
quorvox_install_packages wine64 xvfb xauth xdotool imagemagick
out=$(realpath -m "${1:-$root/docs}")
wbuild=$(realpath -m "${2:-$root/build-windows}")
mkdir -p "$out"
"$root/scripts/windows-build.sh" "$wbuild" >/dev/null
setup=$(ls "$wbuild"/Quorvox-*-setup.exe)
version=$(basename "$setup" | sed 's/^Quorvox-\(.*\)-setup\.exe$/\1/')

work=$(mktemp -d)
chmod 700 "$work"
pids=()
cleanup() {
  set +e
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
  /usr/lib/wine/wineserver -k 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

export WINEPREFIX=$wbuild/wine-screenshots WINEDEBUG=-all WINEARCH=win64
export WINEDLLOVERRIDES="mscoree,mshtml=;winealsa.drv,wineoss.drv,winepulse.drv=d"
export XDG_RUNTIME_DIR=$work HOME=$work
wine=/usr/lib/wine/wine64
rm -rf "$WINEPREFIX"
$wine wineboot --init >/dev/null 2>&1
/usr/lib/wine/wineserver -w
Xvfb -displayfd 3 -screen 0 800x600x24 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$work/display")"

# window TITLE: the ID of the visible window so titled, once it shows.
window() {
  local w=
  for _ in $(seq 150); do
    w=$(xdotool search --onlyvisible --name "$1" | tail -1 || true)
    [ -n "$w" ] && break
    sleep 0.1
  done
  [ -n "$w" ] || { echo "windows-screenshots: no window \"$1\"" >&2; exit 1; }
  echo "$w"
}
# shot ID NAME: the window as it stands, once drawn.
shot() { sleep 1; import -window "$1" "$out/windows-$2.png"; echo "windows-screenshots: $out/windows-$2.png" >&2; }
# next ID: the page's default button (Next, Install, Finish, Uninstall).
next() { xdotool key --window "$1" Return 2>/dev/null; }

$wine "$setup" >/dev/null 2>&1 &
pids+=($!)
w=$(window "Quorvox $version Setup")
shot "$w" setup-1-welcome
next "$w"
shot "$w" setup-2-licence
next "$w"
shot "$w" setup-3-folder
next "$w"
# Installing takes a few seconds; the last page follows by itself.
sleep 5
shot "$w" setup-4-finish
next "$w"
q=$(window 'Quorvox V')
shot "$q" setup-5-run

installed='C:\Program Files\Quorvox'
$wine "$installed\\uninstall.exe" >/dev/null 2>&1 &
pids+=($!)
u=$(window "Quorvox $version Uninstall")
shot "$u" uninstall-1-running
kill "$(xdotool getwindowpid "$q")"
sleep 1
next "$u"  # Retry
sleep 2
u=$(window "Quorvox $version Uninstall")
shot "$u" uninstall-2-confirm
next "$u"
sleep 4
shot "$u" uninstall-3-finish
next "$u"
/usr/lib/wine/wineserver -w
[ ! -e "$WINEPREFIX/drive_c/Program Files/Quorvox" ] || { echo "windows-screenshots: Quorvox is still installed" >&2; exit 1; }
rm -rf "$WINEPREFIX"
