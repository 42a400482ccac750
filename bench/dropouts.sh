#!/usr/bin/env bash
# Plays a 45 s slow sweep through the real window into a private test sink
# under load, paplay beside it, and prints the table of dropouts, latencies
# at the sink and CPU. The loads: --loads=0,2,4 (busy loops in this session,
# the default), --external-loads=6,8 (busy loops each in a session of its
# own, as other programs run) and --build-load (a parallel build of Quorvox
# in a session of its own, in a scratch build tree made here). About two
# minutes a load. Build first (./test or ./run).
#
# A first argument --system=S picks the sound system: pulse (the default),
# pipewire (its PulseAudio server), jack (jackd's dummy driver; the window
# plays into a recording client), alsa (no server: the tests' user-space
# card behind ALSA's default device, which records what its clock plays).
# paplay runs beside pulse and pipewire only. Other arguments go to the
# benchmark: --loads=0,2 --no-paplay, and --program=play, which measures
# `build/quorvox --play --speed slow --markers --range wide` in place of the
# window, against `build/quorvox --render` of the same settings: the
# underruns as its line reports them, first sound from the process's start,
# SIGTERM and SIGINT to silence, and its user and system time over the
# sweep (QUORVOX_REALTIME=off as for the window; QUORVOX_BENCH_KEEP_LOG=1
# prints its lines).
#
# --signal (after --system=pipewire or jack) measures in place of the sweep
# `quorvox --play` of a 20 s pink noise at 192000 Hz, 8 outputs, 32-bit
# float, exact, against its --render: dropouts and frames at the sink (the
# null sink's monitor in floats; on JACK a recording client's floats), and
# CPU per second beside paplay and pw-play of the rendered file (on
# PipeWire). It takes --loads= and --external-loads= as above.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
system=pulse
if [ "${1:-}" != "" ] && [ "${1#--system=}" != "$1" ]; then
  system=${1#--system=}
  shift
fi
if [ "${1:-}" = --signal ]; then
  shift
  exec "$root/bench/signal-dropouts.sh" "$system" "$@"
fi
extra=()
case $system in
pulse | pipewire)
  source "$root/bench/sound-server.sh" "$system"
  export QUORVOX_BENCH_SINK=pulse
  ;;
jack)
  source "$root/bench/sound-server.sh" jack
  export QUORVOX_BENCH_SINK=jack PULSE_SERVER=unix:/nonexistent
  extra=(--no-paplay)
  ;;
alsa)
  d=$(mktemp -d)
  chmod 700 "$d"
  trap 'rm -rf "$d"' EXIT
  card="$root/build/tests/libquorvox_test_card.so"
  cat >"$d/asound.conf" <<CONF
pcm_type.quorvox_test_card { lib "$card" }
ctl_type.quorvox_test_card { lib "$card" }
pcm.!default { type quorvox_test_card rate 44100 record "$d/played.raw" }
ctl.!default { type quorvox_test_card }
CONF
  export XDG_RUNTIME_DIR=$d ALSA_CONFIG_PATH=$d/asound.conf QUORVOX_BENCH_SINK=file:$d/played.raw
  export PULSE_SERVER=unix:/nonexistent JACK_DEFAULT_SERVER=quorvox-no-server
  extra=(--no-paplay)
  ;;
*)
  echo "dropouts.sh: --system takes pulse, pipewire, jack or alsa" >&2
  exit 2
  ;;
esac
for a in "$@"; do
  if [ "$a" = --build-load ]; then
    # The compiles must cost what they cost: no compiler cache.
    export QUORVOX_BENCH_BUILD_DIR=${QUORVOX_BENCH_BUILD_DIR:-/tmp/quorvox-bench-build}
    env -u CMAKE_CXX_COMPILER_LAUNCHER -u CMAKE_C_COMPILER_LAUNCHER \
      cmake -S "$root" -B "$QUORVOX_BENCH_BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  fi
done
"$root/build/bench/quorvox_dropout_bench" "${extra[@]}" "$@"
