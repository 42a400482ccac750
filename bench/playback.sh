#!/usr/bin/env bash
# Runs the playback benchmark against a private PulseAudio server whose only
# sink is a null sink, then stops the server. Build first (./test or ./run).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/bench/sound-server.sh" pulse
"$root/build/bench/quorvox_playback_bench" "$@"
