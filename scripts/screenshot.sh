#!/usr/bin/env bash
# Shows the real window under Xvfb with a private sound server, saves a
# screenshot of it as started (docs/window.png), starts a slow sweep with the
# mouse and Enter, saves a second screenshot while it plays, and prints the
# window's peak resident memory. Build first (./run or ./test).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/docs}
d=$(mktemp -d); chmod 700 "$d"
export XDG_RUNTIME_DIR="$d" HOME="$d" PULSE_SERVER="unix:$d/native"
pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --log-target=newfile:"$d/pa.log" \
  --load="module-native-protocol-unix socket=$d/native auth-anonymous=1" \
  --load="module-null-sink sink_name=shotsink rate=44100 channels=2 format=s16le norewinds=1" &
pa=$!
Xvfb :55 -screen 0 640x480x24 >/dev/null 2>&1 &
xv=$!
q=
cleanup() {
  set +e
  [ -n "$q" ] && kill "$q" 2>/dev/null
  kill "$xv" "$pa" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$d"
}
trap cleanup EXIT
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.05; done
sleep 1
export DISPLAY=:55
"$root/build/quorvox" & q=$!
sleep 2
# The window is centred: 443 x 388 client area at 98, 46 on a 640 x 480 screen.
import -window root -crop 445x390+97+45 +repage "$out/window.png"
xdotool mousemove 302 188 click 1   # "Slow"
sleep 0.3
xdotool key Return                  # Start is the default button
peak=0
for _ in $(seq 40); do
  r=$(awk '/VmHWM/{print $2}' "/proc/$q/status"); [ "$r" -gt "$peak" ] && peak=$r; sleep 0.25
done
import -window root -crop 445x390+97+45 +repage "$out/window-playing.png"
echo "peak resident memory while a slow sweep plays: $((peak / 1024)) MB"
