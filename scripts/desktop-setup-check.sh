#!/usr/bin/env bash
# ./run and ./test's installs on a desktop whose sound server is PipeWire's:
# a fresh minimal Debian 12 root (debootstrap) with a GNOME desktop's audio
# packages (pipewire-audio, pipewire-pulse, wireplumber) installed first.
# ./run --version must remove nothing and install no sound server,
# compositor, X server or daemon; the install ./test would make, simulated
# with apt-get -s, must remove nothing and leave PulseAudio out; ./test then
# passes there, naming the suites it left aside. As root; about 15 minutes;
# never run by ./test. Installs debootstrap when missing.
# Usage: scripts/desktop-setup-check.sh [--gnome]
#   --gnome: the whole of GNOME's core desktop (gnome-core, about 1 GB) first.
set -u
desktop="pipewire-audio pipewire-pulse wireplumber"
[ "${1:-}" = --gnome ] && desktop="gnome-core"
source "$(dirname "$0")/setup.sh"
source "$(dirname "$0")/debian-root.sh"
quorvox_debian_root desktop-setup-check
git clone -q "$QUORVOX_ROOT" "$R/root/quorvox" || { echo "clone failed"; exit 1; }

cat >"$R/root/steps.sh" <<'STEPS'
set -u
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq >/dev/null 2>&1
# shellcheck disable=SC2086
apt-get install -y -qq --no-install-recommends $1 >/root/desktop.log 2>&1 ||
  { echo "the desktop's packages did not install:"; tail -n 20 /root/desktop.log; exit 1; }
echo "the desktop: $1"
installed() { dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' | awk '$1 == "ii" { print $2 }' | sort; }
installed >/root/before
cd /root/quorvox
./run --version >/root/run.log 2>&1 || { echo "./run --version failed:"; tail -n 20 /root/run.log; exit 1; }
echo "./run --version printed: $(tail -n1 /root/run.log)"
installed >/root/after
fail=0
removed=$(comm -23 /root/before /root/after | tr '\n' ' ')
added=$(comm -13 /root/before /root/after)
echo "./run installed $(printf '%s\n' "$added" | grep -c .) packages, removed ${removed:-none}"
[ -z "$removed" ] || fail=1
servers=$(printf '%s\n' "$added" | grep -x -E 'pulseaudio|jackd2|pipewire.*|wireplumber|weston|xvfb|xserver-.*|rtkit|polkitd|dbus-daemon|dbus|at-spi2-core' | tr '\n' ' ')
echo "servers, compositors, X servers or daemons among them: ${servers:-none}"
[ -z "$servers" ] || fail=1
source scripts/setup.sh
missing=()
for p in "${QUORVOX_PACKAGES[@]}" "${QUORVOX_TEST_PACKAGES[@]}"; do
  quorvox_installed "$p" || quorvox_contested "$p" >/dev/null || missing+=("$p")
done
sim=$(apt-get -s install --no-install-recommends "${missing[@]}" 2>&1)
echo "./test would install ${#missing[@]} more: ${missing[*]}"
echo "of which apt would remove: $(printf '%s\n' "$sim" | sed -n 's/^Remv \([^ ]*\).*/\1/p' | tr '\n' ' ')"
printf '%s\n' "$sim" | grep -q '^Remv ' && fail=1
printf '%s\n' "$sim" | grep -q '^Inst pulseaudio ' && { echo "./test would install pulseaudio"; fail=1; }
[ "$fail" -eq 0 ] || exit 1
# Then ./test for real: it passes, naming the suites it left aside.
./test >/root/test.log 2>&1
rc=$?
grep -E '^run-tests: |^setup: leaving out|tests passed|tests failed' /root/test.log
[ $rc -eq 0 ] || { tail -n 40 /root/test.log; exit 1; }
installed >/root/tested
removed=$(comm -23 /root/before /root/tested | tr '\n' ' ')
echo "after ./test, removed: ${removed:-none}; pulseaudio $(dpkg-query -W -f='${Status}' pulseaudio 2>/dev/null | grep -q 'ok installed' && echo installed || echo not installed)"
[ -z "$removed" ]
STEPS
chroot "$R" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root TERM=dumb bash /root/steps.sh "$desktop" 2>&1
rc=$?
[ $rc -eq 0 ] && echo "desktop-setup-check: passed" || echo "desktop-setup-check: failed"
exit $rc
