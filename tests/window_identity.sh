#!/usr/bin/env bash
# The real window on an X server, as a taskbar or dock reads it: its icon
# (_NET_WM_ICON, in the sizes a dock uses) and its class, which must be the
# menu entry's StartupWMClass for the dock to tie the window to the entry.
# Usage: window_identity.sh PROGRAM DESKTOP_ENTRY
set -u
program=$1 entry=$2
source "$(dirname "$0")/virtual_x.sh"
x_test window_identity xwininfo xprop
export XDG_RUNTIME_DIR=$d

QT_QPA_PLATFORM=xcb "$program" >"$d/window.log" 2>&1 &
q=$!
window=
for _ in $(seq 200); do
  window=$(xwininfo -root -tree 2>/dev/null | awk '/"  Quorvox V 1.0"/ {print $1; exit}')
  [ -n "$window" ] && break
  sleep 0.05
done
[ -n "$window" ] || { echo "window_identity: the window never appeared"; cat "$d/window.log"; exit 1; }

fail=0
wm_class=$(xprop -id "$window" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\([^"]*\)"$/\1/p')
startup_class=$(sed -n 's/^StartupWMClass=//p' "$entry")
if [ -z "$startup_class" ] || [ "$wm_class" != "$startup_class" ]; then
  echo "window_identity: the window's class is '$wm_class', the menu entry's StartupWMClass '$startup_class'"
  fail=1
fi
icons=$(xprop -id "$window" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | tr '\n' ' ')
for size in 16 32 48 64 128; do
  case "$icons" in
    *"Icon ($size x $size)"*) ;;
    *) echo "window_identity: no ${size}x$size icon on the window (it has: ${icons:-none})"; fail=1 ;;
  esac
done
exit $fail
