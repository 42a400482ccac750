#!/usr/bin/env bash
# Plays a 45 s slow sweep through the real window into a private null sink
# with 0, 2 and 4 busy loops, paplay beside it, and prints the table of
# dropouts, latencies at the sink and CPU. About seven minutes.
# Build first (./test or ./run). A first argument --system=pipewire plays
# through PipeWire's PulseAudio server instead of PulseAudio. Other
# arguments go to the benchmark: --loads=0,2 --no-paplay.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
system=pulse
if [ "${1:-}" != "" ] && [ "${1#--system=}" != "$1" ]; then
  system=${1#--system=}
  shift
fi
source "$root/bench/sound-server.sh" "$system"
"$root/build/bench/quorvox_dropout_bench" "$@"
