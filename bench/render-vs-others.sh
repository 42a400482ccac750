#!/usr/bin/env bash
# Times Quorvox's renders side by side with sox, ffmpeg and GStreamer making
# the same signals into a WAV file on a RAM disk: a 1 s and a 10 s tone, the
# 45 s slow sweep, and a 600 s tone and white noise. Runs are paired: each
# round runs every program once, back to back, so that whatever else the
# machine does weighs on all alike; the table gives the median of the rounds,
# each peer's time as a multiple of Quorvox's, and each program's peak memory
# (the largest resident set of its rounds, GNU time's %M). The 1 s rounds
# also run the floor under a render's start-up: `true`, a C++ program that
# only starts and exits (bench/cxx_floor) and `quorvox --version`. Prints
# Markdown, with the load average before and after. Installs the other
# programs and GNU time when they are missing. Never run by ./test.
#
# Usage: bench/render-vs-others.sh [BUILD_DIR]   (default ./build)
#   ROUNDS=15 rounds for the short renders, LONG_ROUNDS=5 for 600 s
#   ONLY="1s 10s" to time some rows only (the floor comes with 1s)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-${QUORVOX_BUILD_DIR:-$root/build}}
quorvox=$build/quorvox
floor=$build/bench/quorvox_cxx_floor
rounds=${ROUNDS:-15}
long_rounds=${LONG_ROUNDS:-5}
[ -x "$quorvox" ] && [ -x "$floor" ] || { echo "render-vs-others: no $quorvox or $floor; build first (./test)" >&2; exit 1; }

source "$root/scripts/setup.sh"
quorvox_install_packages sox ffmpeg gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-plugins-good time

dir=$(mktemp -d /dev/shm/quorvox-bench.XXXXXX)
trap 'rm -rf "$dir"' EXIT
out=$dir/out.wav

# The command line of one program for one row, with $out as its file; empty
# where the program has no such signal.
command_for() {
  local program=$1 row=$2 seconds signal
  case $row in
    1s) seconds=1 signal=tone ;;
    10s) seconds=10 signal=tone ;;
    45s-sweep) seconds=45 signal=sweep ;;
    600s) seconds=600 signal=tone ;;
    600s-noise) seconds=600 signal=noise ;;
  esac
  # GStreamer counts buffers of 4410 frames (0.1 s).
  local gst="samplesperbuffer=4410 num-buffers=$((seconds * 10))"
  case $program/$signal in
    quorvox/tone) echo "$quorvox --render $out --speed no-sweep --f1 1000 --level 0 --seconds $seconds --quiet" ;;
    quorvox/sweep) echo "$quorvox --render $out --speed slow --range wide --markers --level 0 --quiet" ;;
    quorvox/noise) echo "$quorvox --render $out --speed white --level 0 --seed 1 --seconds $seconds --quiet" ;;
    sox/tone) echo "sox -r 44100 -c 2 -n -b 16 -e signed $out synth $seconds sine 1000" ;;
    # An exponential sweep over the same range: sox's '/' (its ':' is linear).
    sox/sweep) echo "sox -r 44100 -c 2 -n -b 16 -e signed $out synth $seconds sine 20/20000" ;;
    sox/noise) echo "sox -r 44100 -c 2 -n -b 16 -e signed $out synth $seconds whitenoise" ;;
    ffmpeg/tone) echo "ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=1000:sample_rate=44100:duration=$seconds -ac 2 -c:a pcm_s16le $out" ;;
    ffmpeg/noise) echo "ffmpeg -nostdin -v error -y -f lavfi -i anoisesrc=color=white:sample_rate=44100:duration=$seconds -ac 2 -c:a pcm_s16le $out" ;;
    gstreamer/tone) echo "gst-launch-1.0 -q audiotestsrc wave=sine-table freq=1000 $gst ! audio/x-raw,format=S16LE,rate=44100,channels=2 ! wavenc ! filesink location=$out" ;;
    gstreamer/noise) echo "gst-launch-1.0 -q audiotestsrc wave=white-noise $gst ! audio/x-raw,format=S16LE,rate=44100,channels=2 ! wavenc ! filesink location=$out" ;;
    # The floor, in the 1 s rounds only.
    true/*) [ "$row" = 1s ] && echo /usr/bin/true ;;
    cxx/*) [ "$row" = 1s ] && echo "$floor" ;;
    version/*) [ "$row" = 1s ] && echo "$quorvox --version" ;;
  esac
}

# Runs one command once; appends its wall time (s) to $dir/<key>.t and its
# peak memory (kB) to $dir/<key>.m. A render must have written the whole signal.
run_once() {
  local key=$1 cmd=$2 frames=$3
  rm -f "$out"
  local start=$EPOCHREALTIME
  /usr/bin/time -f '%M' -o "$dir/time" $cmd >/dev/null 2>"$dir/err" || {
    echo "render-vs-others: failed: $cmd" >&2; cat "$dir/err" >&2; exit 1; }
  awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.4f\n", b - a }' >>"$dir/$key.t"
  cat "$dir/time" >>"$dir/$key.m"
  if [ "$frames" -gt 0 ] && [ "$(stat -c %s "$out")" -lt $((frames * 4 + 44)) ]; then
    echo "render-vs-others: short file from: $cmd" >&2; exit 1
  fi
}

median() { sort -n "$1" | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
peak() { sort -n "$1" | tail -1; }

renders=(quorvox sox ffmpeg gstreamer)
floors=(true cxx version)
programs=("${renders[@]}" "${floors[@]}")
rows=(${ONLY:-1s 10s 45s-sweep 600s 600s-noise})
is_floor() { [ "$1" = true ] || [ "$1" = cxx ] || [ "$1" = version ]; }
load() { cut -d' ' -f1-3 /proc/loadavg; }

# "12.3" ms and "3.6" MB of one program's rounds in one row.
ms_of() { awk -v t="$(median "$1.t")" 'BEGIN { printf "%.1f", t * 1000 }'; }
mb_of() { awk -v k="$(peak "$1.m")" 'BEGIN { printf "%.1f", k / 1024 }'; }

# One program's cells in a row: its time, its ratio (not for Quorvox) and its memory.
cells() {
  case $1 in
    quorvox) printf ' %10s | %4s |' "$2" "$4" ;;
    gstreamer) printf ' %12s | %6s | %4s |' "$2" "$3" "$4" ;;
    *) printf ' %9s | %6s | %4s |' "$2" "$3" "$4" ;;
  esac
}

load_before=$(load)
for row in "${rows[@]}"; do
  case $row in 1s) s=1 ;; 10s) s=10 ;; 45s-sweep) s=45 ;; *) s=600 ;; esac
  n=$rounds
  [ "$s" -eq 600 ] && n=$long_rounds
  present=()
  for p in "${programs[@]}"; do
    [ -n "$(command_for "$p" "$row")" ] && present+=("$p")
  done
  # One unmeasured warm-up each, then the paired rounds.
  for p in "${present[@]}"; do
    frames=$((s * 44100)); is_floor "$p" && frames=0
    run_once warm "$(command_for "$p" "$row")" "$frames"
  done
  for ((i = 0; i < n; i++)); do
    for p in "${present[@]}"; do
      frames=$((s * 44100)); is_floor "$p" && frames=0
      run_once "$row-$p" "$(command_for "$p" "$row")" "$frames"
    done
  done
done
load_after=$(load)

echo "16-bit stereo 44100 Hz WAV on /dev/shm ($(nproc) cores; load average $load_before before, $load_after after)."
echo "Median of paired rounds ($rounds rounds, $long_rounds for 600 s); x: the peer's time over Quorvox's;"
echo "MB: peak resident memory. The floor rows ran in the 1 s rounds."
echo
printf '| %-19s | %10s | %4s | %9s | %6s | %4s | %9s | %6s | %4s | %12s | %6s | %4s |\n' \
  render "Quorvox ms" MB "sox ms" x MB "ffmpeg ms" x MB "GStreamer ms" x MB
printf '|%s|%s|%s|%s|%s|%s|%s|%s|%s|%s|%s|%s|\n' :-------------------- \
  -----------: -----: ----------: -------: -----: ----------: -------: -----: -------------: -------: -----:
for row in "${rows[@]}"; do
  ours=$(median "$dir/$row-quorvox.t")
  line=$(printf '| %-19s |' "$row")
  for p in "${renders[@]}"; do
    if [ ! -s "$dir/$row-$p.t" ]; then
      line+=$(cells "$p" - - -)
      continue
    fi
    t=$(ms_of "$dir/$row-$p") mb=$(mb_of "$dir/$row-$p")
    x=$(awk -v t="$(median "$dir/$row-$p.t")" -v o="$ours" 'BEGIN { printf "%.2f", t / o }')
    line+=$(cells "$p" "$t" "$x" "$mb")
  done
  echo "$line"
done
if [ -s "$dir/1s-cxx.t" ]; then
  for p in "${floors[@]}"; do
    case $p in true) name='floor: `true`' ;; cxx) name='floor: bare C++' ;; version) name='`quorvox --version`' ;; esac
    # The floor's figures stand in the first column.
    line=$(printf '| %-19s |' "$name")$(cells quorvox "$(ms_of "$dir/1s-$p")" - "$(mb_of "$dir/1s-$p")")
    for q in sox ffmpeg gstreamer; do line+=$(cells "$q" - - -); done
    echo "$line"
  done
  # Start-up above the floor: the 1 s render less the bare C++ program, paired round by round.
  paste "$dir/1s-quorvox.t" "$dir/1s-cxx.t" | awk '{ print $1 - $2 }' >"$dir/above"
  paste "$dir/1s-version.t" "$dir/1s-cxx.t" | awk '{ print $1 - $2 }' >"$dir/version-above"
  echo
  echo "Above the bare C++ floor (median of the rounds' differences): the 1 s render" \
    "$(awk -v d="$(median "$dir/above")" 'BEGIN { printf "%.1f ms", d * 1000 }'), \`quorvox --version\`" \
    "$(awk -v d="$(median "$dir/version-above")" 'BEGIN { printf "%.1f ms", d * 1000 }')."
fi
