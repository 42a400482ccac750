#!/usr/bin/env bash
# Times Exit: from the click on the Exit button to the end of the process,
# with the real window under Xvfb playing into a private PulseAudio null
# sink. Prints the median and the slowest of RUNS runs for an idle window, a
# fast sweep playing and a slow sweep playing. Installs Xvfb and xdotool when
# they are missing. Never run by ./test.
#
# Usage: bench/exit.sh [BUILD_DIR]   (default ./build; RUNS=7)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-${QUORVOX_BUILD_DIR:-$root/build}}
runs=${RUNS:-7}
[ -x "$build/quorvox" ] || { echo "exit: no $build/quorvox; build first (./test)" >&2; exit 1; }
source "$root/scripts/setup.sh"
quorvox_install_packages xdotool
source "$root/bench/sound-server.sh" exitsink

# A display of its own: Xvfb picks a free number and writes it to fd 5.
Xvfb -displayfd 5 -screen 0 640x480x24 5>"$d/display" 2>/dev/null &
xv=$!
trap 'kill $xv 2>/dev/null; kill -TERM $pa 2>/dev/null; wait 2>/dev/null; rm -rf "$d"' EXIT
for _ in $(seq 100); do [ -s "$d/display" ] && break; sleep 0.05; done
export DISPLAY=:$(cat "$d/display")

# One run: start the window, set it playing as asked, click Exit; prints ms.
one() {
  "$build/quorvox" & local q=$! w=
  for _ in $(seq 100); do
    w=$(xdotool search --pid "$q" --onlyvisible 2>/dev/null | head -n1) && [ -n "$w" ] && break
    sleep 0.05
  done
  sleep 0.5
  eval "$(xdotool getwindowgeometry --shell "$w")"
  case $1 in
  fast) xdotool key Return ;;                                          # Start is the default button
  slow) xdotool mousemove $((X + 204)) $((Y + 142)) click 1; sleep 0.2; xdotool key Return ;;
  esac
  sleep 1
  xdotool mousemove $((X + 128)) $((Y + 356))
  local t0 t1
  t0=$(date +%s%N)
  xdotool click 1
  wait "$q"
  t1=$(date +%s%N)
  echo $(((t1 - t0) / 1000000))
}

printf '%-22s %10s %10s\n' "Exit to process end" "median ms" "worst ms"
for case in idle fast slow; do
  times=()
  for _ in $(seq "$runs"); do times+=("$(one "$case")"); done
  sorted=$(printf '%s\n' "${times[@]}" | sort -n)
  median=$(printf '%s\n' "$sorted" | sed -n "$(((runs + 1) / 2))p")
  printf '%-22s %10s %10s\n' "$case" "$median" "$(printf '%s\n' "$sorted" | tail -n1)"
done
