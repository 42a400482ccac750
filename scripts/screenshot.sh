#!/usr/bin/env bash
# Shows the real window under Xvfb with a private sound server, saves a
# screenshot of it as started (window.png), starts a slow sweep with
# half-octave markers with the mouse and Enter, saves a second screenshot
# once the first marker has passed (window-playing.png), and prints the
# window's peak resident memory.
# Installs what it needs (ImageMagick's import, xdotool) like ./run does, and
# builds first. Each run takes a free display, so two may run at once.
# Usage: scripts/screenshot.sh [OUTPUT_DIR]   (default docs/)
set -euo pipefail
source "$(dirname "$0")/setup.sh"
quorvox_install_test_packages imagemagick xdotool
quorvox_build "$QUORVOX_ROOT/build" -DCMAKE_BUILD_TYPE=Release -DQUORVOX_TESTS=ON >&2
root=$QUORVOX_ROOT
out=${1:-$root/docs}
mkdir -p "$out"
d=$(mktemp -d); chmod 700 "$d"
export XDG_RUNTIME_DIR="$d" HOME="$d" PULSE_SERVER="unix:$d/native"
pa= xv= q=
cleanup() {
  set +e
  [ -n "$q" ] && kill "$q" 2>/dev/null
  [ -n "$xv" ] && kill "$xv" 2>/dev/null
  [ -n "$pa" ] && kill "$pa" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$d"
}
trap cleanup EXIT
pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --log-target=newfile:"$d/pa.log" \
  --load="module-native-protocol-unix socket=$d/native auth-anonymous=1" \
  --load="module-null-sink sink_name=shotsink rate=44100 channels=2 format=s16le norewinds=1" &
pa=$!
# The server picks a free display number and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 640x480x24 3>"$d/display" >/dev/null 2>&1 &
xv=$!
for _ in $(seq 100); do [ -s "$d/display" ] && break; sleep 0.05; done
[ -s "$d/display" ] || { echo "screenshot: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$d/display")"
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.05; done

"$root/build/quorvox" & q=$!
for _ in $(seq 100); do xdotool search --onlyvisible --name 'Quorvox V' >/dev/null 2>&1 && break; sleep 0.05; done
sleep 0.5
# The window is centred: 443 x 388 client area at 98, 46 on a 640 x 480 screen.
import -window root -crop 445x390+97+45 +repage "$out/window.png"
xdotool mousemove 302 188 click 1   # "Slow"
sleep 0.3
xdotool mousemove 313 346 click 1   # the half-octave marker's "Enabled"
sleep 0.3
xdotool mousemove 0 0 key Return    # Start is the default button
# The speech range's first marker comes in the 16th chunk, at 4 s.
peak=0
for _ in $(seq 20); do
  r=$(awk '/VmHWM/{print $2}' "/proc/$q/status"); [ "$r" -gt "$peak" ] && peak=$r; sleep 0.25
done
import -window root -crop 445x390+97+45 +repage "$out/window-playing.png"
echo "saved $out/window.png and $out/window-playing.png"
echo "peak resident memory while a slow sweep plays: $((peak / 1024)) MB"
