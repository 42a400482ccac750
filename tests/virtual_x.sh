# Sourced by the test scripts that need a real X server.
# x_test WHO TOOL...: checks the tools are there, makes the private folder
# $d and starts Xvfb on a free display; at exit the program whose PID the
# caller leaves in $q, the server and the folder go. WHO names the test in
# its failure lines.
x_test() {
  local who=$1 tool package
  shift
  for tool in Xvfb "$@"; do
    case $tool in Xvfb) package=xvfb ;; xwininfo | xprop) package=x11-utils ;; *) package=$tool ;; esac
    command -v "$tool" >/dev/null || { echo "$who: $tool is missing (package $package)"; exit 1; }
  done
  d=$(mktemp -d)
  chmod 700 "$d"
  xv= q=
  trap 'for p in $q $xv; do kill "$p" 2>/dev/null; done; wait 2>/dev/null; rm -rf "$d"' EXIT
  start_xvfb "$who"
}

# start_xvfb WHO: starts Xvfb on a free display (it writes the number to
# fd 5) in the private folder $d, exports DISPLAY and leaves the server's
# PID in $xv.
start_xvfb() {
  Xvfb -displayfd 5 -screen 0 640x480x24 5>"$d/display" >/dev/null 2>&1 &
  xv=$!
  for _ in $(seq 100); do [ -s "$d/display" ] && break; sleep 0.05; done
  [ -s "$d/display" ] || { echo "$1: Xvfb did not start"; exit 1; }
  DISPLAY=:$(head -n1 "$d/display")
  export DISPLAY
}
