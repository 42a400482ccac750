#!/usr/bin/env bash
# Makes the Windows tool chain once: Qt base, libsndfile, GoogleTest and
# Google Benchmark cross-built with MinGW-w64 from Debian's own source
# packages, each installed in a prefix of its own outside the checkout. A
# prefix is keyed by its recipe (its build function here, the CMake
# tool-chain file and the cross compiler's version); one that matches is
# reused as it stands, so a fresh machine builds all and this one none.
# Prints the prefixes on its last line, as a CMAKE_PREFIX_PATH.
#
#   scripts/windows-toolchain.sh            build or reuse
#   QUORVOX_WINDOWS_CACHE=DIR ...           cache root (default /var/cache/quorvox-windows)
#   QUORVOX_JOBS=N ...                      parallel jobs (default: all cores)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cache_root=${QUORVOX_WINDOWS_CACHE:-/var/cache/quorvox-windows}
jobs=${QUORVOX_JOBS:-$(nproc)}

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)

# Host packages: the cross compilers, Wine to run the results, and Debian's
# Qt 6 host tools (moc, rcc, uic), which the Windows Qt build uses as its own.
packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine64 cmake ninja-build dpkg-dev qt6-base-dev qt6-base-dev-tools pkg-config)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# `apt-get source` needs the source indexes next to the binary ones.
if ! grep -rqs '^Types:.*deb-src\|^deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  echo "windows-toolchain: adding Debian source indexes to apt" >&2
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
      "${sudo[@]}" tee /etc/apt/sources.list.d/debian-src.sources >/dev/null
  else
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list | "${sudo[@]}" tee /etc/apt/sources.list.d/debian-src.list >/dev/null
  fi
  need_update=1
fi
if [ ${#missing[@]} -gt 0 ] || [ -n "${need_update:-}" ]; then
  "${sudo[@]}" apt-get update -qq
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "windows-toolchain: installing ${missing[*]}" >&2
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

src=$cache_root/src
mkdir -p "$src" 2>/dev/null || { "${sudo[@]}" mkdir -p "$src"; "${sudo[@]}" chown "$(id -u):$(id -g)" "$cache_root" "$src"; }
compiler=$(x86_64-w64-mingw32-g++-posix --version | head -1)
times=$cache_root/times.txt
prefixes=()

# unpack PACKAGE: Debian's source of PACKAGE under $src; prints its directory.
unpack() {
  local pkg=$1 dir
  dir=$(find "$src" -mindepth 1 -maxdepth 1 -type d -name "$pkg-*" | head -1)
  if [ -z "$dir" ]; then
    (cd "$src" && apt-get source -qq "$pkg" >&2)
    dir=$(find "$src" -mindepth 1 -maxdepth 1 -type d -name "$pkg-*" | head -1)
  fi
  echo "$dir"
}

# step NAME: builds one component into a prefix of its own, keyed by its
# recipe (its function here, the tool-chain file, the compiler), unless
# that prefix is there already.
step() {
  local name=$1 key dir t0=$SECONDS
  key=$( { declare -f "$name" build_cmake; cat "$here/mingw-w64.cmake"; echo "$compiler"; } | sha256sum | cut -c1-12)
  dir=$cache_root/$name-$key
  prefixes+=("$dir/prefix")
  if [ -f "$dir/complete" ]; then
    echo "windows-toolchain: reusing $dir" >&2
    return
  fi
  echo "windows-toolchain: building $name in $dir" >&2
  rm -rf "$dir"
  mkdir -p "$dir"
  local cpu0; cpu0=$(children_cpu)
  prefix=$dir/prefix build=$dir/build "$name"
  touch "$dir/complete"
  # Wall time on this machine as loaded, and the CPU time, which says what
  # an idle machine would take.
  echo "$name $((SECONDS - t0)) s wall, $(( ($(children_cpu) - cpu0) / $(getconf CLK_TCK) )) s CPU, $(nproc) cores," \
    "$(date -u +%FT%TZ)" | tee -a "$times" >&2
}

# CPU time of this shell's finished children, in clock ticks.
children_cpu() { awk '{print $16 + $17}' "/proc/$$/stat"; }

build_cmake() { # SOURCE-DIR [cmake args...], into $build and $prefix
  local dir=$1; shift
  cmake -S "$dir" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$here/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" "$@" >/dev/null
  cmake --build "$build" -j "$jobs"
  cmake --install "$build" >/dev/null
}

qt() {
  local dir; dir=$(unpack qt6-base)
  # Debian's Qt 6 host tools stand in for the ones a cross build would make.
  # Tablet input needs the Wintab header, which Debian's source leaves out;
  # 6.4.2's windows platform plug-in only compiles with OpenGL on, and the
  # dynamic flavour picks the driver at run time. What Quorvox does not
  # use stays out, to save build time: JPEG, the Direct2D platform, XML,
  # Concurrent. Without Direct2D, Gui leaves out the DirectWrite 3 font
  # database that the windows plug-in still links to unless DirectWrite 3
  # is off too (Qt then uses its default GDI font database, as it would).
  build_cmake "$dir" -DQT_HOST_PATH=/usr \
    -DQt6HostInfo_DIR=/usr/lib/x86_64-linux-gnu/cmake/Qt6HostInfo \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DBUILD_SHARED_LIBS=ON \
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_printsupport=OFF -DFEATURE_dbus=OFF \
    -DFEATURE_tabletevent=OFF -DFEATURE_opengl_dynamic=ON \
    -DFEATURE_jpeg=OFF -DFEATURE_direct2d=OFF -DFEATURE_directwrite3=OFF -DFEATURE_xml=OFF -DFEATURE_concurrent=OFF
}

sndfile() {
  local dir; dir=$(unpack libsndfile)
  # WAV only: no codec libraries, no programs.
  build_cmake "$dir" -DBUILD_SHARED_LIBS=ON -DENABLE_EXTERNAL_LIBS=OFF -DENABLE_MPEG=OFF \
    -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DENABLE_CPACK=OFF \
    -DBUILD_REGTEST=OFF -DINSTALL_MANPAGES=OFF
}

gtest() {
  local dir; dir=$(unpack googletest)
  build_cmake "$dir" -DBUILD_SHARED_LIBS=OFF -DBUILD_GMOCK=ON -Dgtest_disable_pthreads=OFF
}

benchmark() {
  local dir; dir=$(unpack benchmark)
  # Debian's source reads its version from the packaging, not from Git tags.
  build_cmake "$dir" -DGIT_VERSION="${dir##*-}" -DBUILD_SHARED_LIBS=OFF -DBENCHMARK_ENABLE_TESTING=OFF \
    -DBENCHMARK_ENABLE_GTEST_TESTS=OFF -DBENCHMARK_ENABLE_WERROR=OFF -DBENCHMARK_ENABLE_LTO=OFF
}

step sndfile
step gtest
step benchmark
step qt
# The prefixes, for CMAKE_PREFIX_PATH.
(IFS=';'; echo "${prefixes[*]}")
