# Shared set-up for ./run, ./test and CI: installs the Debian packages Quorvox
# needs (only those missing), then configures and builds one build tree.
# Sourced, not run.

QUORVOX_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Build, test and run dependencies. The sound servers (PulseAudio, PipeWire,
# JACK) and xvfb serve the test suite
# (real sound servers, a real X server for screenshots).
QUORVOX_PACKAGES=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev librtaudio-dev libjack-jackd2-dev libpulse-dev libasound2-dev libsndfile1-dev
  libgtest-dev libbenchmark-dev fonts-dejavu-core
  pulseaudio pulseaudio-utils pipewire pipewire-pulse wireplumber dbus jackd2 xvfb xauth
)

quorvox_install_packages() {
  local missing=() p
  for p in "${QUORVOX_PACKAGES[@]}"; do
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

# quorvox_build DIR [cmake args...]: configure once, then build incrementally.
quorvox_build() {
  local dir=$1; shift
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$QUORVOX_ROOT" -B "$dir" -G Ninja "$@" >/dev/null
  fi
  cmake --build "$dir"
}
