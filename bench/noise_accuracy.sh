#!/usr/bin/env bash
# Slope accuracy of the noise colours beside sox and ffmpeg: prints the
# tables of docs/signal-quality.md's noise section and redraws its pictures
# (docs/noise-*.png). Installs what it needs and builds the dump program
# first. About a minute; never run by ./test.
#
# Usage: bench/noise_accuracy.sh [BUILD_DIR]   (default ./build)
set -euo pipefail
source "$(dirname "$0")/../scripts/setup.sh"
root=$QUORVOX_ROOT
build=${1:-${QUORVOX_BUILD_DIR:-$root/build}}

quorvox_install_packages python3-numpy python3-matplotlib sox ffmpeg
quorvox_build "$build" -DCMAKE_BUILD_TYPE=Release -- quorvox_noise_dump >/dev/null

# Debian's own interpreter, which the packages above serve.
exec /usr/bin/python3 "$root/bench/noise_accuracy.py" --dump "$build/bench/quorvox_noise_dump" --docs "$root/docs"
