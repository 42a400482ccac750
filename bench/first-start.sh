#!/usr/bin/env bash
# Start to sound at the sink for the window's first Start after launch and
# for the Starts after it: the real program under Xvfb, a private PulseAudio
# null sink recorded from its monitor, Start and Stop pressed with Enter.
# Times are from the key press to the first sound recorded, in ms; the
# recorder's own start-up lag (a constant of the run) is in all of them
# alike, so the first and later Starts compare as they are. Build first
# (./run); needs xvfb, xdotool and python3-numpy.
# Usage: bench/first-start.sh [RUNS]   (default 3 launches)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-3}
source "$root/bench/sound-server.sh" pulse
xv= q= rec=
stop_all() {
  for p in $rec $q $xv; do kill "$p" 2>/dev/null || true; done
  wait $rec $q $xv 2>/dev/null || true
  rec= q= xv=
}
trap 'stop_all; "$root/scripts/sound-server.sh" stop "$d/server"; rm -rf "$d"' EXIT
Xvfb -displayfd 5 -screen 0 640x480x24 5>"$d/display" >/dev/null 2>&1 &
xv=$!
for _ in $(seq 100); do [ -s "$d/display" ] && break; sleep 0.05; done
export DISPLAY=:$(head -n1 "$d/display")
now() { date +%s.%N; }

for run in $(seq "$runs"); do
  rec_start=$(now)
  parec --raw --latency-msec=20 -d testsink.monitor --format=s16le --rate=44100 --channels=2 >"$d/rec.raw" &
  rec=$!
  QT_QPA_PLATFORM=xcb "$root/build/quorvox" >/dev/null 2>&1 &
  q=$!
  for _ in $(seq 200); do
    xdotool search --onlyvisible --name '^  Quorvox V 1.0$' >/dev/null 2>&1 && break
    sleep 0.05
  done
  sleep 2  # settled: nothing of the sound path loaded yet
  presses=()
  for _ in 1 2 3; do
    presses+=("$(now)"); xdotool key Return; sleep 1.5   # Start
    xdotool key Return; sleep 1                           # Stop
  done
  kill "$q"; wait "$q" 2>/dev/null || true; q=
  kill "$rec"; wait "$rec" 2>/dev/null || true; rec=
  /usr/bin/python3 - "$d/rec.raw" "$rec_start" "${presses[@]}" <<'PY'
import sys
import numpy as np
samples = np.fromfile(sys.argv[1], "<i2").reshape(-1, 2)
start = float(sys.argv[2])
loud = np.flatnonzero(np.any(samples != 0, axis=1))
out = []
for press in map(float, sys.argv[3:]):
    at = int((press - start) * 44100)
    after = loud[loud >= at]
    out.append(f"{(after[0] - at) / 44.1:.0f}" if len(after) else "none")
print("Start to sound, ms: first", out[0], "| then", " ".join(out[1:]))
PY
done
