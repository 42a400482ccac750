#!/usr/bin/env bash
# Measures how pure Quorvox's tones are, beside sox, ffmpeg and GStreamer
# making the same tones and an ideal 16-bit sine, in one run: per tone (100,
# 997, 1000, 5000, 15000 Hz) at 0 dB and -12 dB, the spurious-free dynamic
# range and where its spur sits, THD+N, and the error of the played frequency.
# Prints the tables in Markdown and redraws the pictures of the README's
# "Signal quality" section into docs/. Installs what it needs and builds
# Quorvox first. Never run by ./test.
#
# Usage: bench/signal-quality.sh [--pictures-only] [BUILD_DIR]   (default ./build)
# --pictures-only redraws the pictures alone, without the other synthesisers.
set -euo pipefail
source "$(dirname "$0")/../scripts/setup.sh"
root=$QUORVOX_ROOT
only=()
[ "${1:-}" = --pictures-only ] && { only=(--pictures-only); shift; }
build=${1:-${QUORVOX_BUILD_DIR:-$root/build}}

if [ ${#only[@]} -eq 0 ]; then
  quorvox_install_packages python3-numpy python3-matplotlib sox ffmpeg gstreamer1.0-tools gstreamer1.0-plugins-base \
    gstreamer1.0-plugins-good
else
  quorvox_install_packages python3-numpy python3-matplotlib
fi
quorvox_build "$build" -DCMAKE_BUILD_TYPE=Release -- quorvox quorvox_sound >/dev/null

# Debian's own interpreter, which the packages above serve.
exec /usr/bin/python3 "$root/bench/signal_quality.py" --quorvox "$build/quorvox" --docs "$root/docs" "${only[@]}"
