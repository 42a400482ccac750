#!/usr/bin/env bash
# Plays a 45 s slow sweep through the real window into a private PulseAudio
# null sink with 0, 2 and 4 busy loops, paplay beside it, and prints the
# table of dropouts, latencies at the sink and CPU. About seven minutes.
# Build first (./test or ./run). Arguments go to the benchmark: --loads=0,2
# --no-paplay.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/bench/sound-server.sh" benchsink
"$root/build/bench/quorvox_dropout_bench" "$@"
