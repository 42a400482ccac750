# Shared set-up for ./run, ./test and CI: installs the Debian packages Quorvox
# needs (only those missing), then configures and builds one build tree.
# Sourced, not run.

QUORVOX_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Build, test and run dependencies. The window's font is DejaVu Sans
# Condensed, which only fonts-dejavu-extra holds. librsvg2-bin renders the
# icon's PNG sizes. qt6-wayland lets the window run natively on a Wayland
# desktop. The sound servers (PulseAudio, PipeWire, JACK), xvfb and weston
# serve the test suite (real sound servers, a real X server for screenshots,
# a headless Wayland compositor); x11-utils reads the window's icon and class
# off it, xdotool presses Start; desktop-file-utils, appstream and groff-base
# check the menu entry, the metadata and the manual page; dbus-daemon,
# at-spi2-core and python3-pyatspi read the window as a screen reader does;
# rtkit and polkitd, on a private system bus, grant the sample thread realtime.
# libicu-dev: ICU's headers, and its library that folds --device's names.
QUORVOX_PACKAGES=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev librtaudio-dev libjack-jackd2-dev libpulse-dev libasound2-dev libsndfile1-dev
  libicu-dev libgtest-dev libbenchmark-dev fonts-dejavu-core fonts-dejavu-extra librsvg2-bin qt6-wayland
  pulseaudio pulseaudio-utils pipewire pipewire-pulse wireplumber dbus jackd2 xvfb xauth x11-utils xdotool weston
  desktop-file-utils appstream groff-base dbus-daemon at-spi2-core python3-pyatspi rtkit polkitd
)

# quorvox_install_packages [more packages...]: installs those of the list and
# of the arguments that are missing.
quorvox_install_packages() {
  local missing=() p
  for p in "${QUORVOX_PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "setup: need root or sudo to install: ${missing[*]}" >&2; return 1; }
    sudo=(sudo)
  fi
  echo "setup: installing ${missing[*]}" >&2
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# quorvox_build DIR [cmake args...] [-- targets...]: configure once, then
# build incrementally the targets named, or everything.
quorvox_build() {
  local dir=$1; shift
  local args=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    args+=("$1"); shift
  done
  [ $# -gt 0 ] && shift
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$QUORVOX_ROOT" -B "$dir" -G Ninja "${args[@]}" >/dev/null
  fi
  cmake --build "$dir" ${1:+--target "$@"}
}
