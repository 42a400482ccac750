#!/usr/bin/env bash
# Follows the README's "First sound" steps for a bare machine, word for word,
# on a fresh minimal Debian 12 root (debootstrap), and times a clone of this
# repository to the first sound at the sound server's sink. The check adds
# only what the README leaves to the person: a display (Xvfb), the Enter key
# on the window (xdotool) and an ear (parec on the sink's monitor), which it
# installs after ./run's set-up, so they hide no missing step. As root;
# 10 to 20 minutes, most of it ./run installing and building; never run by
# ./test. Installs debootstrap when missing.
# Usage: scripts/first-sound-check.sh
set -u
source "$(dirname "$0")/setup.sh"
source "$(dirname "$0")/debian-root.sh"
quorvox_debian_root first-sound-check
chroot "$R" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root bash -c 'apt-get update -qq >/dev/null 2>&1'

cat >"$R/root/steps.sh" <<'STEPS'
set -u
t0=$1
at() { awk -v a="$(date +%s.%N)" -v b="$t0" 'BEGIN { printf "%4.0f s", a - b }'; }
cd /root/quorvox
# Steps 1 and 2.
./run --version >/root/run.log 2>&1 || { echo "./run --version failed:"; tail -n 20 /root/run.log; exit 1; }
echo "$(at): ./run --version printed $(tail -n1 /root/run.log)"
# Step 2, then the display, the key and the ear.
apt-get install -y -qq --no-install-recommends pulseaudio >/root/server.log 2>&1 ||
  { echo "the sound server did not install:"; tail -n 20 /root/server.log; exit 1; }
apt-get install -y -qq --no-install-recommends pulseaudio-utils xvfb xauth xdotool >/root/tools.log 2>&1 ||
  { echo "the check's own tools did not install:"; tail -n 20 /root/tools.log; exit 1; }
echo "$(at): the sound server installed"
# Step 3.
pulseaudio --start --exit-idle-time=-1 2>/dev/null || { echo "pulseaudio --start failed"; exit 1; }
trap 'pulseaudio --kill 2>/dev/null' EXIT  # it would outlive the root
build/quorvox --list-devices | sed "s/^/$(at): --list-devices: /"
# Step 4 at "the machine's own display", here Xvfb; step 5 with the Enter key.
Xvfb :7 -screen 0 640x480x24 >/dev/null 2>&1 &
xv=$!
export DISPLAY=:7
parec --raw --latency-msec=20 -d @DEFAULT_MONITOR@ --format=s16le --rate=44100 --channels=2 >/root/sink.raw &
rec=$!
./run >/root/window.log 2>&1 &
q=$!
for _ in $(seq 400); do xdotool search --onlyvisible --name '^  Quorvox V 1.0$' >/dev/null 2>&1 && break; sleep 0.05; done
echo "$(at): the window shows"
xdotool key Return
heard=
for _ in $(seq 100); do
  od -An -tx1 -v /root/sink.raw | grep -q '[1-9a-f]' && { heard=1; break; }
  sleep 0.1
done
kill $q $rec $xv 2>/dev/null; wait 2>/dev/null
[ -n "$heard" ] || { echo "$(at): no sound at the sink; the window said:"; grep -v '^ALSA lib' /root/window.log; exit 1; }
echo "$(at): first sound at the sink"
STEPS
t0=$(date +%s.%N)
git clone -q "$QUORVOX_ROOT" "$R/root/quorvox" || { echo "clone failed"; exit 1; }
chroot "$R" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root TERM=dumb bash /root/steps.sh "$t0" 2>&1 |
  grep -v -e '^ALSA lib' -e 'not intended to be run as root'
exit "${PIPESTATUS[0]}"
