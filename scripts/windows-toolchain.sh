#!/usr/bin/env bash
# Makes the Windows tool chain once: Qt base, libsndfile, GoogleTest and
# Google Benchmark cross-built with MinGW-w64 from Debian's own source
# packages, each installed in a prefix of its own outside the checkout. A
# prefix is keyed by its recipe (its build function here, the CMake
# tool-chain file and the cross compiler's version); one that matches is
# reused as it stands; one that has a prebuilt archive of the same key
# (NAME-KEY.tar.xz in the archive folder) is unpacked instead of built. So a
# fresh machine unpacks or builds all, and this one none.
# Prints the prefixes on its last line, as a CMAKE_PREFIX_PATH.
#
#   scripts/windows-toolchain.sh            build, unpack or reuse
#   scripts/windows-toolchain.sh --archive DIR
#                                           the same, then writes each prefix to
#                                           DIR/NAME-KEY.tar.xz for the archive folder
#   QUORVOX_WINDOWS_CACHE=DIR ...           cache root (default /var/cache/quorvox-windows)
#   QUORVOX_WINDOWS_ARCHIVES=DIR ...        prebuilt archives (default ../shared/windows-toolchain
#                                           beside the checkout)
#   QUORVOX_WINDOWS_PREBUILT_ONLY=1 ...     never build: fail at once, naming the
#                                           archives that are missing (CI)
#   QUORVOX_JOBS=N ...                      parallel jobs (default: all cores)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cache_root=${QUORVOX_WINDOWS_CACHE:-/var/cache/quorvox-windows}
archives=$(realpath -m "${QUORVOX_WINDOWS_ARCHIVES:-$here/../../shared/windows-toolchain}")
prebuilt_only=${QUORVOX_WINDOWS_PREBUILT_ONLY:-}
jobs=${QUORVOX_JOBS:-$(nproc)}
archive_out=
if [ "${1:-}" = --archive ]; then
  [ -n "${2:-}" ] || { echo "windows-toolchain: --archive needs a folder" >&2; exit 2; }
  archive_out=$(realpath -m "$2")
  mkdir -p "$archive_out"
fi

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
if [ ${#missing[@]} -gt 0 ]; then
  "${sudo[@]}" apt-get update -qq
  echo "windows-toolchain: installing ${missing[*]}" >&2
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

src=$cache_root/src
mkdir -p "$src" 2>/dev/null || { "${sudo[@]}" mkdir -p "$src"; "${sudo[@]}" chown "$(id -u):$(id -g)" "$cache_root" "$src"; }
compiler=$(x86_64-w64-mingw32-g++-posix --version | head -1)
times=$cache_root/times.txt
prefixes=()

# Only a build needs Debian's sources: `apt-get source` needs the source
# indexes next to the binary ones.
source_indexes() {
  [ -z "${sources_ready:-}" ] || return 0
  sources_ready=1
  grep -rqs '^Types:.*deb-src\|^deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/ && return 0
  echo "windows-toolchain: adding Debian source indexes to apt" >&2
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
      "${sudo[@]}" tee /etc/apt/sources.list.d/debian-src.sources >/dev/null
  else
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list | "${sudo[@]}" tee /etc/apt/sources.list.d/debian-src.list >/dev/null
  fi
  "${sudo[@]}" apt-get update -qq
}

# unpack PACKAGE: Debian's source of PACKAGE under $src; prints its directory.
unpack() {
  local pkg=$1 dir
  dir=$(find "$src" -mindepth 1 -maxdepth 1 -type d -name "$pkg-*" | head -1)
  if [ -z "$dir" ]; then
    source_indexes
    (cd "$src" && apt-get source -qq "$pkg" >&2)
    dir=$(find "$src" -mindepth 1 -maxdepth 1 -type d -name "$pkg-*" | head -1)
  fi
  echo "$dir"
}

# key NAME: a component's recipe key, a hash of its function here, the
# tool-chain file and the compiler.
key() {
  { declare -f "$1" build_cmake; cat "$here/mingw-w64.cmake"; echo "$compiler"; } | sha256sum | cut -c1-12
}

# step NAME: one component's prefix, reused when the cache has it, else
# unpacked from its archive, else built.
step() {
  local name=$1 dir t0=$SECONDS
  dir=$cache_root/$name-$(key "$name")
  prefixes+=("$dir/prefix")
  if [ -f "$dir/complete" ]; then
    echo "windows-toolchain: reusing $dir" >&2
    return
  fi
  rm -rf "$dir"
  if [ -f "$archives/${dir##*/}.tar.xz" ]; then
    echo "windows-toolchain: unpacking $archives/${dir##*/}.tar.xz" >&2
    tar -C "$cache_root" -xJf "$archives/${dir##*/}.tar.xz"
    [ -f "$dir/complete" ] || { echo "windows-toolchain: $archives/${dir##*/}.tar.xz holds no complete prefix" >&2; exit 1; }
    relocate "$dir"
    return
  fi
  echo "windows-toolchain: building $name in $dir" >&2
  mkdir -p "$dir"
  local cpu0; cpu0=$(children_cpu)
  prefix=$dir/prefix build=$dir/build "$name"
  touch "$dir/complete"
  # Wall time on this machine as loaded, and the CPU time, which says what
  # an idle machine would take.
  echo "$name $((SECONDS - t0)) s wall, $(( ($(children_cpu) - cpu0) / $(getconf CLK_TCK) )) s CPU, $(nproc) cores," \
    "$(date -u +%FT%TZ)" | tee -a "$times" >&2
}

# relocate DIR: an unpacked prefix's text files (pkg-config files, qmake's
# .prl and .pri files and qt.conf, Qt's build internals) name the cache it
# was built in; they now name this one. CMake finds the prefix by relative
# paths and needs none of them; the DLLs' own source paths are only text in
# messages.
relocate() {
  local dir=$1 name=${1##*/} old o
  old=$(grep -rhoI "[^\"'= ]*/$name/prefix" "$dir/prefix" 2>/dev/null | sed "s|/$name/prefix\$||" | sort -u |
    grep -vxF "$cache_root" || true)
  for o in $old; do
    grep -rlIF "$o/" "$dir/prefix" | while read -r f; do sed -i "s|$o/|$cache_root/|g" "$f"; done
  done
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

components=(sndfile gtest benchmark qt)
# In CI a build of Qt would not end in time: with no prebuilt archive of a
# recipe's key, say so before anything else, and how to make one.
if [ -n "$prebuilt_only" ]; then
  missing=()
  for c in "${components[@]}"; do
    k=$c-$(key "$c")
    [ -f "$cache_root/$k/complete" ] || [ -f "$archives/$k.tar.xz" ] || missing+=("$k")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "windows-toolchain: no prebuilt archive for ${missing[*]} in $archives, and this run builds none." >&2
    echo "windows-toolchain: a recipe changed: make them on a developer's machine with" >&2
    echo "  scripts/windows-toolchain.sh --archive DIR   (Qt base takes about 90 min on 2 cores)" >&2
    echo "windows-toolchain: and put DIR/NAME-KEY.tar.xz in shared/windows-toolchain/." >&2
    exit 1
  fi
fi
for c in "${components[@]}"; do step "$c"; done
if [ -n "$archive_out" ]; then
  for p in "${prefixes[@]}"; do
    d=$(dirname "$p")
    tar -C "$cache_root" -cJf "$archive_out/${d##*/}.tar.xz" "${d##*/}/prefix" "${d##*/}/complete"
    echo "windows-toolchain: wrote $archive_out/${d##*/}.tar.xz" >&2
  done
fi
# The prefixes, for CMAKE_PREFIX_PATH.
(IFS=';'; echo "${prefixes[*]}")
