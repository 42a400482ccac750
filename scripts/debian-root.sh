# shellcheck shell=bash
# Sourced by the checks that follow the README on a bare machine.
# quorvox_debian_root NAME: a fresh minimal Debian 12 root (debootstrap) in
# $R, with /proc, /sys, /dev and /dev/shm bound and this machine's apt
# sources and resolver; unmounted and removed when the script exits.
# Needs root; installs debootstrap when missing.
quorvox_debian_root() {
  local mirror m
  [ "$(id -u)" -eq 0 ] || { echo "$1: run as root (debootstrap and chroot)" >&2; exit 1; }
  quorvox_install_packages debootstrap || exit 1
  mirror=$(awk '/^URIs:/{print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null)
  R=$(mktemp -d -t "$1.XXXXXX")
  chmod 755 "$R"  # mktemp's 0700 would close / to the users apt and the daemons leave root for
  trap 'for m in dev/shm dev/pts dev sys proc; do umount -l "$R/$m" 2>/dev/null; done; rm -rf --one-file-system "$R"' EXIT
  debootstrap --variant=minbase bookworm "$R" "$mirror" >"$R.log" 2>&1 ||
    { echo "debootstrap failed: $(tail -n1 "$R.log")"; rm -f "$R.log"; exit 1; }
  rm -f "$R.log"
  for m in proc sys dev dev/pts dev/shm; do mount --bind "/$m" "$R/$m"; done
  cp /etc/resolv.conf "$R/etc/" 2>/dev/null
  cp /etc/apt/sources.list.d/* "$R/etc/apt/sources.list.d/" 2>/dev/null
  return 0
}
