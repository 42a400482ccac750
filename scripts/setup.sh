# Shared set-up for ./run, ./test and CI: installs the Debian packages Quorvox
# needs (only those missing), then configures and builds one build tree.
# Sourced, not run.
#
# Nothing is ever removed: every install passes --no-remove, and a package
# that would take another with it is left out, with a line saying which and
# what to do instead. A desktop's own sound server is never replaced.

QUORVOX_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# What building and running the program needs: no sound server, compositor,
# X server or daemon, as the program plays on the desktop's own sound system.
# The window's font is DejaVu Sans Condensed, which only fonts-dejavu-extra
# holds. librsvg2-bin renders the icon's PNG sizes. qt6-wayland lets the
# window run natively on a Wayland desktop. libicu-dev: ICU's headers, and its
# library that folds --device's names. libdbus-1-dev: libdbus's header, for rtkit.
# zlib1g-dev: zlib's CRC-32, which sums the modules before they are mapped.
QUORVOX_PACKAGES=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev librtaudio-dev libjack-jackd2-dev libpulse-dev libasound2-dev libsndfile1-dev
  libsoxr-dev libdbus-1-dev zlib1g-dev
  libicu-dev fonts-dejavu-core fonts-dejavu-extra librsvg2-bin qt6-wayland
)

# What only the test suite and the benchmarks add: GoogleTest and Google
# Benchmark; real sound servers (PulseAudio, PipeWire, JACK), xvfb and
# weston (a real X server for screenshots, a headless Wayland compositor);
# x11-utils reads the window's icon and class off it, xdotool presses Start;
# desktop-file-utils, appstream and groff-base check the menu entry, the
# metadata and the manual page; dbus-daemon, at-spi2-core and python3-pyatspi
# read the window as a screen reader does; rtkit and polkitd, on a private
# system bus, grant the sample thread realtime. The tests run every server
# privately; a server that would contest a desktop's own is left out.
QUORVOX_TEST_PACKAGES=(
  libgtest-dev libbenchmark-dev
  pulseaudio pulseaudio-utils pipewire pipewire-pulse wireplumber dbus jackd2 xvfb xauth x11-utils xdotool weston
  desktop-file-utils appstream groff-base dbus-daemon at-spi2-core python3-pyatspi rtkit polkitd
)

quorvox_installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

# quorvox_contested PACKAGE: says why PACKAGE would contest the machine's own
# sound server, or fails. PulseAudio beside PipeWire's PulseAudio server
# (pipewire-pulse, or pipewire-audio, which conflicts with it) would leave it
# to chance which one a person gets at login, and the reverse likewise.
quorvox_contested() {
  case $1 in
  pulseaudio)
    if quorvox_installed pipewire-pulse || quorvox_installed pipewire-audio; then
      echo "this machine's sound server is PipeWire's, and PulseAudio beside it would contest its socket at login"
      return 0
    fi ;;
  pipewire-pulse)
    if quorvox_installed pulseaudio; then
      echo "this machine's sound server is PulseAudio, and PipeWire's PulseAudio server beside it would contest its socket at login"
      return 0
    fi ;;
  esac
  return 1
}

# quorvox_install_packages [more packages...]: installs those of the
# program's list and of the arguments that are missing, removing nothing.
quorvox_install_packages() {
  local missing=() p
  local why
  for p in "${QUORVOX_PACKAGES[@]}" "$@"; do
    quorvox_installed "$p" && continue
    if why=$(quorvox_contested "$p"); then
      echo "setup: leaving out $p: $why; its test suites stand aside." >&2
      continue
    fi
    missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "setup: need root or sudo to install: ${missing[*]}" >&2; return 1; }
    sudo=(sudo)
  fi
  "${sudo[@]}" apt-get update -qq
  # apt with --no-remove stops before removing anything, but then installs
  # nothing at all: find the packages that would remove one and go on
  # without them.
  if ! apt-get -s -qq install --no-install-recommends --no-remove "${missing[@]}" >/dev/null 2>&1; then
    local keep=() removed
    for p in "${missing[@]}"; do
      removed=$(apt-get -s install --no-install-recommends "$p" 2>/dev/null |
        sed -n 's/^Remv \([^ ]*\).*/\1/p' | tr '\n' ' ')
      if [ -n "$removed" ]; then
        echo "setup: leaving out $p: installing it would remove ${removed% }; nothing was removed." \
          "To have it anyway, install it yourself (apt-get install $p) and decide what goes." >&2
      else
        keep+=("$p")
      fi
    done
    missing=("${keep[@]}")
    [ ${#missing[@]} -eq 0 ] && return 0
  fi
  echo "setup: installing ${missing[*]}" >&2
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends --no-remove "${missing[@]}"
}

# quorvox_install_test_packages [more packages...]: the program's list, the
# tests' (less a desktop's contested servers) and the arguments.
quorvox_install_test_packages() {
  local had_pipewire_pulse=
  quorvox_installed pipewire-pulse && had_pipewire_pulse=1
  quorvox_install_packages "${QUORVOX_TEST_PACKAGES[@]}" "$@" || return
  # A bare machine gets both PulseAudio servers for the suites; of their
  # user units, which both claim the same socket at login, PulseAudio's stay,
  # as the README's route for a bare machine starts PulseAudio.
  if [ -z "$had_pipewire_pulse" ] && quorvox_installed pipewire-pulse && quorvox_installed pulseaudio &&
    command -v systemctl >/dev/null; then
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" systemctl --global disable pipewire-pulse.socket pipewire-pulse.service >/dev/null 2>&1 || true
  fi
}

# quorvox_build DIR [cmake args...] [-- targets...]: configure once (again
# when a -D setting given differs from the tree's), then build incrementally
# the targets named, or everything.
quorvox_build() {
  local dir=$1; shift
  local args=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    args+=("$1"); shift
  done
  [ $# -gt 0 ] && shift
  local configure= a name value
  [ -f "$dir/build.ninja" ] || configure=1
  for a in "${args[@]}"; do
    [ -z "$configure" ] || break
    [[ $a == -D*=* ]] || continue
    name=${a#-D}; value=${name#*=}; name=${name%%=*}; name=${name%%:*}
    awk -v n="$name" -v v="$value" '{ k = $0; sub(/[:=].*/, "", k); sub(/^[^=]*=/, "") }
      k == n && $0 == v { found = 1 } END { exit !found }' "$dir/CMakeCache.txt" || configure=1
  done
  if [ -n "$configure" ]; then
    cmake -S "$QUORVOX_ROOT" -B "$dir" -G Ninja "${args[@]}" >/dev/null
  fi
  cmake --build "$dir" ${1:+--target "$@"}
}
