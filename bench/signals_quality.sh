#!/usr/bin/env bash
# The measurement signals' accuracy beside sox and ffmpeg (the tables of
# docs/signal-quality.md's measurement-signal section). Installs what it
# needs; a minute or so; never run by ./test.
#
# Usage: bench/signals_quality.sh [BUILD_DIR]   (default ./build)
set -euo pipefail
source "$(dirname "$0")/../scripts/setup.sh"
root=$QUORVOX_ROOT
build=${1:-${QUORVOX_BUILD_DIR:-$root/build}}
quorvox_install_packages python3-numpy sox ffmpeg
[ -x "$build/quorvox" ] && [ -x "$build/bench/quorvox_signal_dump" ] || { echo "signals_quality: no $build/quorvox or $build/bench/quorvox_signal_dump; build first (./test)" >&2; exit 1; }
# Debian's own interpreter, which the packages above serve.
exec /usr/bin/python3 "$root/bench/signals_quality.py" --quorvox "$build/quorvox"
