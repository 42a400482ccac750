# Sourced by the test scripts that need a real X server. start_xvfb WHO:
# starts Xvfb on a free display (it writes the number to fd 5) in the
# private folder $d, exports DISPLAY and leaves the server's PID in $xv for
# the caller's cleanup; WHO names the test in its failure line.
start_xvfb() {
  Xvfb -displayfd 5 -screen 0 640x480x24 5>"$d/display" >/dev/null 2>&1 &
  xv=$!
  for _ in $(seq 100); do [ -s "$d/display" ] && break; sleep 0.05; done
  [ -s "$d/display" ] || { echo "$1: Xvfb did not start"; exit 1; }
  DISPLAY=:$(head -n1 "$d/display")
  export DISPLAY
}
