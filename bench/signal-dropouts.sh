#!/usr/bin/env bash
# bench/dropouts.sh --system=S --signal: an exact 192 kHz, 8-channel, float
# play of a measurement signal under load, compared frame for frame with
# its render at the sink, with its CPU per second beside paplay and pw-play
# of the same file where the system has them. See bench/dropouts.sh.
#
#   signal-dropouts.sh pipewire|jack [--loads=0,2,4] [--external-loads=6,8]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
system=$1
shift
rate=192000 channels=8 seconds=20
loads=() external=()
for a in "$@"; do
  case $a in
  --loads=*) IFS=, read -ra loads <<<"${a#--loads=}" ;;
  --external-loads=*) IFS=, read -ra external <<<"${a#--external-loads=}" ;;
  *) echo "signal-dropouts.sh: unknown argument $a" >&2; exit 2 ;;
  esac
done
[ ${#loads[@]} -gt 0 ] || [ ${#external[@]} -gt 0 ] || loads=(0 2 4)
case $system in
pipewire) source "$root/bench/sound-server.sh" pipewire "$rate" "$channels" float32le ;;
jack) source "$root/bench/sound-server.sh" jack "$rate" ;;
*) echo "signal-dropouts.sh: --signal plays on pipewire or jack" >&2; exit 2 ;;
esac
q=$root/build/quorvox
signal=(--signal pink --seed 7 --seconds "$seconds" --outputs "$channels" --format f32)
work=$(mktemp -d)
trap '"$root/scripts/sound-server.sh" stop "$d/server"; rm -rf "$d" "$work"' EXIT
"$q" "${signal[@]}" --rate "$rate" --render "$work/ref.wav"

# Busy loops, as the window's benchmark makes them: N in this session, or
# each in a session of its own.
load_pids=()
start_load() {
  local n=$1 own=$2 i
  for ((i = 0; i < n; i++)); do
    if [ "$own" = own ]; then
      setsid sh -c 'while :; do :; done' &
    else
      sh -c 'while :; do :; done' &
    fi
    load_pids+=($!)
  done
}
stop_load() {
  local pid
  for pid in "${load_pids[@]}"; do kill -KILL "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  load_pids=()
}

# The recorder, at realtime priority where granted and with a deep buffer,
# so that it loses nothing of its own under the loads it measures.
rec_pid=
start_recorder() {
  rm -f "$work/rec.raw"
  if [ "$system" = jack ]; then
    chrt -f 10 "$root/build/bench/quorvox_float_recorder" "$work/rec.raw" "$channels" "$rate" $((seconds + 15)) \
      >"$work/rec.out" &
    rec_pid=$!
    for _ in $(seq 100); do grep -q ready "$work/rec.out" 2>/dev/null && return; sleep 0.05; done
  else
    chrt -f 10 parec --raw --latency-msec=1000 -d testsink.monitor --format=float32le --rate="$rate" \
      --channels="$channels" \
      --channel-map=front-left,front-right,front-center,lfe,rear-left,rear-right,side-left,side-right \
      >"$work/rec.raw" &
    rec_pid=$!
    for _ in $(seq 100); do [ -n "$(pactl list short source-outputs)" ] && return; sleep 0.05; done
  fi
}
stop_recorder() {
  sleep 1.5  # what the servers hold reaches the recorder
  kill -TERM "$rec_pid" 2>/dev/null || kill -INT "$rec_pid"
  wait "$rec_pid" || true
}

# run NAME LOAD COMMAND...: one row.
run() {
  local name=$1 load=$2 times
  shift 2
  start_recorder
  TIMEFORMAT='%U %S %R'
  times=$({ time "$@" >/dev/null 2>"$work/player.log"; } 2>&1)
  stop_recorder
  read -r user sys real <<<"$times"
  local cpu
  cpu=$(awk -v u="$user" -v s="$sys" -v r="$real" 'BEGIN { printf "%.2f %%", 100 * (u + s) / r }')
  echo "| $name | $load | $(/usr/bin/python3 "$root/bench/signal_dropouts.py" "$work/ref.wav" "$work/rec.raw") | $cpu |"
}

device=()
[ "$system" = jack ] && device=(--device jack:quorvox-bench-floats)
echo "| player | load | dropouts | silent frames inserted | frames lost | frames matched | CPU per second |"
echo "|---|---|---|---|---|---|---|"
rows() {
  local load=$1
  run "quorvox --play" "$load" env QUORVOX_REALTIME=off "$q" "${signal[@]}" --play --quiet "${device[@]}"
  if [ "$system" = pipewire ]; then
    run paplay "$load" paplay -d testsink "$work/ref.wav"
    run pw-play "$load" env PIPEWIRE_REMOTE="$d/server/pipewire-0" pw-play --target testsink "$work/ref.wav"
  fi
}
for n in "${loads[@]}"; do
  start_load "$n" same
  rows "$n busy loops"
  stop_load
done
for n in "${external[@]}"; do
  start_load "$n" own
  rows "$n loops in sessions of their own"
  stop_load
done
