#!/usr/bin/env bash
# Makes the Debian package from a Release build with Debian's hardening flags,
# checks it with lintian (errors fail, the rest is printed), then installs it
# with apt on a fresh minimal Debian 12 root (debootstrap) and runs the
# installed program there: --version, a render, the device listing (its
# sound module loads), the manual page, and the
# window under Xvfb, which must say nothing (a missing font would). Last it
# removes the package again. As root, about 10 minutes; never run by ./test.
# Installs what it needs (dpkg-dev, lintian, debootstrap).
# Usage: scripts/package-check.sh [BUILD_DIR]   (default build-package/)
set -euo pipefail
source "$(dirname "$0")/setup.sh"
[ "$(id -u)" -eq 0 ] || { echo "package-check: run as root (debootstrap and chroot)" >&2; exit 1; }
quorvox_install_packages dpkg-dev lintian debootstrap
build=${1:-$QUORVOX_ROOT/build-package}

# Debian's own compiler and linker flags, hardening included.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
export CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
export LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
# Only the program and its data: the package needs neither tests nor benchmarks.
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$QUORVOX_ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
fi
cmake --build "$build" --target quorvox quorvox_data
rm -f "$build"/quorvox_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/quorvox_*.deb)
echo "== $deb"
dpkg-deb -f "$deb" Package Version Section Depends Recommends

echo "== lintian"
lint=$(lintian --info --display-info --pedantic "$deb" 2>&1 | grep -E '^[EWIP]: ' || true)
printf '%s\n' "${lint:-(nothing)}"
if printf '%s\n' "$lint" | grep -q '^E: '; then
  echo "package-check: lintian reports errors" >&2
  exit 1
fi

echo "== fresh Debian 12 root"
mirror=$(awk '/^URIs:/{print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
R=$(mktemp -d -t quorvox-pkgroot.XXXXXX)
chmod 755 "$R"  # apt downloads as the user _apt, who must reach its cache
cleanup() {
  local m
  for m in dev/shm dev/pts dev sys proc; do umount -l "$R/$m" 2>/dev/null || true; done
  rm -rf --one-file-system "$R"
}
trap cleanup EXIT
debootstrap --variant=minbase bookworm "$R" ${mirror:+"$mirror"} >"$R.log" 2>&1 || {
  echo "package-check: debootstrap failed: $(tail -n1 "$R.log")" >&2; rm -f "$R.log"; exit 1; }
rm -f "$R.log"
for m in proc sys dev dev/pts dev/shm; do mount --bind "/$m" "$R/$m"; done
cp /etc/resolv.conf "$R/etc/" 2>/dev/null || true
# This machine's mirror settings, instead of (not beside) debootstrap's.
if cp /etc/apt/sources.list.d/* "$R/etc/apt/sources.list.d/" 2>/dev/null; then rm -f "$R/etc/apt/sources.list"; fi
cp "$deb" "$R/tmp/"

cat >"$R/root/check.sh" <<'INNER'
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
apt() { apt-get -y -qq "$@" >/tmp/apt.log 2>&1 || { cat /tmp/apt.log; echo "FAIL: apt-get $*"; exit 1; }; }
apt update
# The package alone, without what it recommends: its dependencies must be
# enough to run. Xvfb and xdotool only serve this check; man-db reads the manual.
apt install --no-install-recommends /tmp/quorvox_*.deb
apt install --no-install-recommends xvfb xauth xdotool man-db
fail=0
say() { echo "$*"; }
bad() { echo "FAIL: $*"; fail=1; }

v=$(quorvox --version)
say "quorvox --version: $v"
[ "$v" = "quorvox $(dpkg-query -W -f='${Version}' quorvox)" ] || bad "--version does not print the package's version"

cd /tmp
quorvox --render tone.wav --speed no-sweep --f1 1000 --level 0 --seconds 1 || bad "--render exited with $?"
size=$(stat -c %s tone.wav 2>/dev/null || echo 0)
say "quorvox --render tone.wav ... --seconds 1: $size bytes"
[ "$size" -eq $((44 + 44100 * 4)) ] || bad "the rendered file holds $size bytes, not 176444"

# The sound module loads: with no server and no card, the listing finds
# nothing (exit 1) but never says the module is missing.
listed=$(quorvox --list-devices 2>&1) && bad "--list-devices found outputs where there are none"
say "quorvox --list-devices: $listed"
case $listed in *"sound module"*) bad "the installed program cannot load its sound module" ;; esac

man -w quorvox >/dev/null && MANWIDTH=80 man quorvox 2>/dev/null | grep -q -- '--render' || bad "man quorvox does not show the manual"
say "man quorvox: $(man -w quorvox)"
for f in /usr/share/applications/org.quorvox.Quorvox.desktop /usr/share/metainfo/org.quorvox.Quorvox.metainfo.xml \
         /usr/share/icons/hicolor/scalable/apps/org.quorvox.Quorvox.svg /usr/share/icons/hicolor/48x48/apps/org.quorvox.Quorvox.png; do
  [ -f "$f" ] || bad "$f is missing"
done

# The window, on a free display, with no sound server: it opens and says
# nothing. In a network namespace of its own: X servers listen on abstract
# sockets, which a chroot shares with every other X server on the machine.
window_check() {
  local rt xv q found ok=0
  rt=$(mktemp -d); chmod 700 "$rt"
  export XDG_RUNTIME_DIR=$rt
  Xvfb -displayfd 3 -screen 0 640x480x24 3>"$rt/display" >/dev/null 2>&1 & xv=$!
  for _ in $(seq 100); do [ -s "$rt/display" ] && break; sleep 0.05; done
  export DISPLAY=":$(head -n1 "$rt/display")"
  quorvox 2>"$rt/err" & q=$!
  found=
  for _ in $(seq 100); do
    found=$(xdotool search --onlyvisible --name 'Quorvox V 1.0' 2>/dev/null || true)
    [ -n "$found" ] && break; sleep 0.1
  done
  sleep 1
  if [ -n "$found" ] && kill -0 "$q" 2>/dev/null; then
    echo "window: \"$(xdotool getwindowname "$(echo "$found" | head -n1)")\" open on $DISPLAY"
  else
    echo "the window did not open"; ok=1
  fi
  kill "$q" 2>/dev/null || true; wait "$q" 2>/dev/null || true
  kill "$xv" 2>/dev/null || true; wait "$xv" 2>/dev/null || true
  if [ -s "$rt/err" ]; then echo "the window said: $(cat "$rt/err")"; ok=1; fi
  return $ok
}
if window=$(unshare -n bash -c "$(declare -f window_check); window_check" 2>&1); then
  say "$window"
else
  bad "$window"
fi

apt purge quorvox
[ ! -e /usr/bin/quorvox ] || bad "purge left /usr/bin/quorvox"
say "purged"
exit $fail
INNER
chroot "$R" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root TERM=dumb bash /root/check.sh
echo "package-check: passed"
