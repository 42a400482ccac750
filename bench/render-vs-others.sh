#!/usr/bin/env bash
# Times a 600 s render of a 1000 Hz tone and of white noise into a WAV file on
# a RAM disk, side by side with sox, ffmpeg and GStreamer making the same
# signals, in one run. Prints, per signal and program, the median wall time
# of several runs, how many times longer it takes than Quorvox, and the peak
# memory (maximum resident set, GNU time). Installs the other programs and
# GNU time when they are missing. Never run by ./test.
#
# Usage: bench/render-vs-others.sh [BUILD_DIR]   (default ./build; RUNS=5)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-${QUORVOX_BUILD_DIR:-$root/build}}
quorvox=$build/quorvox
runs=${RUNS:-5}
seconds=600
[ -x "$quorvox" ] || { echo "render-vs-others: no $quorvox; build first (./test)" >&2; exit 1; }

source "$root/scripts/setup.sh"
quorvox_install_packages sox ffmpeg gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-plugins-good time

dir=$(mktemp -d /dev/shm/quorvox-bench.XXXXXX)
trap 'rm -rf "$dir"' EXIT
out=$dir/out.wav
frames=$((seconds * 44100))
# GStreamer counts buffers: 6000 of 4410 frames make the 600 s.
gst_buffers="samplesperbuffer=4410 num-buffers=$((frames / 4410))"

# The command line of one program for one signal, with $out as its file.
command_for() {
  local program=$1 signal=$2
  case $program/$signal in
    quorvox/tone) echo "$quorvox --render $out --speed no-sweep --f1 1000 --level 0 --seconds $seconds --quiet" ;;
    quorvox/noise) echo "$quorvox --render $out --speed white --level 0 --seed 1 --seconds $seconds --quiet" ;;
    sox/tone) echo "sox -r 44100 -c 2 -n -b 16 -e signed $out synth $seconds sine 1000" ;;
    sox/noise) echo "sox -r 44100 -c 2 -n -b 16 -e signed $out synth $seconds whitenoise" ;;
    ffmpeg/tone) echo "ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=1000:sample_rate=44100:duration=$seconds -ac 2 -c:a pcm_s16le $out" ;;
    ffmpeg/noise) echo "ffmpeg -nostdin -v error -y -f lavfi -i anoisesrc=color=white:sample_rate=44100:duration=$seconds -ac 2 -c:a pcm_s16le $out" ;;
    gstreamer/tone) echo "gst-launch-1.0 -q audiotestsrc wave=sine-table freq=1000 $gst_buffers ! audio/x-raw,format=S16LE,rate=44100,channels=2 ! wavenc ! filesink location=$out" ;;
    gstreamer/noise) echo "gst-launch-1.0 -q audiotestsrc wave=white-noise $gst_buffers ! audio/x-raw,format=S16LE,rate=44100,channels=2 ! wavenc ! filesink location=$out" ;;
  esac
}

# Prints "median_seconds peak_kB" of $runs runs, after one unmeasured warm-up.
measure() {
  local cmd=$1 times=() peak=0 i t kb
  rm -f "$out"
  $cmd >/dev/null 2>&1
  for ((i = 0; i < runs; i++)); do
    rm -f "$out"
    # Wall time to the microsecond (GNU time gives hundredths); memory from GNU time.
    local start=$EPOCHREALTIME
    /usr/bin/time -f '%M' -o "$dir/time" $cmd >/dev/null 2>"$dir/err" || {
      echo "render-vs-others: failed: $cmd" >&2; cat "$dir/err" >&2; exit 1; }
    t=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.3f", b - a }')
    read -r kb <"$dir/time"
    times+=("$t")
    [ "$kb" -gt "$peak" ] && peak=$kb
    # Every program must have written the whole signal.
    [ "$(stat -c %s "$out")" -ge $((frames * 4 + 44)) ] || { echo "render-vs-others: short file from: $cmd" >&2; exit 1; }
  done
  printf '%s\n' "${times[@]}" | sort -n | awk -v p="$peak" '{ a[NR] = $1 } END { printf "%s %s\n", a[int((NR + 1) / 2)], p }'
}

echo "600 s, 16-bit stereo 44100 Hz WAV on $dir ($(nproc) cores), median of $runs runs"
echo
printf '| %-6s | %-9s | %9s | %14s | %12s |\n' signal program "time (s)" "x Quorvox time" "peak memory"
printf '|%s|%s|%s|%s|%s|\n' -------- ----------- ----------- ---------------- --------------
for signal in tone noise; do
  ours=
  for program in quorvox sox ffmpeg gstreamer; do
    read -r t kb < <(measure "$(command_for $program $signal)")
    [ -n "$ours" ] || ours=$t
    ratio=$(awk -v a="$t" -v b="$ours" 'BEGIN { printf "%.1f", (b > 0 ? a / b : 0) }')
    printf '| %-6s | %-9s | %9s | %14s | %9.1f MB |\n' "$signal" "$program" "$t" "$ratio" "$(awk -v k="$kb" 'BEGIN { print k / 1024 }')"
  done
done
