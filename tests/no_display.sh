#!/usr/bin/env bash
# Started with no display (none named, or one nobody serves), quorvox says so
# in one line and exits non-zero instead of aborting.
set -u
fail=0
for display in "" ":97"; do
  if [ -z "$display" ]; then
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$1" 2>&1); rc=$?
  else
    out=$(env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY="$display" "$1" 2>&1); rc=$?
  fi
  lines=$(printf '%s\n' "$out" | wc -l)
  if ! { [ "$rc" -ne 0 ] && [ "$lines" -eq 1 ] && printf '%s' "$out" | grep -q 'no display'; }; then
    echo "DISPLAY='$display': exit code $rc, output:"; printf '%s\n' "$out"
    fail=1
  fi
done
exit $fail
