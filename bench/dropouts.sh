#!/usr/bin/env bash
# Plays a 45 s slow sweep through the real window into a private PulseAudio
# null sink with 0, 2 and 4 busy loops, paplay beside it, and prints the
# table of dropouts, latencies at the sink and CPU. About six minutes. Build
# first (./test or ./run). Arguments go to the benchmark: --loads=0,2
# --no-paplay.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
d=$(mktemp -d)
chmod 700 "$d"
export XDG_RUNTIME_DIR="$d" HOME="$d" PULSE_SERVER="unix:$d/native"
pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --log-target=newfile:"$d/pa.log" \
  --load="module-native-protocol-unix socket=$d/native auth-anonymous=1" \
  --load="module-null-sink sink_name=benchsink rate=44100 channels=2 format=s16le norewinds=1" &
pa=$!
trap 'kill -TERM $pa 2>/dev/null; wait $pa 2>/dev/null; rm -rf "$d"' EXIT
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.05; done
"$root/build/bench/quorvox_dropout_bench" "$@"
