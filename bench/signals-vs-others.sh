#!/usr/bin/env bash
# The measurement signals' render speed. First each signal's real-time factor
# at 192 kHz, 8 outputs, 32-bit float (seconds of sound made per second, one
# render of 10 s each, into a file on a RAM disk); then three signals beside
# sox and ffmpeg making the same one, 16-bit stereo at 44100 Hz: 600 s of
# pink noise, a 10 s exponential sweep from 20 Hz to 20 kHz, and a 1 kHz
# square of 1 s, 10 s and 600 s. Runs are paired as in
# bench/render-vs-others.sh: each round runs every program once, back to back;
# the table gives the medians and each peer's time as a multiple of ours.
# Prints Markdown. Installs sox, ffmpeg and GNU time when missing. Never run
# by ./test.
#
# Usage: bench/signals-vs-others.sh [BUILD_DIR]   (default ./build)
#   ROUNDS=9 rounds for the short renders, LONG_ROUNDS=3 for 600 s
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-${QUORVOX_BUILD_DIR:-$root/build}}
quorvox=$build/quorvox
rounds=${ROUNDS:-9}
long_rounds=${LONG_ROUNDS:-3}
[ -x "$quorvox" ] || { echo "signals-vs-others: no $quorvox; build first (./test)" >&2; exit 1; }

source "$root/scripts/setup.sh"
quorvox_install_packages sox ffmpeg time

dir=$(mktemp -d /dev/shm/quorvox-signals.XXXXXX)
trap 'rm -rf "$dir"' EXIT
out=$dir/out.wav

seconds_of() { awk -v a="$1" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.4f\n", b - a }'; }
median() { sort -n "$1" | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

echo "Load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "| signal | real-time factor at 192 kHz, 8 outputs, f32 |"
echo "| --- | ---: |"
for s in sine square triangle sawtooth white gaussian pink brown blue violet st2095 periodic-pink \
         periodic-white exp-sweep lin-sweep smpte din ccif two-tone multitone burst cea2010 jtest dtmf polarity; do
  extra=(--seconds 10)
  case $s in
    two-tone) extra+=(--freq 1000,1500) ;;
    dtmf) extra=(--digits 0123456789ABCD*#) ;;
    cea2010) extra=() ;;
  esac
  start=$EPOCHREALTIME
  "$quorvox" --signal "$s" --render "$out" --rate 192000 --outputs 8 --format f32 --quiet "${extra[@]}"
  t=$(seconds_of "$start")
  frames=$(( ($(stat -c %s "$out") - 80) / 32 ))
  awk -v s="$s" -v f="$frames" -v t="$t" 'BEGIN { printf "| %s | %.0f |\n", s, f / 192000 / t }'
done

# The command line of one program for one row; $out is its file.
command_for() {
  local program=$1 row=$2
  case $program/$row in
    quorvox/pink-600) echo "$quorvox --signal pink --render $out --seconds 600 --quiet" ;;
    sox/pink-600) echo "sox -r 44100 -c 2 -n -b 16 -e signed $out synth 600 pinknoise" ;;
    ffmpeg/pink-600) echo "ffmpeg -nostdin -v error -y -f lavfi -i anoisesrc=color=pink:sample_rate=44100:duration=600 -ac 2 -c:a pcm_s16le $out" ;;
    quorvox/sweep-10) echo "$quorvox --signal exp-sweep --from 20 --to 20000 --seconds 10 --render $out --quiet" ;;
    # sox's '-' is its exponential sweep with the phase starting at 0.
    sox/sweep-10) echo "sox -r 44100 -c 2 -n -b 16 -e signed $out synth 10 sine 20-20000" ;;
    ffmpeg/sweep-10) echo "ffmpeg -nostdin -v error -y -f lavfi -i aevalsrc=sin(2*PI*20*1.45*(exp(t/1.45)-1)):s=44100:d=10 -ac 2 -c:a pcm_s16le $out" ;;
    quorvox/square-*) echo "$quorvox --signal square --freq 1000 --seconds ${row#square-} --render $out --quiet" ;;
    sox/square-*) echo "sox -r 44100 -c 2 -n -b 16 -e signed $out synth ${row#square-} square 1000" ;;
    ffmpeg/square-*) echo "ffmpeg -nostdin -v error -y -f lavfi -i aevalsrc=sgn(sin(2*PI*1000*t)):s=44100:d=${row#square-} -ac 2 -c:a pcm_s16le $out" ;;
  esac
}

echo
echo "| render | Quorvox ms | sox ms | sox / Quorvox | ffmpeg ms | ffmpeg / Quorvox |"
echo "| --- | ---: | ---: | ---: | ---: | ---: |"
for row in pink-600 sweep-10 square-1 square-10 square-600; do
  n=$rounds
  case $row in *-600) n=$long_rounds ;; esac
  for p in quorvox sox ffmpeg; do
    $(command_for "$p" "$row") >/dev/null 2>&1  # warm-up
    : >"$dir/$p.t"
  done
  for ((i = 0; i < n; i++)); do
    for p in quorvox sox ffmpeg; do
      rm -f "$out"
      start=$EPOCHREALTIME
      $(command_for "$p" "$row") >/dev/null 2>"$dir/err" || { cat "$dir/err" >&2; exit 1; }
      seconds_of "$start" >>"$dir/$p.t"
    done
  done
  q=$(median "$dir/quorvox.t") s=$(median "$dir/sox.t") f=$(median "$dir/ffmpeg.t")
  awk -v r="$row" -v q="$q" -v s="$s" -v f="$f" \
    'BEGIN { printf "| %s | %.1f | %.1f | %.2f | %.1f | %.2f |\n", r, q * 1000, s * 1000, s / q, f * 1000, f / q }'
done
echo
echo "Load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
