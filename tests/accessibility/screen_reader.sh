#!/usr/bin/env bash
# Runs the real window under Xvfb with Qt's bridge to the accessibility bus
# switched on, in a private D-Bus session, and reads it through AT-SPI as a
# screen reader does (screen_reader.py). Needs the test sound server of
# scripts/run-tests.sh (PULSE_SERVER) for the readings of a playing sweep.
# Usage: screen_reader.sh PROGRAM [READER.py [ARGUMENTS...]]: the reader
# (screen_reader.py unless named) reads the program started with the arguments.
set -u
program=$1
reader=${2:-screen_reader.py}
shift $(( $# < 2 ? $# : 2 ))
here=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb dbus-daemon /usr/libexec/at-spi-bus-launcher; do
  command -v "$tool" >/dev/null || { echo "screen_reader: $tool is missing (packages xvfb, dbus-daemon, at-spi2-core)"; exit 1; }
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "screen_reader: python3-pyatspi is missing"; exit 1; }

d=$(mktemp -d)
chmod 700 "$d"
xv= bus= q=
cleanup() {
  for p in $q $xv $bus; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$d"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR=$d
source "$(dirname "$0")/../virtual_x.sh"
start_xvfb screen_reader

# After the display: the services the bus starts (the key synthesiser
# among them) inherit it.
dbus-daemon --session --fork --nopidfile --print-address=6 --print-pid=7 6>"$d/bus" 7>"$d/bus.pid" ||
  { echo "screen_reader: the D-Bus session did not start"; exit 1; }
bus=$(cat "$d/bus.pid")
export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$d/bus")

QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$program" "$@" >"$d/window.log" 2>&1 &
q=$!
/usr/bin/python3 "$here/$reader"
status=$?
if [ $status -ne 0 ]; then
  echo "the window said:"
  grep -v '^ALSA lib' "$d/window.log" | tail -n 20
fi
exit $status
