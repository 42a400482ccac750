#!/usr/bin/env bash
# The window on a Wayland compositor (Weston, headless), natively through
# Qt's Wayland plug-in: it maps with its title and the menu entry's app id,
# and Start, pressed through the accessibility bus (Weston's headless back-end
# takes no input), plays into the PulseAudio test sink of scripts/run-tests.sh.
# Usage: native_window.sh PROGRAM
set -u
program=$1
for tool in weston dbus-daemon /usr/libexec/at-spi-bus-launcher parec; do
  command -v "$tool" >/dev/null || { echo "wayland: $tool is missing (packages weston, dbus-daemon, at-spi2-core, pulseaudio-utils)"; exit 1; }
done
[ -e /usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqwayland-generic.so ] ||
  { echo "wayland: Qt's Wayland plug-in is missing (package qt6-wayland)"; exit 1; }
[ "${QUORVOX_TEST_PULSE:-}" = 1 ] || { echo "wayland: no test sound server: ${QUORVOX_TEST_PULSE:-run through scripts/run-tests.sh}"; exit 1; }

d=$(mktemp -d)
chmod 700 "$d"
wl= bus= q= rec=
cleanup() {
  for p in $rec $q $wl $bus; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$d"
}
trap cleanup EXIT
# The compositor and the window share a runtime directory of their own; the
# sound server's socket is named by PULSE_SERVER, so it is still found.
export XDG_RUNTIME_DIR=$d
weston --backend=headless-backend.so --socket=quorvox-test --idle-time=0 --log="$d/weston.log" &
wl=$!
for _ in $(seq 100); do [ -S "$d/quorvox-test" ] && break; sleep 0.05; done
[ -S "$d/quorvox-test" ] || { echo "wayland: weston did not start"; cat "$d/weston.log"; exit 1; }

dbus-daemon --session --fork --nopidfile --print-address=6 --print-pid=7 6>"$d/bus" 7>"$d/bus.pid" ||
  { echo "wayland: the D-Bus session did not start"; exit 1; }
bus=$(cat "$d/bus.pid")
export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$d/bus")

parec --raw --latency-msec=20 -d testsink.monitor --format=s16le --rate=44100 --channels=2 >"$d/sink.raw" &
rec=$!
# No X display, no platform named: Qt finds the compositor by itself.
env -u DISPLAY -u QT_QPA_PLATFORM WAYLAND_DISPLAY=quorvox-test WAYLAND_DEBUG=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
  "$program" >"$d/window.log" 2>&1 &
q=$!

# Start, then, after a second of sound, STOP; the button's caption says it played.
/usr/bin/python3 - <<'PY'
import sys, time
import pyatspi

def find(obj, role, name):
    try:
        if obj.getRole() == role and obj.name == name:
            return obj
        for i in range(obj.childCount):
            child = obj.getChildAtIndex(i)
            found = child is not None and find(child, role, name)
            if found:
                return found
    except Exception:
        pass
    return None

def button(name, seconds=15):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == "Quorvox":
                found = find(app, pyatspi.ROLE_PUSH_BUTTON, name)
                if found:
                    return found
        time.sleep(0.1)
    sys.exit(f"wayland: no button {name!r} on the accessibility bus")

button("Start").queryAction().doAction(0)
stop = button("STOP", 5)
time.sleep(1.0)
stop.queryAction().doAction(0)
button("Start", 5)
PY
status=$?

fail=$status
log=$(grep -v '^ALSA lib' "$d/window.log")
app_id=$(printf '%s\n' "$log" | grep -o 'set_app_id("[^"]*")' | head -n1)
title=$(printf '%s\n' "$log" | grep -o 'set_title("[^"]*")' | head -n1)
[ "$app_id" = 'set_app_id("org.quorvox.Quorvox")' ] || { echo "wayland: the window's app id: ${app_id:-none}"; fail=1; }
[ "$title" = 'set_title("  Quorvox V 1.0")' ] || { echo "wayland: the window's title: ${title:-none}"; fail=1; }
kill "$rec"; wait "$rec" 2>/dev/null; rec=
# Sound reached the sink: some frame of the recording is not silent.
if ! od -An -v -tx1 "$d/sink.raw" | grep -q '[1-9a-f]'; then
  echo "wayland: nothing reached the sink ($(stat -c %s "$d/sink.raw") bytes recorded, all silent)"
  fail=1
fi
if [ $fail -ne 0 ]; then
  echo "the window said:"; printf '%s\n' "$log" | grep -v '^\[' | tail -n 20
fi
exit $fail
