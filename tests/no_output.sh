#!/usr/bin/env bash
# With no sound output at all (no server, ALSA without devices), Start keeps
# its classic box and the terminal gets one line saying how to start a server.
# Usage: no_output.sh PROGRAM
set -u
program=$1
source "$(dirname "$0")/virtual_x.sh"
x_test no_output xdotool
: >"$d/alsa.conf"

env -u JACK_DEFAULT_SERVER XDG_RUNTIME_DIR="$d" HOME="$d" QT_QPA_PLATFORM=xcb PULSE_SERVER="unix:$d/nobody" \
  ALSA_CONFIG_PATH="$d/alsa.conf" JACK_NO_START_SERVER=1 "$program" >"$d/out" 2>&1 &
q=$!
for _ in $(seq 200); do
  xdotool search --onlyvisible --name '^  Quorvox V 1.0$' >/dev/null 2>&1 && break
  sleep 0.05
done
xdotool key Return  # Start: the window takes the keyboard itself
for _ in $(seq 200); do
  grep -q 'no sound output opened' "$d/out" && break
  sleep 0.05
done
# Which server it says to start is the machine's: the play's table sets the PATH for each.
if [ "$(grep -c . "$d/out")" != 1 ] ||
  ! grep -q "^quorvox: no sound output opened: no sound server answers.*; 'quorvox --list-devices' lists the outputs Quorvox sees$" "$d/out"; then
  echo "no_output: after Start with no output the program said:"; cat "$d/out"
  exit 1
fi
